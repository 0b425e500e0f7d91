// The sequencer: SendStep puts the current step on the line as its row of the command script
// says and arms its time-out; the send branch switches the line to the download speed after the
// command that enters the download mode.
#include "link/engine.h"

namespace zx917 {

namespace {
constexpr char kLF = '\n';
}  // namespace

void Engine::arm(const ScriptEntry& e) {
    app_.MaxResends = e.resends;
    app_.AnswerTimeout = e.timeout;
    app_.Resends = 0;
    app_.ElapsedTicks = 0;
    retry_.setEnabled(true);
}

void Engine::SendStep() {
    const bool firstSend = !resending_;
    for (;;) {
        if (app_.ScriptStep > kNoRun) {
            app_.ScriptStep = kNoRun;
            return;
        }
        const ScriptEntry& e = current();
        if (e.Command.empty()) return;
        if (!sendCommand(e, firstSend)) return;
        if (!current().Answer.empty()) return;
        ++app_.ScriptStep;
    }
}

// One dispatch on the row's kind. Records are armed at their first send only (the row says
// so), so that their resend limit holds.
bool Engine::sendCommand(const ScriptEntry& e, bool first) {
    if (e.kind == StepKind::Reboot && first && !restartWait()) return false;
    if (first || !e.armedFirstSendOnly) arm(e);
    switch (e.kind) {
        case StepKind::EnterDownload:
            if (first) {
                flippedSettings_.clear();
                app_.SpeedSwitchPending = 1;
                app_.PortSettings = port_.settings();
                app_.PortHandshaking = port_.handshaking();
            } else if (!reopenForResend()) {
                return false;
            }
            app_.LastCommand = e.Command;
            break;
        case StepKind::Query:
        case StepKind::Text:
        case StepKind::Reboot:
            app_.LastCommand = e.Command;
            break;
        case StepKind::FirstSendText:
            if (first) app_.LastCommand = e.Command;
            break;
        case StepKind::Revision:
            BuildRevisionCommand();
            break;
        case StepKind::Record:
        case StepKind::LastRecord: {
            const bool sent = sendBytes(recordBytes_);
            if (sent && first) ++log_.recordsSent;
            if (sent && first && e.kind == StepKind::Record) recordSentAt_ = nowMs_();
            if (sent && e.kind == StepKind::LastRecord) timer1_.setEnabled(true);
            return sent;
        }
        case StepKind::EndArea: {
            static constexpr uint8_t kEndOfArea[2] = {0, 0};
            const bool sent = sendBytes(kEndOfArea);
            timer1_.setEnabled(false);
            return sent;
        }
    }
    return sendText(app_.LastCommand +
                    (e.lineEnd == LineEnd::Terminator ? app_.Terminator : std::string(1, kLF)));
}

bool Engine::sendText(const std::string& text) {
    if (port_.output(text)) return true;
    failPort("could not send: " + port_.errorText());
    return false;
}

bool Engine::sendBytes(std::span<const uint8_t> bytes) {
    if (port_.output(bytes)) return true;
    failPort("could not send: " + port_.errorText());
    return false;
}

// The resend goes out at the user's settings with the parity flipped between even and odd, in
// case the instrument's parity is the other one; the send event switches speed again. The
// user's own settings stay in PortSettings for the way back, unless the instrument answers at
// the flipped parity (see MatchAnswer).
bool Engine::reopenForResend() {
    std::string s = app_.PortSettings;
    if (s.size() >= 5) {
        char& p = s[s.size() - 5];
        if (p == 'E' || p == 'e') {
            p = 'O';
        } else if (p == 'O' || p == 'o') {
            p = 'E';
        }
    }
    flippedSettings_ = s;
    note("resend at " + s);
    port_.setPortOpen(false);
    app_.SpeedSwitchPending = 1;
    bool ok = port_.setSettings(s);
    ok = port_.setHandshaking(app_.PortHandshaking) && ok;
    ok = port_.setPortOpen(true) && ok;
    if (!ok) failPort("could not reopen the port: " + port_.errorText());
    return ok;
}

// Waits up to 40 s before the step goes out; any event of the port ends the wait at once.
bool Engine::restartWait() {
    const int16_t stage = app_.ScriptStage;
    const int16_t step = app_.ScriptStep;
    rsRetry_.setEnabled(true);
    app_.WaitTicks = kRestartWaitTicks;
    while (app_.WaitTicks > 0) pump_.processNextEvent();
    // A run ended while waiting (abort, DSR, port failure) sends nothing more.
    return app_.ScriptStage == stage && app_.ScriptStep == step;
}

void Engine::BuildRevisionCommand() {
    app_.LastCommand = current().Command + " " + announced_.str() + kLF;
}

void Engine::sendBranch() {
    if (port_.commEvent() != kCommEvSend || app_.SpeedSwitchPending != 1) return;
    if (!running()) {  // the run that asked for the switch has ended
        app_.SpeedSwitchPending = 0;
        return;
    }
    note(std::string("switch to ") + kDownloadSettings);
    port_.setPortOpen(false);
    bool ok = port_.setSettings(kDownloadSettings);
    ok = port_.setHandshaking(kDownloadHandshaking) && ok;
    ok = port_.setPortOpen(true) && ok;
    app_.SpeedSwitchPending = 0;
    if (!ok) failPort("could not switch speed: " + port_.errorText());
}

}  // namespace zx917
