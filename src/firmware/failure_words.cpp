// The end of a run in an engineer's words: what failed, what the instrument did, and what it is
// left in.
#include "firmware/operations.h"
#include "firmware/revision.h"

namespace zx917 {

namespace {

// One engine reason in engineer's words: a reason that begins with prefix becomes before, then the
// rest of the reason after the prefix, then after.
struct Said {
    const char* prefix;  // the engine's reason begins so
    const char* before;  // the words around what follows it
    const char* after;
};

// Every entry is tried in turn and a later match overwrites an earlier one. An entry without a
// trailing colon, such as the restart one, matches the whole reason, so its rest is empty.
constexpr Said kSaid[] = {
    {"time-out, given up: ", "The instrument did not answer \"", "\", also when it was sent again."},
    {"abort requested: ", "The instrument asked to abort the download (it said \"", "\")."},
    {"third restart requested: ", "The instrument asked a third time to restart a memory area (\"", "\")."},
    {"restart requested outside the memory areas: ", "The instrument asked for a restart outside the memory areas (\"", "\")."},
    {"instrument restarted before it answered", "The instrument restarted before it answered", "."},
    {"error queue answer refused: ", "The instrument reported an error: \"", "\"."},
    {"serial port failed: ", "The serial port failed: ", "."},
    {"could not send: ", "Nothing more could be sent: ", "."},
    {"could not reopen the port: ", "The port could not be opened again: ", "."},
    {"could not switch speed: ", "The port could not switch its speed: ", "."},
};

}  // namespace

// An empty reason gives an empty text, and an unknown one is kept with a period added. For
// example, "serial port failed: closed" becomes "The serial port failed: closed.".
std::string ReasonWords(const std::string& reason) {
    std::string why = reason.empty() ? "" : reason + ".";
    for (const Said& s : kSaid) {
        if (reason.starts_with(s.prefix)) why = s.before + reason.substr(std::string_view(s.prefix).size()) + s.after;
    }
    return why;
}

// Checked in this order: out of download mode with a confirmed revision; out of download mode; in
// download mode with records sent; in download mode with nothing sent.
std::string FirmwareOperations::InstrumentState() const {
    const LineLog& line = p_.engine.lineLog();
    if (!inDownloadMode && !line.confirmedRevision.empty()) {
        return "The instrument confirmed " + StripFillers(line.confirmedRevision) + " and restarts with it.";
    }
    if (!inDownloadMode) return "The instrument was left as it was.";
    if (line.recordsSent > 0) {
        return "The instrument holds an incomplete download (" + std::to_string(line.recordsSent) +
               " records sent) and is in its download mode: switch it off and on, then download again.";
    }
    return "The instrument is in its download mode: switch it off and on to bring it back.";
}

// Joins the reason words, a revision mismatch and the instrument state. When there are no reason
// words, only the state is returned.
std::string FirmwareOperations::FailureDetail() const {
    const LineLog& line = p_.engine.lineLog();
    std::string why = ReasonWords(line.failure);
    const std::string announced = StripFillers(p_.engine.announced().str());
    // Both sides are compared without fillers, so a difference in padding alone is not reported.
    if (!line.confirmedRevision.empty() && StripFillers(line.confirmedRevision) != announced) {
        why += " It confirmed " + StripFillers(line.confirmedRevision) + ", not " + announced + ".";
    }
    const std::string state = InstrumentState();
    return why.empty() ? state : why + " " + state;
}

}  // namespace zx917
