#include "ui/common/icon_image.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "app/icon_drawing.h"

namespace zx917::ui {

QImage IconImage(std::string_view svg, int side) {
    QSvgRenderer drawing(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawing.render(&p);
    return image;
}

namespace {
QIcon iconOf(std::string_view svg) {
    QIcon icon;
    for (int side : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(IconImage(svg, side)));
    return icon;
}
}  // namespace

QImage ProgramIconImage(int side) {
    return IconImage(kProgramIconSvg, side);
}

QIcon ProgramIcon() {
    return iconOf(kProgramIconSvg);
}

QImage StationIconImage(int side) {
    return IconImage(kStationIconSvg, side);
}

QIcon StationIcon() {
    return iconOf(kStationIconSvg);
}

}  // namespace zx917::ui
