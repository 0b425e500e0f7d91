#include "history/attempt.h"

#include <vector>

#include "crypto/digests.h"

namespace zx917 {

namespace {

using A = Attempt;
using C = Column;

// clang-format off
const Column kColumns[] = {
    {"id",                 "INTEGER PRIMARY KEY", &A::id,                C::Number,   1},
    {"started",            "TEXT NOT NULL",       &A::started,           C::Text,     1},
    {"ended",              "TEXT",                &A::ended,             C::Text,     1},
    {"duration_ms",        "INTEGER",             &A::durationMs,        C::Number,   1},
    {"front_end",          "TEXT NOT NULL",       &A::frontEnd,          C::Text,     1},
    {"program_version",    "TEXT NOT NULL",       &A::programVersion,    C::Text,     1},
    {"user",               "TEXT",                &A::user,              C::Text,     1},
    {"host",               "TEXT",                &A::host,              C::Text,     1},
    {"port",               "TEXT",                &A::port,              C::Text,     1},
    {"line_settings",      "TEXT",                &A::lineSettings,      C::Text,     1},
    {"identity",           "TEXT",                &A::identity,          C::Latin1,   1},
    {"revision_before",    "TEXT",                &A::revisionBefore,    C::Latin1,   1},
    {"revision_announced", "TEXT",                &A::revisionAnnounced, C::Latin1,   1},
    {"revision_confirmed", "TEXT",                &A::revisionConfirmed, C::Latin1,   1},
    {"file_name",          "TEXT",                &A::fileName,          C::Text,     1},
    {"file_path",          "TEXT",                &A::filePath,          C::Text,     1},
    {"file_size",          "INTEGER",             &A::fileSize,          C::Number,   1},
    {"file_sha256",        "TEXT",                &A::fileSha256,        C::Text,     1},
    {"outcome",            "TEXT NOT NULL",       &A::outcome,           C::Outcome,  1},
    {"records_sent",       "INTEGER",             &A::recordsSent,       C::Number,   1},
    {"resends",            "INTEGER",             &A::resends,           C::Number,   1},
    {"restarts",           "INTEGER",             &A::restarts,          C::Number,   1},
    {"trace_file",         "TEXT",                &A::traceFile,         C::Text,     1},
    {"usb_vendor",         "TEXT",                &A::usbVendor,         C::Text,     2},
    {"usb_product",        "TEXT",                &A::usbProduct,        C::Text,     2},
    {"usb_serial",         "TEXT",                &A::usbSerial,         C::Text,     2},
    {"driver",             "TEXT",                &A::driver,            C::Text,     2},
    {"by_id",              "TEXT",                &A::byId,              C::Text,     2},
    {"rtt_median_ms",      "INTEGER",             &A::rttMedianMs,       C::Number,   2},
    {"rtt_worst_ms",       "INTEGER",             &A::rttWorstMs,        C::Number,   2},
    {"resends_by_area",    "TEXT",                &A::resendsByArea,     C::Text,     2},
    {"restarts_by_area",   "TEXT",                &A::restartsByArea,    C::Text,     2},
    {"parity_at_end",      "TEXT",                &A::parityAtEnd,       C::Text,     2},
    {"reason",             "TEXT",                &A::reason,            C::Text,     2},
    {"pid",                "INTEGER",             &A::pid,               C::Number,   2},
    {"boot_id",            "TEXT",                &A::bootId,            C::Text,     2},
    {"signature",          "TEXT",                &A::signature,         C::Text,     3},
    {"signature_key_id",   "TEXT",                &A::signatureKeyId,    C::Text,     3},
    {"uuid",               "TEXT",                &A::uuid,              C::Text,     4},
    {"fleet_state",        "TEXT",                &A::fleetState,        C::Internal, 4, false},
    {"fleet_received",     "TEXT",                &A::fleetReceived,     C::Internal, 4, false},
    {"operator",           "TEXT",                &A::operatorName,      C::Text,     5},
    {"prev_hash",          "TEXT",                &A::prevHash,          C::Internal, 2, false},
    {"row_hash",           "TEXT",                &A::rowHash,           C::Internal, 2, false},
};
// clang-format on

struct Phrase {
    const char* token;
    const char* words;
};
constexpr Phrase kWords[] = {
    {kOutcomeAborted, "aborted by instrument"},
    {kOutcomePortLost, "port lost"},
};

}  // namespace

std::string OutcomeWords(std::string_view token) {
    for (const Phrase& p : kWords) {
        if (token == p.token) return p.words;
    }
    return std::string(token);
}

std::span<const Column> AttemptColumns() {
    return kColumns;
}

std::string ColumnText(const Attempt& a, const Column& c) {
    const std::string name = c.name;
    // The end and its duration are unknown while the attempt runs.
    if (name == "duration_ms" && a.ended.empty()) return "";
    if (const auto* text = std::get_if<std::string Attempt::*>(&c.member)) return a.*(*text);
    return std::to_string(a.*std::get<int64_t Attempt::*>(c.member));
}

std::string RowHash(const std::string& prevHash, const Attempt& a) {
    std::string content = prevHash + "\n";
    for (const Column& c : AttemptColumns()) {
        if (!c.chained) continue;
        const std::string v = ColumnText(a, c);
        // A column added after the chain began counts once it holds something: the rows
        // written before it keep their hashes.
        if (c.since > 2 && v.empty()) continue;
        content += std::string(c.name) + ":" + std::to_string(v.size()) + ":" + v + "\n";
    }
    return Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

}  // namespace zx917
