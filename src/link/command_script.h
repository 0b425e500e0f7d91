// The whole dialogue with the instrument as data: 9 stages by 10 steps, each step's command and
// expected answer, how it goes on the line, how long its answer is awaited and how often it is
// resent, and how a matching answer is checked. The engine reads this table and holds no
// command or answer of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zx917 {

// How a step puts its command on the line.
enum class StepKind : uint8_t {
    Query,          // the text and LastCommand := the text, at every send
    Text,           // the same
    FirstSendText,  // LastCommand := the text at the first send only; a resend sends it again
    EnterDownload,  // Text; the line then switches to the download speed, and a resend goes out
                    // at the engineer's settings with the parity flipped
    Revision,       // the command, a blank and the 7-character new revision, LF
    Reboot,         // Text, after the restart wait
    Record,         // the record's bytes
    LastRecord,     // the record's bytes; the progress count climbs while the area is programmed
    EndArea,        // two zero bytes; the progress count stops climbing
};

// What ends a step's line.
enum class LineEnd : uint8_t {
    Terminator,  // the engineer's choice (CR LF, CR or LF)
    LF,
    None,  // bytes, not a line
};

// How a line that matches the expected answer is checked further.
enum class AnswerCheck : uint8_t {
    Prefix,        // beginning with the answer is enough
    ErrorQueue,    // first character "0"; anything else ends the run as a failure
    Identity,      // kIdentityLength characters; the revision is the last 7
    Revision,      // kRevisionLength characters: the revision and the AMPS flag
    NewRevision,   // the same length, and the revision announced
    Area,          // exactly the answer: a data record's acknowledgement
    EraseRefusal,  // the answer followed by kEraseRefused refuses the erase
};

struct ScriptEntry {
    std::string Command;  // empty: a run ends at this step
    std::string Answer;   // start of the match pattern; empty: no answer awaited
    StepKind kind = StepKind::FirstSendText;
    LineEnd lineEnd = LineEnd::LF;
    int16_t resends = 0;             // resends allowed before the run is given up
    int16_t timeout = 0;             // answer time-out in ticks of the 1000 ms Retry timer
    bool armedFirstSendOnly = true;  // a resend keeps the count (the records' limit holds)
    AnswerCheck check = AnswerCheck::Prefix;
};

inline constexpr int kStages = 9;
inline constexpr int kSteps = 10;

using CommandScript = std::array<std::array<ScriptEntry, kSteps>, kStages>;

// Stage numbers the callers run.
enum Stage : int16_t {
    kStageIdentify = 0,
    kStageIdnOnly = 1,
    kStageEnterDownload = 2,
    kStageOpen = 3,
    kStageClose = 8,
};
// Steps of the memory-area stages 4 to 7.
enum AreaStep : int16_t {
    kStepSelect = 0,
    kStepFirstRecord = 2,
    kStepRecord = 4,
    kStepLastRecord = 6,
    kStepEndArea = 8,
};

// The four memory areas, in the order the transfer sends the download file's sections; each
// makes one stage of the script.
struct Area {
    int16_t stage;
    const char* select;         // select command, answered by the same text
    const char* dataAnswer;     // answer to each record
    const char* endAnswer;      // answer to the end of the area
    int16_t lastRecordTimeout;  // the instrument programs the area before it answers
};
inline constexpr std::array<Area, 4> kAreas = {{
    {4, "SP2", "P2A", "EP2", 40},
    {5, "SP3", "P3A", "EP3", 320},
    {6, "SP4", "P4A", "EP4", 320},
    {7, "SP1", "P1A", "EP1", 305},
}};
constexpr bool IsAreaStage(int16_t stage) {
    return stage >= kAreas.front().stage && stage <= kAreas.back().stage;
}

// What the instrument may say instead of an answer, at any time.
inline constexpr std::string_view kAbortPattern = "*ABORT*";  // anywhere in a line
inline constexpr std::string_view kRestartPrefix = "RESTART:";
// The answers' shapes.
inline constexpr std::size_t kIdentityLength = 46;
inline constexpr std::size_t kRevisionLength = 14;
inline constexpr std::size_t kRevisionAt = 5;   // 1-based: the revision's 7 characters
inline constexpr std::size_t kAmpsFlagAt = 13;  // 1-based: the AMPS flag
inline constexpr std::string_view kAreaAcknowledged = "A";
inline constexpr std::string_view kEraseRefused = "N";
// The REBOOT step waits this many ticks of RS_Retry before it goes out.
inline constexpr int16_t kRestartWaitTicks = 40;

void InitCommandScript(CommandScript& script);

}  // namespace zx917
