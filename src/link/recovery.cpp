// Timers, resends and recovery: Retry, RS_Retry and Timer1, the instrument's abort and restart
// requests, and the rise of its DSR line.
#include <limits>

#include "link/engine.h"
#include "link/wildcard.h"

namespace zx917 {

namespace {
constexpr int32_t kProgressTick = 255;
constexpr char kAnyText[] = "*";
constexpr std::size_t kAreaNameLength = 2;  // "P2" of "P2A": the restart request's area
}  // namespace

void Engine::Retry_Timer() {
    if (app_.AnswerTimeout >= app_.ElapsedTicks) {
        ++app_.ElapsedTicks;
        return;
    }
    if (app_.Resends < app_.MaxResends) {
        if (running()) {
            note("time-out, resend " + std::to_string(app_.Resends + 1) + " of " +
                 std::to_string(app_.MaxResends) + ": " + current().Command);
        }
        resending_ = true;
        ++log_.resends;
        if (IsAreaStage(app_.ScriptStage)) ++log_.resendsByArea[app_.ScriptStage - kAreas[0].stage];
        SendStep();
        resending_ = false;
        app_.ElapsedTicks = 0;
        ++app_.Resends;
        return;
    }
    endRun(RunEnd::GivenUp, running() ? "time-out, given up: " + current().Command : "");
}

void Engine::RS_Retry_Timer() {
    if (app_.WaitTicks != 0) {
        --app_.WaitTicks;
    } else {
        rsRetry_.setEnabled(false);
    }
}

void Engine::Timer1_Timer() {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    app_.ProgressCount =
        app_.ProgressCount > kMax - kProgressTick ? kMax : app_.ProgressCount + kProgressTick;
}

void Engine::CheckAbortRestart() {
    const std::string line = app_.LineBuffer;
    if (WildcardMatch(line, kAbortPattern)) {
        endRun(RunEnd::Aborted, "abort requested: " + line);
        return;
    }
    if (!WildcardMatch(line, std::string(kRestartPrefix) + kAnyText) || app_.ScriptStep < 1) return;
    const std::string request =
        std::string(kRestartPrefix) +
        entry(app_.ScriptStage, kStepFirstRecord).Answer.substr(0, kAreaNameLength);
    if (line != request) return;
    // Outside the memory areas a restart would end the run looking like a success.
    if (!IsAreaStage(app_.ScriptStage)) {
        endRun(RunEnd::Aborted, "restart requested outside the memory areas: " + line);
    } else if (app_.RestartCount < 2) {
        restartArea(request);
    } else {
        endRun(RunEnd::Aborted, "third restart requested: " + line);
    }
}

void Engine::restartArea(const std::string& request) {
    note("restart granted: " + request);
    ++log_.restarts;
    ++log_.restartsByArea[app_.ScriptStage - kAreas[0].stage];
    app_.LineBuffer.clear();
    // A peer that holds the line stopped keeps the queue full: the run's own give-up (or an
    // abort) must still end the drain, and then the run's end decides.
    while (running() && port_.portOpen() && port_.outBufferCount() > 0) pump_.processNextEvent();
    if (!running()) return;
    port_.clearOutBuffer();
    if (!port_.output(app_.Terminator + request + app_.Terminator)) {
        failPort("could not echo the restart: " + port_.errorText());
        return;
    }
    ++app_.RestartCount;
    ++app_.MaxResends;
    app_.RestartRequested = true;
    endRun(RunEnd::RestartGranted, {});
}

void Engine::dsrBranch() {
    if (port_.commEvent() != kCommEvDsr || !port_.dsrHolding()) return;
    const bool wasRunning = running();
    // The instrument restarting is the expected end of the restart step only.
    const bool atReboot = wasRunning && current().kind == StepKind::Reboot;
    note("DSR raised");
    // With the port closed no resend or give-up may act: the recovery decides the result.
    retry_.setEnabled(false);
    port_.setPortOpen(false);
    rsRetry_.setEnabled(true);
    app_.WaitTicks = 1;
    while (app_.WaitTicks > 0) pump_.processNextEvent();
    const bool reopened = port_.setPortOpen(true);
    if (!wasRunning) {
        // Between runs: the rest of a line begun before the restart went with the closed port.
        app_.LineBuffer.clear();
    } else if (atReboot) {
        endRun(RunEnd::DsrAtReboot, {});
    } else {
        endRun(RunEnd::DsrRaised, "instrument restarted before it answered");
    }
    if (!reopened) note("could not reopen the port: " + port_.errorText());
}

}  // namespace zx917
