// The label of a unit that passed: its serial number, the new revision, the date and the
// attempt's id, as text and as a QR code of the same text (libqrencode), on one small label.
#pragma once

#include <QSizeF>
#include <string>

class QPainter;
class QRectF;

namespace zx917::station {

struct UnitLabel {
    std::string serial, revision, date;  // date: YYYY-MM-DD
    int64_t attempt = 0;                 // the service record's id of the attempt
    // "SN0001234567 A.02.00 2026-12-07 #42": the text and the QR code's content.
    std::string text() const;
};

inline constexpr QSizeF kDefaultLabelMm{62, 29};

// Paints the label into this rectangle (the QR code on the left, the text beside it).
void PaintUnitLabel(QPainter& painter, const QRectF& area, const UnitLabel& label);
// A one-label PDF of this size in millimetres; false with why when it cannot be written.
bool WriteUnitLabel(const std::string& pdfPath, const UnitLabel& label, QSizeF mm, std::string& why);
// The label on a CUPS printer, through Qt's print support; false with why.
bool PrintUnitLabel(const std::string& printer, const UnitLabel& label, QSizeF mm, std::string& why);

}  // namespace zx917::station
