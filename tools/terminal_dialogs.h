// Message boxes on a terminal: messages on stderr, questions answered on the terminal.
#pragma once

#include <string>

#include "app/dialogs.h"

namespace zx917 {

class TerminalDialogs : public Dialogs {
public:
    // assumeYes answers every question with OK; without it and without a terminal, Cancel.
    explicit TerminalDialogs(bool assumeYes = false) : assumeYes_(assumeYes) {}
    using Dialogs::critical;
    void critical(const std::string& text, const std::string& detail) override;
    bool question(const std::string& text) override;
    void information(const std::string& text) override;
    void beep() override;

    int criticalCount() const { return criticals_; }
    // After a stop: the messages the ending run would show stay unsaid, every question Cancel.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // A question was answered with Cancel: the engineer stopped.
    bool declined() const { return declined_; }
    const std::string& lastMessage() const { return last_; }

private:
    bool ask(const std::string& text);

    bool assumeYes_;
    bool quiet_ = false;
    int criticals_ = 0;
    bool declined_ = false;
    std::string last_;
};

}  // namespace zx917
