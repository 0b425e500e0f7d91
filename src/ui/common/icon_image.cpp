/*
 * Turns SVG text into square images and icons. IconImage draws the SVG onto a transparent square
 * of the requested side. The icons use an engine that draws only when Qt asks for a size: paint
 * renders at the device's pixel ratio, and scaledPixmap keeps one pixmap for each side length.
 */
#include "ui/common/icon_image.h"

#include <QIconEngine>
#include <QPainter>
#include <cmath>
#include <map>
#include <QPixmap>
#include <QSvgRenderer>

#include "app/icon_drawing.h"

namespace zx917::ui {

QImage IconImage(std::string_view svg, int side) {
    // fromRawData does not copy the bytes, so svg must stay alive for as long as the renderer
    // exists.
    QSvgRenderer drawing(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawing.render(&p);
    return image;
}

namespace {

// Drawn when it is first asked for, at the size and pixel ratio asked: sharp on any screen,
// and nothing rendered at start-up that is never shown.
class DrawingEngine : public QIconEngine {
public:
    explicit DrawingEngine(std::string_view svg) : svg_(svg) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The side is the smaller edge multiplied by the device ratio and rounded up. A 24×24 rect
        // at ratio 1.5 gives 36 pixels, which are then drawn at 24 logical pixels.
        QImage image = IconImage(svg_, static_cast<int>(std::ceil(std::min(rect.width(), rect.height()) * ratio)));
        image.setDevicePixelRatio(ratio);
        painter->drawImage(rect.topLeft(), image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // SIZE is in the screen's pixels already (QIcon::pixmap multiplies it by SCALE).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        const int side = std::min(size.width(), size.height());
        // The cache key is the smaller edge, so a request for 32×48 reuses the 32×32 pixmap.
        auto& kept = drawn_[side];
        if (kept.isNull()) kept = QPixmap::fromImage(IconImage(svg_, side));
        QPixmap out = kept;
        // The copy carries the scale, so the cached pixmap keeps no ratio of its own.
        out.setDevicePixelRatio(scale);
        return out;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }
    QIconEngine* clone() const override { return new DrawingEngine(svg_); }
    QString key() const override { return "zx917-drawing"; }

private:
    // The engine holds only a view of the SVG, and so do its clones: the text must outlive every
    // icon made from it.
    std::string_view svg_;
    std::map<int, QPixmap> drawn_;
};

QIcon iconOf(std::string_view svg) {
    // QIcon takes ownership of the engine.
    return QIcon(new DrawingEngine(svg));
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
