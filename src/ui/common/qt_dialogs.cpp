#include "ui/common/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "app/identity.h"
#include "ui/common/qt_text.h"
#include "ui/common/spoken.h"

namespace zx917::ui {

namespace {

QMessageBox::StandardButton show(QWidget* owner, QMessageBox::Icon icon, const std::string& text,
                                 QMessageBox::StandardButtons buttons,
                                 const std::string& detail = {}, bool cancelByDefault = false) {
    QMessageBox box(icon, QString::fromLatin1(kAppTitle), FromLatin1(text), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // What is behind the message and what to do, below the program's own text.
    // Rich text, so that a quote or an ampersand in it shows as itself.
    if (!detail.empty()) {
        box.setInformativeText("<html>" + QString::fromStdString(detail).toHtmlEscaped().replace("\n", "<br>") + "</html>");
    }
    // Escape and the close box answer Cancel where there is one.
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(cancelByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    SpeakMessage(box, QString::fromStdString(detail));
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    // The keys go back to the window, also where no window manager hands them over.
    if (owner) owner->activateWindow();
    return answer;
}

}  // namespace

void QtDialogs::critical(const std::string& text, const std::string& detail) {
    show(owner_, QMessageBox::Critical, text, QMessageBox::Ok, detail);
}

bool QtDialogs::question(QuestionId, const std::string& text, bool cancelByDefault, const std::string& detail) {
    return show(owner_, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, detail,
                cancelByDefault) == QMessageBox::Ok;
}

void QtDialogs::questionThen(QuestionId, const std::string& text, bool cancelByDefault, std::function<void(bool ok)> then) {
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromLatin1(kAppTitle), FromLatin1(text),
                                QMessageBox::Ok | QMessageBox::Cancel, owner_);
    box->setTextFormat(Qt::PlainText);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setDefaultButton(cancelByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    SpeakMessage(*box);
    QObject::connect(box, &QMessageBox::finished, box, [owner = owner_, then = std::move(then)](int result) {
        if (owner) owner->activateWindow();
        then(result == QMessageBox::Ok);
    });
    box->open();  // modal to the window, without an event loop of its own
}

void QtDialogs::information(const std::string& text) {
    show(owner_, QMessageBox::Information, text, QMessageBox::Ok);
}

void QtDialogs::beep() {
    QApplication::beep();
}

}  // namespace zx917::ui
