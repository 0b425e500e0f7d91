// The protocol engine: puts the command script on the line, matches the answers, keeps the
// time-outs and handles the instrument's abort, restart and DSR signals. One per process.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>
#include <string>

#include "app/app_state.h"
#include "link/command_script.h"
#include "link/event_pump.h"
#include "link/serial_port.h"
#include "link/timer.h"

namespace zx917 {

inline constexpr const char* kDownloadSettings = "38400,E,8,1";
inline constexpr int16_t kDownloadHandshaking = 3;

// What the line showed of the runs, for the service record of a download.
struct LineLog {
    std::string identity;           // the last identity answer accepted, as received
    std::string confirmedRevision;  // the revision named by the last answer to "REVC"
    int32_t recordsSent = 0;        // records put on the line (again after a restart), not resends
    int32_t resends = 0;
    int32_t restarts = 0;              // restarts of a memory area granted
    bool abortedByInstrument = false;  // the last run: the instrument's request ended it
    bool portLost = false;             // the last run: the port failed under it
    std::string failure;               // why the last run that failed ended
    // Round trips of data records, from the send to the acknowledgement (ms).
    std::vector<int32_t> recordRtts;
    // Resends and restarts by memory area, in the order of kAreas.
    std::array<int32_t, 4> resendsByArea{}, restartsByArea{};
};

struct EngineParts {
    AppState& app;
    const CommandScript& script;
    SerialPort& port;
    Timer& retry;    // 1000 ms: answer time-outs
    Timer& rsRetry;  // 1000 ms: waits
    Timer& timer1;   // 100 ms: progress while an area is programmed
    EventPump& pump;
    // Milliseconds on a steady clock, for the round trips of records; the real one when empty.
    std::function<int64_t()> nowMs;
};

// Every way a run ends. A run ends in one place (Engine::endRun), which says what each of them
// leaves behind.
enum class RunEnd {
    Answered,        // the last step was answered: success
    AnswerRefused,   // the error queue answered with an error
    GivenUp,         // no answer after the last resend
    Aborted,         // the instrument asked to abort (or to restart once too often)
    RestartGranted,  // the instrument asked to restart the area: the transfer sends it again
    DsrAtReboot,     // the instrument restarted after "REBOOT": the end that step expects
    DsrRaised,       // the instrument restarted in the middle of any other step
    PortFailed,      // the port failed under the run (device gone, a write refused)
    Failed,          // the program ended it (the download file could not be read)
    Stopped,         // the engineer stopped the program (Ctrl-C, a logout)
};

class Engine {
public:
    explicit Engine(const EngineParts& parts);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one stage from a step and waits until it has ended; the result is in StepResult.
    // onTurn runs after every turn of the event loop while the stage runs.
    void RunStage(int16_t stage, int16_t step, const std::function<void()>& onTurn = {});
    // Sends the step already set up and waits for the run to end.
    void RunCurrentStep(const std::function<void()>& onTurn = {});
    // Sends the record that lies at [at, at + length) of the download file's bytes as the step
    // already set up, and waits for the run to end. Resends send those bytes again: the caller
    // keeps them until then.
    void SendRecord(std::span<const uint8_t> fileBytes, std::size_t at, std::size_t length,
                    const std::function<void()>& onTurn = {});
    // The record the record steps send, without a run (a test arming a step by hand).
    void holdRecord(std::span<const uint8_t> record) { recordBytes_ = record; }
    // Turns the event loop until the run in progress has ended.
    void WaitForRunEnd(const std::function<void()>& onTurn = {});

    // Ends the run in progress as a failure (an unreadable file).
    void FailRun(const std::string& why) { endRun(RunEnd::Failed, why); }
    // Ends the run in progress.
    void endRun(RunEnd how, const std::string& why);
    // The program is being stopped: the run in progress ends, any wait ends, and no further run
    // puts anything on the line.
    void stop(const std::string& why);
    bool stopped() const { return stopped_; }

    // Events: time-outs, resends, aborts, restarts, DSR, port failures; for a trace file.
    void setTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

    // Handlers and operations, by the names of the dialogue's design.
    void MSComm1_OnComm();
    bool ReadLine();
    void MatchAnswer();
    bool CheckErrorAnswer();
    bool CheckIdnAnswer();
    bool CheckRevAnswer();
    bool CheckNewRevision();
    bool CheckAreaAnswer();
    void SendStep();
    void BuildRevisionCommand();
    void Retry_Timer();
    void RS_Retry_Timer();
    void Timer1_Timer();
    void CheckAbortRestart();

    bool running() const { return app_.ScriptStep < kNoRun; }
    LineLog& lineLog() { return log_; }
    // The revision the REV commands announce and the confirmation checks, handed in by the
    // road before the runs that send them: the chosen file's, or the identification's
    // placeholder.
    void announce(const Rev7& revision) { announced_ = revision; }
    const Rev7& announced() const { return announced_; }

private:
    Rev7 announced_;
    const ScriptEntry& entry(int16_t stage, int16_t step) const;
    const ScriptEntry& current() const { return entry(app_.ScriptStage, app_.ScriptStep); }
    void arm(const ScriptEntry& e);
    // Puts one step on the line; false when the run ended instead.
    bool sendCommand(const ScriptEntry& e, bool firstSend);
    // The further check of a line that matched the step's answer.
    bool checkAnswer(const ScriptEntry& e);
    bool sendText(const std::string& text);
    bool sendBytes(std::span<const uint8_t> bytes);
    bool reopenForResend();
    bool restartWait();
    void sendBranch();
    void receiveBranch();
    void dsrBranch();
    void failPort(const std::string& why) { endRun(RunEnd::PortFailed, why); }
    void keepFlippedParity();
    void restartArea(const std::string& request);
    void note(const std::string& text) const {
        if (trace_) trace_(text);
    }

    AppState& app_;
    const CommandScript& script_;
    SerialPort& port_;
    Timer& retry_;
    Timer& rsRetry_;
    Timer& timer1_;
    EventPump& pump_;
    bool resending_ = false;  // SendStep called by Retry_Timer for a resend
    // The settings of the last resend of "MAINTENANCE:DOWNLOAD", at the flipped parity; empty
    // when the line has not been flipped in this run.
    std::string flippedSettings_;
    std::function<void(const std::string&)> trace_;
    LineLog log_;
    uint64_t runEnds_ = 0;  // counts the ends of runs, so that a caller sees one happen
    std::function<int64_t()> nowMs_;
    int64_t recordSentAt_ = -1;  // the first send of the data record awaiting its answer
    std::span<const uint8_t> recordBytes_;  // the record the record steps send
    bool stopped_ = false;
};

}  // namespace zx917
