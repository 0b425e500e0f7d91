#include "link/engine.h"

#include <chrono>

namespace zx917 {

Engine::Engine(const EngineParts& p)
    : app_(p.app),
      script_(p.script),
      port_(p.port),
      retry_(p.retry),
      rsRetry_(p.rsRetry),
      timer1_(p.timer1),
      pump_(p.pump),
      nowMs_(p.nowMs ? p.nowMs : [] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
    port_.setOnComm([this] { MSComm1_OnComm(); });
    retry_.setOnTick([this] { Retry_Timer(); });
    rsRetry_.setOnTick([this] { RS_Retry_Timer(); });
    timer1_.setOnTick([this] { Timer1_Timer(); });
}

const ScriptEntry& Engine::entry(int16_t stage, int16_t step) const {
    static const ScriptEntry kEmpty{};
    if (stage < 0 || stage >= kStages || step < 0 || step >= kSteps) return kEmpty;
    return script_[stage][step];
}

void Engine::RunStage(int16_t stage, int16_t step, const std::function<void()>& onTurn) {
    app_.ScriptStage = stage;
    app_.ScriptStep = step;
    RunCurrentStep(onTurn);
}

void Engine::stop(const std::string& why) {
    stopped_ = true;
    app_.WaitTicks = 0;  // the restart wait and the DSR recovery end at their next turn
    if (running()) endRun(RunEnd::Stopped, why);
}

void Engine::SendRecord(std::span<const uint8_t> fileBytes, std::size_t at, std::size_t length,
                        const std::function<void()>& onTurn) {
    holdRecord(fileBytes.subspan(at, length));
    RunCurrentStep(onTurn);
    recordBytes_ = {};  // the caller's bytes are not held beyond the run
}

void Engine::RunCurrentStep(const std::function<void()>& onTurn) {
    if (stopped_) {  // nothing more goes on the line
        endRun(RunEnd::Stopped, {});
        return;
    }
    log_.abortedByInstrument = false;
    log_.portLost = false;
    SendStep();
    WaitForRunEnd(onTurn);
}

void Engine::WaitForRunEnd(const std::function<void()>& onTurn) {
    while (running()) {
        pump_.processNextEvent();
        if (onTurn) onTurn();
    }
}

// What each end leaves behind. In every case no run is in progress, nothing of the line or of
// the command it was on is kept, and no speed switch or flipped parity carries over to the
// next run. The differences are the cases':
void Engine::endRun(RunEnd how, const std::string& why) {
    if (!why.empty()) note(why);
    recordSentAt_ = -1;
    if (how != RunEnd::Answered && how != RunEnd::RestartGranted && how != RunEnd::DsrAtReboot &&
        !why.empty())
        log_.failure = why;
    ++runEnds_;
    app_.ScriptStep = kNoRun;
    app_.LineBuffer.clear();
    app_.LastCommand.clear();
    app_.ElapsedTicks = 0;
    app_.SpeedSwitchPending = 0;
    flippedSettings_.clear();
    switch (how) {
        case RunEnd::Answered:  // the check that passed left StepResult true
            retry_.setEnabled(false);
            break;
        case RunEnd::RestartGranted:
            // The Retry timer keeps running and StepResult keeps the last check's: the
            // transfer sends the area again at once and re-arms.
            break;
        case RunEnd::DsrAtReboot:  // the result is the "REVC" check's, which the restart ends
            retry_.setEnabled(false);
            break;
        case RunEnd::Aborted:
            log_.abortedByInstrument = true;
            port_.clearOutBuffer();  // nothing more of this run goes out
            retry_.setEnabled(false);
            app_.StepResult = false;
            break;
        case RunEnd::PortFailed:
            log_.portLost = true;
            retry_.setEnabled(false);
            app_.StepResult = false;
            break;
        case RunEnd::AnswerRefused:
        case RunEnd::GivenUp:
        case RunEnd::DsrRaised:
        case RunEnd::Failed:
        case RunEnd::Stopped:
            retry_.setEnabled(false);
            app_.StepResult = false;
            break;
    }
}

void Engine::MSComm1_OnComm() {
    app_.WaitTicks = 0;  // any event ends a wait in progress
    if (port_.commEvent() == kCommEvFailed) {
        if (running()) failPort("serial port failed: " + port_.errorText());
        return;
    }
    dsrBranch();
    sendBranch();
    receiveBranch();
}

}  // namespace zx917
