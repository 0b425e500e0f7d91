// One row of the station as its run tells it: the JSON lines of `zx917-download download
// --json` (or identify) read into what the row shows, and the run's end into its verdict.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>

namespace zx917::station {

// In the order of their words (StateWord).
enum class RowState { Waiting, Identifying, Transferring, Done, Failed, Skipped, Cancelled };

// The word a state shows as.
const char* StateWord(RowState state);
// The row has ended its run (or never ran): a new run may start on its port.
bool Idle(RowState state);

struct RowView {
    RowState state = RowState::Waiting;
    std::string identity, serial, revision;  // the instrument, as it identified itself
    int64_t bytes = 0, total = 0;
    std::string remaining;  // "mm:ss"
    std::string result;     // the verdict with its reason
    std::string asking;     // the question the run waits to have answered, until it is
    std::string declined;   // the question answered Cancel: "hardware", "newer", "start", ...
    std::string message;    // the last message the run showed, on one line
    std::string detail;     // what stands behind it, with the fix
    std::string outcome;    // the service record's outcome token, from the end event
    std::string confirmed;  // the revision the instrument confirmed at the end
    std::optional<int> exitStatus;
    int64_t attempt = 0;    // the service record's id of the run's attempt; 0 when none
    bool ended = false;     // an end event came
};

// Slot names in the order a person counts them: "bench 2" before "bench 10".
bool SlotNameLess(const std::string& a, const std::string& b);

// The serial number in an identity answer ("Quorvex,ZX917,SN0001234567,FWA.01.02"): its
// third field; empty when there is none.
std::string SerialOf(const std::string& identity);

// Reads one line of the run's output into the row; false when it is no event (not JSON, or
// without "event").
bool ApplyRunEvent(RowView& row, const QByteArray& line);

// The run's process ended with this status (crashed: it did not end by itself). lastError is
// the last line it wrote on its error output, for a run that ended before it could say more.
void ApplyRunExit(RowView& row, int exitStatus, bool crashed, const std::string& lastError);

}  // namespace zx917::station
