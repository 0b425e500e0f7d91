// What a screen reader says of the windows: a box by its label, a value with its caption, a
// message with the button that has the focus. The pixels stay as designed; only names,
// descriptions and label relations are added.
#pragma once

#include <QLabel>
#include <QString>

class QMessageBox;

namespace zx917::ui {

// A caption as it is said: without its "&" and its closing ":", on one line.
QString Spoken(const QString& caption);

// LABEL names BOX: the label's buddy, and the box (with its list and its edit line) named by it.
void NameByLabel(QLabel* label, QWidget* box);

// VALUE is read as "<caption>: <its text>", and again whenever its text changes (RefreshSpoken).
// CAPTION, when given, is its label, and names it by relation too. A second value (FILE) joins
// the first in brackets: "New Firmware: A.02.00 (GOOD_SMALL.HEX)".
void SpeakWithCaption(QLabel* value, const QString& caption, QLabel* captionLabel = nullptr,
                      QLabel* file = nullptr);
// After a value's text changed.
void RefreshSpoken(QLabel* value);

// The box's text and its DETAIL (plain text), carried by its buttons, one of which has the focus
// when it opens.
void SpeakMessage(QMessageBox& box, const QString& detail = {});

}  // namespace zx917::ui
