// Modal message boxes and the beep, as the operations need them; every box carries kAppTitle.
#pragma once

#include <functional>
#include <string>

namespace zx917 {

// What a question is about: a front end that answers for the engineer (the command line run by
// the station) knows a question by this, not by its words.
enum class QuestionId { Other, Hardware, Newer, Start, Quit };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A critical message; the detail, when there is one, says below it what is behind it and
    // what to do (the message itself stays the program's own text).
    virtual void critical(const std::string& text, const std::string& detail) = 0;
    void critical(const std::string& text) { critical(text, {}); }
    // OK and Cancel; true when OK was pressed. Closing the box counts as Cancel. A question
    // whose OK is dangerous (firmware for other hardware, a downgrade) has Cancel as its
    // default: Enter, the key that gets an engineer through a wizard, says Cancel.
    // The detail, when there is one, says below the question what it is about.
    virtual bool question(QuestionId id, const std::string& text, bool cancelByDefault, const std::string& detail) = 0;
    bool question(QuestionId id, const std::string& text, bool cancelByDefault) { return question(id, text, cancelByDefault, {}); }
    bool question(const std::string& text) { return question(QuestionId::Other, text, false, {}); }
    // The same question, answered later: `then` gets the answer while whatever waits below the
    // question (a transfer) goes on meanwhile. Here, at once.
    virtual void questionThen(QuestionId id, const std::string& text, bool cancelByDefault, std::function<void(bool ok)> then) {
        then(question(id, text, cancelByDefault));
    }
    virtual void information(const std::string& text) = 0;
    virtual void beep() = 0;
};

}  // namespace zx917
