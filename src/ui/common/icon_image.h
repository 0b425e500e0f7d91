// The program's icon rendered from its drawing, for the window and for the icon theme
// (zx917-icongen): one rendering for both.
#pragma once

#include <QIcon>
#include <QImage>
#include <string_view>

namespace zx917::ui {

// A drawing (SVG text) at side x side pixels.
QImage IconImage(std::string_view svg, int side);
// The wizard's icon and the station's.
QImage ProgramIconImage(int side);
QIcon ProgramIcon();
QImage StationIconImage(int side);
QIcon StationIcon();

}  // namespace zx917::ui
