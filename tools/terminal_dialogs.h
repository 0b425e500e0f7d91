// Message boxes on a terminal: messages on stderr, questions answered on the terminal.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs.h"

namespace zx917 {

class TerminalDialogs : public Dialogs {
public:
    // assumeYes answers every question with OK; without it and without a terminal, Cancel.
    explicit TerminalDialogs(bool assumeYes = false) : assumeYes_(assumeYes) {}
    using Dialogs::critical;
    void critical(const std::string& text, const std::string& detail) override;
    using Dialogs::question;
    bool question(QuestionId id, const std::string& text, bool cancelByDefault, const std::string& detail) override;
    void information(const std::string& text) override;
    void beep() override;

    // After a stop: the messages the ending run would show stay unsaid, every question Cancel.
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // This question is answered OK without asking: the engineer answered it beforehand.
    void answerOk(QuestionId id) { answeredOk_.push_back(id); }
    // Every message (kind "critical" or "information"), as it is shown.
    std::function<void(const char* kind, const std::string& text, const std::string& detail)>
        onMessage;
    // When set, a question not answered beforehand is put to it instead of the terminal.
    std::function<bool(QuestionId id, const std::string& text)> asker;
    // Every answer, as it is given.
    std::function<void(QuestionId id, const std::string& text, bool ok)> onAnswer;
    // A question was answered with Cancel: the engineer stopped.
    bool declined() const { return declined_; }
    const std::string& lastMessage() const { return last_; }
    const std::string& lastDetail() const { return lastDetail_; }

private:
    bool ask(QuestionId id, const std::string& text, bool cancelByDefault);

    bool assumeYes_;
    bool quiet_ = false;
    std::string lastDetail_;
    bool declined_ = false;
    std::string last_;
    std::vector<QuestionId> answeredOk_;
};

}  // namespace zx917
