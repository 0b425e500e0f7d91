// The program's message boxes on QMessageBox, titled with the application title.
#pragma once

#include <QWidget>

#include "app/dialogs.h"

namespace zx917::ui {

// Each call shows a QMessageBox titled with the application title and parented to owner_. question
// waits in the box's own event loop. questionThen opens the box window-modal, returns at once and
// passes whether Ok was chosen to its callback when the box closes.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    using Dialogs::critical;
    void critical(const std::string& text, const std::string& detail) override;
    using Dialogs::question;
    bool question(QuestionId id, const std::string& text, bool cancelByDefault, const std::string& detail) override;
    void questionThen(QuestionId id, const std::string& text, bool cancelByDefault, std::function<void(bool ok)> then) override;
    void information(const std::string& text) override;
    void beep() override;

private:
    // May be null: boxes then have no parent, and no window is reactivated after one closes.
    QWidget* owner_;
};

}  // namespace zx917::ui
