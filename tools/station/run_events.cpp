/*
 * Turns a download run's JSON output into a RowView and its exit into a verdict. ApplyRunEvent is
 * called once per output line: a start event clears what an earlier run left, and later events
 * fill in identity, questions, messages, progress and the end record. ApplyRunExit runs after the
 * process ends and reads what those events stored (detail, message, declined question, confirmed
 * revision, outcome) to choose the row's final state and result text. SlotNameLess and SerialOf
 * are standalone string helpers.
 */
#include "station/run_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>

#include "download/run_contract.h"
#include "history/attempt.h"

namespace zx917::station {

namespace {

std::string text(const QJsonObject& o, const char* key) {
    return o.value(key).toString().toStdString();
}

std::string withDetail(const std::string& why, const std::string& detail) {
    return detail.empty() ? why : why + ": " + detail;
}

}  // namespace

const char* StateWord(RowState state) {
    static constexpr const char* kWords[] = {"waiting", "identifying", "transferring", "done",
                                             "failed",  "skipped",     "cancelled"};
    // The array follows the enumerators' order, so a state's value is its index.
    return kWords[static_cast<int>(state)];
}

bool SlotNameLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // When both sides reach a digit, the whole digit runs are compared as numbers. Leading
        // zeros are stripped, a shorter number is smaller, and equal lengths compare as text. For
        // "bench 2" against "bench 10", "2" is shorter than "10", so it sorts first. "07" and "7"
        // count as equal, and the comparison goes on after them.
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // For an all-zero run, find_first_not_of gives npos, which min clamps to the size,
            // leaving an empty string.
            const auto stripped = [](const std::string& n) { return n.substr(std::min(n.find_first_not_of('0'), n.size())); };
            const std::string sa = stripped(na), sb = stripped(nb);
            if (sa.size() != sb.size()) return sa.size() < sb.size();
            if (sa != sb) return sa < sb;
            i = ei, j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i, ++j;
        }
    }
    // When one name is a prefix of the other, the one with less left over sorts first. Equal names
    // give false both ways.
    return a.size() - i < b.size() - j;
}

bool Idle(RowState state) {
    return state != RowState::Identifying && state != RowState::Transferring;
}

std::string SerialOf(const std::string& identity) {
    std::size_t from = 0;
    // Skips past the first two commas. Fewer than two commas means there is no third field, so the
    // result is empty.
    for (int field = 0; field < 2; ++field) {
        from = identity.find(',', from);
        if (from == std::string::npos) return {};
        ++from;
    }
    const std::size_t to = identity.find(',', from);
    // The third field ends at the next comma, or at the end of the string when none follows. For
    // "A,B,SN1,FW" the result is "SN1".
    std::string serial =
        identity.substr(from, to == std::string::npos ? std::string::npos : to - from);
    while (!serial.empty() && (serial.back() == ' ' || serial.back() == '-')) serial.pop_back();
    return serial;
}

bool ApplyRunEvent(RowView& row, const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    // An event word that Named does not know counts as no event, just like non-JSON.
    const auto event = Named(kRunEvents, text(o, "event"));
    if (!event) return false;
    switch (*event) {
        case RunEvent::Start:
            // A new run clears the previous run's progress, texts and end flag. Identity, outcome,
            // confirmed revision and exit status are left as they are.
            row.state = RowState::Identifying;
            row.ended = false;
            row.declined.clear();
            row.message.clear();
            row.detail.clear();
            row.result.clear();
            row.bytes = row.total = 0;
            row.remaining.clear();
            break;
        case RunEvent::Identified:
            row.identity = text(o, "identity");
            row.serial = SerialOf(row.identity);
            row.revision = text(o, "revision");
            break;
        case RunEvent::Ask:
            row.asking = text(o, "question");
            break;
        case RunEvent::Question:
            // Only a question not answered "OK" is kept. ApplyRunExit later uses it to explain a
            // declined exit.
            if (text(o, "answer") != "OK") row.declined = text(o, "question");
            break;
        case RunEvent::Message:
            row.message = text(o, "text");
            // Newlines become spaces, so the message shows on a single line.
            std::replace(row.message.begin(), row.message.end(), '\n', ' ');
            row.detail = text(o, "detail");
            break;
        case RunEvent::Progress:
            row.state = RowState::Transferring;
            row.bytes = o.value("bytes").toInteger();
            row.total = o.value("total").toInteger();
            row.remaining = text(o, "remaining");
            break;
        case RunEvent::End:
            row.ended = true;
            row.outcome = text(o, "outcome");
            row.confirmed = text(o, "confirmed");
            // A missing exit_status reads as -1, and a missing attempt as 0.
            row.exitStatus = static_cast<int>(o.value("exit_status").toInteger(-1));
            row.attempt = o.value("attempt").toInteger(0);
            break;
        case RunEvent::Resend:  // said on the run's own terminal lines; the row waits for the end
        case RunEvent::Timeout:
        case RunEvent::Restart:
        case RunEvent::Check:
        case RunEvent::Port:
            break;
    }
    return true;
}

void ApplyRunExit(RowView& row, int exitStatus, bool crashed, const std::string& lastError) {
    // The program's own message says best what went wrong, its detail why; its last words
    // otherwise.
    const std::string why = !row.detail.empty()    ? row.detail
                            : !row.message.empty() ? row.message
                                                   : lastError;
    // A crash returns before exitStatus is stored, so the row keeps whatever the end event set.
    if (crashed) {
        // One run's crash is that row's failure and nothing else's.
        row.state = RowState::Failed;
        row.result = withDetail("the download program ended unexpectedly", lastError);
        return;
    }
    row.exitStatus = exitStatus;
    switch (exitStatus) {
        case kExitSuccess:
            row.state = RowState::Done;
            row.result = "done: " + row.confirmed + " confirmed";
            // The bar is shown full at success, even if the last progress event came short.
            if (row.total > 0) row.bytes = row.total;
            row.remaining = "00:00";
            break;
        case kExitDeclined:
            row.state = RowState::Skipped;
            // The declined question's name selects the reason. With "newer", the skip quotes the
            // revision the instrument reported.
            if (row.declined == NameOf(kRunQuestions, QuestionId::Newer)) {
                row.result = "skipped: the instrument is at " + row.revision +
                             ", the file's revision or newer";
            } else if (row.declined == NameOf(kRunQuestions, QuestionId::Hardware)) {
                row.result = "skipped: the firmware needs other hardware (not confirmed)";
            } else {
                row.result = "skipped: a question was answered with Cancel";
            }
            break;
        case kExitInterrupted:
        case kExitTerminated:
        case kExitHangUp:
            row.state = RowState::Cancelled;
            row.result = "cancelled";
            break;
        case kExitPort:
            row.state = RowState::Failed;
            // A message from the program is preferred, with its detail in brackets. Without one,
            // the last error line explains the failure.
            row.result = row.message.empty()
                             ? withDetail("failed: the port could not be opened", lastError)
                             : "failed: " + row.message +
                                   (row.detail.empty() ? "" : " (" + row.detail + ")");
            break;
        case kExitSilent:
            row.state = RowState::Failed;
            row.result = "failed: the instrument did not answer";
            break;
        case kExitRefused:
            row.state = RowState::Failed;
            row.result = withDetail("failed: the download file was refused",
                                    row.message.empty() ? why : row.message + " " + row.detail);
            break;
        case kExitUsage:
            row.state = RowState::Failed;
            row.result = withDetail("failed: the download program refused its options", lastError);
            break;
        default:
            row.state = RowState::Failed;
            // Any other status uses the end event's outcome in words, and the reason is appended
            // in brackets when there is one.
            row.result = "failed: " + (row.outcome.empty() ? std::string("the download failed")
                                                           : OutcomeWords(row.outcome));
            if (!why.empty()) row.result += " (" + why + ")";
            break;
    }
}

}  // namespace zx917::station
