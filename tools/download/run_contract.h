// What zx917-download tells a program that runs it (the station): its exit statuses, the events
// of its JSON lines and the questions by their short names. Both sides take them from here.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "app/dialogs.h"

namespace zx917 {

enum ExitStatus : int {
    kExitSuccess = 0,   // done; for a download: the instrument confirmed the new revision
    kExitFailed = 1,    // the download failed (no answer, the instrument aborted, ...)
    kExitUsage = 2,     // the command line was wrong
    kExitPort = 3,      // the port could not be opened, or failed
    kExitSilent = 4,    // the instrument did not answer the identification
    kExitRefused = 5,   // the download file was refused (or changed after its check)
    kExitDeclined = 6,  // a question was answered with Cancel
    kExitFleet = 7,     // the fleet's record (PostgreSQL) could not be reached or is not ours
    // Stopped by a signal (128 + its number): the run ended as cancelled.
    kExitHangUp = 129,
    kExitInterrupted = 130,
    kExitTerminated = 143,
};

// The events of --json: one object a line, its kind in "event".
enum class RunEvent { Start, Identified, Message, Ask, Question, Progress, Resend, Timeout, Restart, End, Check, Port };
inline constexpr std::array<std::pair<RunEvent, const char*>, 12> kRunEvents = {{
    {RunEvent::Start, "start"}, {RunEvent::Identified, "identified"}, {RunEvent::Message, "message"},
    {RunEvent::Ask, "ask"}, {RunEvent::Question, "question"}, {RunEvent::Progress, "progress"},
    {RunEvent::Resend, "resend"}, {RunEvent::Timeout, "timeout"}, {RunEvent::Restart, "restart"},
    {RunEvent::End, "end"}, {RunEvent::Check, "check"}, {RunEvent::Port, "port"}}};

// The questions a run asks, by the short names its "ask" and "question" events give them.
inline constexpr std::array<std::pair<QuestionId, const char*>, 5> kRunQuestions = {{
    {QuestionId::Hardware, "hardware"}, {QuestionId::Newer, "newer"}, {QuestionId::Start, "start"},
    {QuestionId::Quit, "quit"}, {QuestionId::Other, "other"}}};

// A kind's name, and the kind a name gives (none for a name the table does not hold).
template <class E, std::size_t N>
constexpr const char* NameOf(const std::array<std::pair<E, const char*>, N>& table, E e) {
    for (const auto& [k, name] : table) if (k == e) return name;
    return "";
}
template <class E, std::size_t N>
std::optional<E> Named(const std::array<std::pair<E, const char*>, N>& table, std::string_view name) {
    for (const auto& [k, n] : table) if (name == n) return k;
    return std::nullopt;
}

inline constexpr const char* kExitStatusHelp = R"(Exit status:
  0    success (a download: only when the instrument confirmed the new revision)
  1    the download failed
  2    usage: a wrong or missing option
  3    the port could not be opened, or failed
  4    the instrument did not answer the identification
  5    the download file was refused
  6    a question was answered with Cancel
  7    sync, history --fleet: the fleet record could not be reached, or is not this program's
  130, 143, 129
       stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP: the run is ended as cancelled, the
       port put back as it was
)";

}  // namespace zx917
