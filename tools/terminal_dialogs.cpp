/*
 * Implements the dialogs on a terminal, with messages on stderr and each question answered in one
 * of three ways: by a preset OK, by the asker callback, or by a line typed on stdin. Each message
 * and question first records its text for lastMessage. The onMessage and onAnswer callbacks are
 * invoked even when quiet, but quiet mode prints nothing and turns every question into Cancel.
 */
#include "terminal_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "text/text_codec.h"

namespace zx917 {

void TerminalDialogs::critical(const std::string& text, const std::string& detail) {
    last_ = text;
    lastDetail_ = detail;
    if (onMessage) onMessage("critical", text, detail);
    if (quiet_) return;
    std::cerr << CrLfToLf(text) << std::endl;
    // The detail under the message, indented as the terminal shows what stands behind it.
    if (!detail.empty()) {
        std::string indented = "  " + detail;
        // Adding 3 steps past the inserted "\n  " so the same newline is not found again, for
        // example "a\nb" becomes "  a\n  b".
        for (std::size_t i = 0; (i = indented.find('\n', i)) != std::string::npos; i += 3)
            indented.replace(i, 1, "\n  ");
        std::cerr << indented << std::endl;
    }
}

bool TerminalDialogs::question(QuestionId id, const std::string& text, bool cancelByDefault, const std::string& detail) {
    last_ = text;
    if (!quiet_ && !detail.empty()) std::cerr << "  " << detail << std::endl;
    const bool ok = ask(id, text, cancelByDefault);
    // Sticky: once any question gets Cancel, declined stays true for the rest of the run.
    declined_ = declined_ || !ok;
    if (onAnswer) onAnswer(id, text, ok);
    return ok;
}

bool TerminalDialogs::ask(QuestionId id, const std::string& text, bool cancelByDefault) {
    if (quiet_) return false;
    std::cerr << CrLfToLf(text);
    // Preset answers win over both the asker and the terminal, but only when not quiet.
    if (assumeYes_ || std::find(answeredOk_.begin(), answeredOk_.end(), id) != answeredOk_.end()) {
        std::cerr << " [OK]" << std::endl;
        return true;
    }
    if (asker) {
        // A program driving this one answers: it is told the question, then says OK or Cancel.
        std::cerr << " [asked on standard input]" << std::endl;
        return asker(id, text);
    }
    // Without a terminal on stdin, the question gets Cancel instead of reading piped input as an
    // answer.
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << " [Cancel: no terminal to answer on]" << std::endl;
        return false;
    }
    // Enter without an answer is Cancel, whatever the question.
    std::cerr << (cancelByDefault ? " [OK/Cancel, Enter: Cancel] " : " [OK/Cancel] ") << std::flush;
    std::string answer;
    // End of input or a failed read counts as Cancel.
    if (!std::getline(std::cin, answer)) return false;
    // Only these exact spellings mean OK, so "Yes" or "ok " is Cancel.
    return answer == "OK" || answer == "ok" || answer == "y" || answer == "yes" || answer == "Y";
}

void TerminalDialogs::information(const std::string& text) {
    last_ = text;
    if (onMessage) onMessage("information", text, {});
    if (quiet_) return;
    std::cerr << CrLfToLf(text) << std::endl;
}

void TerminalDialogs::beep() {
    // The bell goes only to a terminal, which keeps the control character out of redirected
    // stderr.
    if (::isatty(STDERR_FILENO)) std::cerr << '\a' << std::flush;
}

}  // namespace zx917
