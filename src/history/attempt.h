// One download attempt as the service record keeps it, and the one table of its columns from
// which the SQL (create, insert, update, select), the binding and reading, the hash chain and
// the reports (table, CSV, JSON) are all made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zx917 {

// The outcomes an attempt can have, as tokens (scripts match them; the table shows words).
inline constexpr const char* kOutcomeSuccess = "success";
inline constexpr const char* kOutcomeFailed = "failed";
inline constexpr const char* kOutcomeAborted = "aborted_by_instrument";
inline constexpr const char* kOutcomePortLost = "port_lost";
inline constexpr const char* kOutcomeCancelled = "cancelled";
inline constexpr const char* kOutcomeInterrupted = "interrupted";
inline constexpr std::array<const char*, 6> kOutcomes = {kOutcomeSuccess,   kOutcomeFailed,
                                                         kOutcomeAborted,   kOutcomePortLost,
                                                         kOutcomeCancelled, kOutcomeInterrupted};
// The words the table shows for a token ("aborted by instrument"); also the phrases of
// schema 1, which the migration turns into tokens.
std::string OutcomeWords(std::string_view token);

// One download attempt. Texts are kept byte for byte as they came: the identity as the
// instrument sent it (single-byte text), names and paths as the file system holds them.
struct Attempt {
    int64_t id = 0;
    std::string started;  // UTC, ISO 8601 ("2026-12-06T21:54:03Z")
    std::string ended;    // empty while the attempt runs or when it never ended
    int64_t durationMs = 0;
    std::string frontEnd;  // "wizard", "command line" or "station"
    std::string programVersion, user, host;
    std::string port;          // the device path
    std::string lineSettings;  // "9600,n,8,1", handshaking and terminator as the engineer set them
    std::string identity;      // the answer to "*IDN?", empty when none came
    std::string revisionBefore, revisionAnnounced, revisionConfirmed;
    std::string fileName, filePath;
    int64_t fileSize = 0;
    std::string fileSha256;
    std::string outcome = kOutcomeInterrupted;
    int64_t recordsSent = 0, resends = 0, restarts = 0;
    std::string traceFile;
    // Schema 2: the adapter, as the port diagnosis reads it (empty for a pseudo-terminal).
    std::string usbVendor, usbProduct, usbSerial, driver, byId;
    // The line's facts: round trip of a data record (its send to its acknowledgement), resends
    // and restarts per memory area ("P2=0 P3=1 P4=0 P1=0"), the parity the run ended at.
    int64_t rttMedianMs = 0, rttWorstMs = 0;
    std::string resendsByArea, restartsByArea, parityAtEnd;
    std::string reason;  // why a failed run ended, as the engine said it
    // Who writes the row: a reader tells a live attempt from one whose process is gone.
    int64_t pid = 0;
    std::string bootId;
    // Schema 3: the file's signature ("valid", "unsigned"; empty before schema 3) and its key.
    std::string signature, signatureKeyId;
    // Schema 4: the attempt's own random UUID, made when its row is first written: its key in the
    // fleet's record. Empty only for rows of an altered record from before schema 4.
    std::string uuid;
    // The fleet's outbox, outside the hash: "" (waiting), "delivered" or "conflict", and the
    // server's time of receipt.
    std::string fleetState, fleetReceived;
    // Schema 5: who ran it on a production line (the station's operator); empty elsewhere.
    std::string operatorName;
    // The hash chain: the previous row's hash and this row's own, over its content.
    std::string prevHash, rowHash;

    // True while the attempt is written by a process that is still running on this machine
    // (this boot): shown as "running", not as "interrupted".
    bool running = false;
    // True when the record's hash chain breaks at this row or before it: what it says may have
    // been changed after it was written.
    bool unverified = false;
};

// A column: its name, SQL type, the member it holds, how the reports show it, and the schema
// that brought it.
struct Column {
    enum Report { Text, Latin1, Number, Outcome, Internal };
    const char* name;
    const char* sqlType;
    std::variant<std::string Attempt::*, int64_t Attempt::*> member;
    Report report;
    int since;  // schema version
    bool chained = true;  // part of the content the row's hash covers
};

// Every column in order, id first.
std::span<const Column> AttemptColumns();

// The text of a column's value ("" for an empty text; numbers in decimal), as the hash chain
// and the reports take it.
std::string ColumnText(const Attempt& a, const Column& c);

// The SHA-256 of a row's content after the previous row's hash: a length-prefixed field list.
std::string RowHash(const std::string& prevHash, const Attempt& a);
inline constexpr std::string_view kChainStart =
    "0000000000000000000000000000000000000000000000000000000000000000";

}  // namespace zx917
