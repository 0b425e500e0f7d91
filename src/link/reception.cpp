// Line reception and answer matching: the receive branch, ReadLine, MatchAnswer and the checks,
// chosen by the row of the command script.
#include <cctype>

#include "link/engine.h"
#include "link/wildcard.h"

namespace zx917 {

namespace {
// A babbling line that never ends keeps no more than this; no answer comes near it.
constexpr std::size_t kLineLimit = 4096;
constexpr char kAnyText[] = "*";
}  // namespace

void Engine::receiveBranch() {
    if (port_.commEvent() != kCommEvReceive) return;
    // Every complete line already received is handled now, not at the next byte.
    while (ReadLine()) {
        CheckAbortRestart();
        MatchAnswer();
        app_.LineBuffer.clear();
    }
}

bool Engine::ReadLine() {
    int32_t waiting = 0;
    do {
        const auto byte = port_.input();
        waiting = port_.inBufferCount();
        if (!byte) continue;
        const auto c = *byte;
        if (c == '\n' || c == '\r') {
            if (!app_.LineBuffer.empty()) return true;
        } else if (c >= ' ' && app_.LineBuffer.size() < kLineLimit) {
            app_.LineBuffer.push_back(static_cast<char>(c));
        }
    } while (waiting > 0);
    return false;
}

void Engine::MatchAnswer() {
    if (!running()) return;
    const ScriptEntry& e = current();
    if (!WildcardMatch(app_.LineBuffer, e.Answer + kAnyText)) return;

    const bool r = checkAnswer(e);
    app_.StepResult = r;
    if (!r && e.check == AnswerCheck::ErrorQueue) {
        endRun(RunEnd::AnswerRefused, "error queue answer refused: " + app_.LineBuffer);
        return;
    }
    if (!r) {
        note("answer refused: " + app_.LineBuffer);
        app_.ElapsedTicks = 0;
        return;
    }
    if (e.kind == StepKind::EnterDownload && !flippedSettings_.empty()) keepFlippedParity();
    if (e.kind == StepKind::Record && recordSentAt_ >= 0) {
        log_.recordRtts.push_back(static_cast<int32_t>(nowMs_() - recordSentAt_));
        recordSentAt_ = -1;
    }
    app_.LastCommand.clear();
    retry_.setEnabled(false);
    ++app_.ScriptStep;
    const uint64_t ends = runEnds_;
    SendStep();
    // Unless the send itself ended the run (a port failure), a step that awaits no answer
    // ends it with success.
    if (runEnds_ == ends && current().Answer.empty()) endRun(RunEnd::Answered, {});
}

bool Engine::checkAnswer(const ScriptEntry& e) {
    switch (e.check) {
        case AnswerCheck::Prefix:
            return true;
        case AnswerCheck::ErrorQueue:
            return CheckErrorAnswer();
        case AnswerCheck::Identity:
            return CheckIdnAnswer();
        case AnswerCheck::Revision:
            return CheckRevAnswer();
        case AnswerCheck::NewRevision:
            return CheckNewRevision();
        case AnswerCheck::Area:
            return CheckAreaAnswer();
        case AnswerCheck::EraseRefusal:
            return !WildcardMatch(app_.LineBuffer,
                                  e.Answer + std::string(kEraseRefused) + kAnyText);
    }
    return false;
}

// Heard only at the flipped parity: that parity is the instrument's, so the way back keeps it,
// with the lower-case letter the settings page shows.
void Engine::keepFlippedParity() {
    std::string s = flippedSettings_;
    char& p = s[s.size() - 5];
    p = static_cast<char>(std::tolower(static_cast<unsigned char>(p)));
    note("answered at the flipped parity: the way back keeps " + s);
    app_.PortSettings = s;
    flippedSettings_.clear();
}

bool Engine::CheckErrorAnswer() {
    return !app_.LineBuffer.empty() && app_.LineBuffer[0] == '0';
}

bool Engine::CheckIdnAnswer() {
    const std::string& l = app_.LineBuffer;
    if (l.size() != kIdentityLength) return false;
    app_.CurrentRevision = std::string_view(l).substr(kIdentityLength - Rev7::kWidth);
    log_.identity = l;
    return true;
}

bool Engine::CheckRevAnswer() {
    const std::string& l = app_.LineBuffer;
    if (l.size() != kRevisionLength) return false;
    app_.CurrentRevision = std::string_view(l).substr(kRevisionAt - 1, Rev7::kWidth);
    app_.AmpsSectionFlag = l.substr(kAmpsFlagAt - 1, 1);
    return true;
}

bool Engine::CheckNewRevision() {
    const std::string& l = app_.LineBuffer;
    if (l.size() >= kRevisionAt - 1 + Rev7::kWidth)
        log_.confirmedRevision = l.substr(kRevisionAt - 1, Rev7::kWidth);
    return l.size() == kRevisionLength &&
           l.compare(kRevisionAt - 1, Rev7::kWidth, announced_.str()) == 0;
}

bool Engine::CheckAreaAnswer() {
    const std::string& l = app_.LineBuffer;
    const std::size_t from = current().Answer.size();  // 1-based position = answer length
    return from >= 1 && from <= l.size() && l.substr(from - 1) == kAreaAcknowledged;
}

}  // namespace zx917
