// The program's icon rendered from its drawing, for the window and for the icon theme
// (zx917-icongen): one rendering for both.
#pragma once

#include <QIcon>
#include <QImage>

namespace zx917::ui {

// The drawing at side x side pixels.
QImage ProgramIconImage(int side);
QIcon ProgramIcon();

}  // namespace zx917::ui
