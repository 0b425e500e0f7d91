/*
 * Builds and renders the label of a passed unit. The text of serial number, revision, date and
 * attempt is encoded as a QR code by libqrencode, and the same fields are painted beside it on
 * four lines. WriteUnitLabel paints onto a PDF and PrintUnitLabel onto a named printer, both at
 * the given size in millimetres. Both use a zero-margin page layout and one shared paint helper,
 * and explain any failure through why.
 */
#include "station/unit_label.h"

#include <qrencode.h>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <memory>

namespace zx917::station {

namespace {

// ExactMatch keeps Qt from snapping the label to the nearest standard paper size, and the empty
// margins give the painting the whole page.
QPageLayout layoutOf(QSizeF mm) {
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, {}, QPageSize::ExactMatch), QPageLayout::Portrait, QMarginsF());
}

// Paints on a device of the label's size; false when the device would not start.
bool paintOn(QPagedPaintDevice& device, const UnitLabel& label) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    PaintUnitLabel(painter, QRectF(QPointF(0, 0), QSizeF(device.width(), device.height())), label);
    // A failed end() also counts as failure, so a label that was begun but not finished is
    // reported.
    return painter.end();
}

}  // namespace

std::string UnitLabel::text() const {
    return serial + " " + revision + " " + date + " #" + std::to_string(attempt);
}

void PaintUnitLabel(QPainter& painter, const QRectF& area, const UnitLabel& label) {
    const std::string text = label.text();
    // Version 0 lets libqrencode choose the smallest symbol that fits, at medium error correction.
    // The deleter frees the symbol, and a null result leaves only the text.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    // For example, 29 mm at 600 dpi is about 685 pixels high, so the margin is about 41 and the
    // code's square side about 603.
    const double margin = area.height() * 0.06;
    const double side = area.height() - 2 * margin;
    if (code) {
        // Four modules of quiet zone around the code, as readers expect.
        const double module = side / (code->width + 8);
        painter.fillRect(QRectF(area.left() + margin, area.top() + margin, side, side), Qt::white);
        for (int y = 0; y < code->width; ++y) {
            for (int x = 0; x < code->width; ++x) {
                // In libqrencode's data, bit 0 of each byte marks a dark module.
                if (code->data[y * code->width + x] & 1)
                    painter.fillRect(QRectF(area.left() + margin + (x + 4) * module, area.top() + margin + (y + 4) * module,
                                            module, module), Qt::black);
            }
        }
    }
    // The text box starts past the square plus a margin, keeps a margin on the right, and shares
    // the square's height. A font of one 5.5th of that height leaves four lines with spacing.
    const QRectF words(area.left() + side + 2 * margin, area.top() + margin, area.width() - side - 3 * margin, side);
    QFont font("Liberation Sans");
    font.setPixelSize(static_cast<int>(words.height() / 5.5));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QString::fromStdString(label.serial + "\n" + label.revision + "\n" + label.date + "\nAttempt " +
                                            std::to_string(label.attempt)));
}

bool WriteUnitLabel(const std::string& pdfPath, const UnitLabel& label, QSizeF mm, std::string& why) {
    QFile file(QString::fromStdString(pdfPath));
    if (!file.open(QIODevice::WriteOnly)) {
        why = pdfPath + " cannot be written: " + file.errorString().toStdString();
        return false;
    }
    QPdfWriter pdf(&file);
    pdf.setResolution(600);
    pdf.setPageLayout(layoutOf(mm));
    pdf.setTitle(QString::fromStdString("ZX917 " + label.text()));
    if (!paintOn(pdf, label)) {
        why = pdfPath + " cannot be drawn";
        return false;
    }
    return true;
}

bool PrintUnitLabel(const std::string& printer, const UnitLabel& label, QSizeF mm, std::string& why) {
    QPrinter device(QPrinter::HighResolution);
    device.setPrinterName(QString::fromStdString(printer));
    // The device is invalid when the named printer is not known to the system.
    if (!device.isValid()) {
        why = "no printer " + printer;
        return false;
    }
    device.setPageLayout(layoutOf(mm));
    if (!paintOn(device, label)) {
        why = "the printer " + printer + " did not take the label";
        return false;
    }
    return true;
}

}  // namespace zx917::station
