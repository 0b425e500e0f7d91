// The service record without a window: rows written and read back byte for byte, the problems
// that must never change a download, the schema migration, the hash chain, and each attempt's
// outcome and counts as the engine saw them in simulated time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "history/history_report.h"
#include "crypto/digests.h"
#include "support/firmware_rig.h"

namespace zx917 {
namespace {

// Runs SQL on a record as a person with the sqlite3 shell would: the first statement's first
// value ("ok" without rows, "error" when refused), then the statements after it.
std::string sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    const char* rest = nullptr;
    std::string out = "error";
    if (sqlite3_prepare_v2(db, statements.c_str(), -1, &st, &rest) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (rc == SQLITE_DONE) out = "ok";
    }
    sqlite3_finalize(st);
    if (rest != nullptr) sqlite3_exec(db, rest, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return out;
}

std::vector<Attempt> rows(const std::string& path, HistoryFilter filter = {}) {
    std::string error;
    const auto read = ServiceRecord::Read(path, filter, error);
    EXPECT_TRUE(read) << error;
    return read.value_or(std::vector<Attempt>{});
}

// Texts that SQL, CSV and JSON each take apart: kept byte for byte.
Attempt awkward() {
    Attempt a;
    std::tie(a.started, a.frontEnd, a.identity, a.fileName) =
        std::make_tuple("2026-12-06T10:00:00Z", "command line", "Quorvex,\"ZX917\";SN'); DROP TABLE attempts; --\xe9", "NEW,\"x\";\xc3\xa9.HEX");
    std::tie(a.filePath, a.fileSha256) = std::make_tuple("/tmp/a b/" + a.fileName, std::string(64, 'a'));
    return a;
}

TEST(History_Record, RowsComeBackAsWrittenAndFiltered) {
    EXPECT_EQ(Sha256Hex(std::span(reinterpret_cast<const uint8_t*>("abc"), 3)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    gen::TempDir d;
    EXPECT_EQ(Sha256OfFile(d.write("F.HEX", std::string(70000, 'q'))),
              Sha256Hex(gen::Bytes(70000, 'q')));
    EXPECT_FALSE(Sha256OfFile(d.path()));
    const std::string path = d.path() + "/sub/history.sqlite";
    {
        ServiceRecord record(path, [](const std::string& w) { ADD_FAILURE() << w; });
        Attempt a = awkward();
        a.id = record.start(a);
        std::tie(a.ended, a.durationMs, a.outcome, a.recordsSent) = std::make_tuple("2026-12-06T10:01:10Z", 70000, kOutcomeSuccess, 7400);
        ASSERT_TRUE(record.update(a));
        Attempt b = a;
        std::tie(b.started, b.identity, b.ended) = std::make_tuple("2026-12-07T08:00:00Z", "Quorvex,ZX917,SN0000000002", "");
        EXPECT_GT(record.start(b), a.id);
    }
    const auto all = rows(path, {std::nullopt, "", ""});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].identity, "Quorvex,ZX917,SN0000000002");  // newest first
    EXPECT_EQ(std::tie(all[1].identity, all[1].fileName, all[1].outcome, all[1].durationMs, all[1].recordsSent),
              std::make_tuple(awkward().identity, awkward().fileName, "success", 70000, 7400));
    const std::pair<HistoryFilter, std::size_t> filters[] = {
        {{1, "", ""}, 1}, {{20, "DROP TABLE", ""}, 1}, {{20, "SN9", ""}, 0},
        {{20, "", "2026-12-07"}, 1}, {{20, "", "2026-01-01"}, 2}};
    for (const auto& [filter, count] : filters) EXPECT_EQ(rows(path, filter).size(), count);
    // The report formats quote what needs it; the identity is single-byte text.
    const std::string csv = HistoryCsv(all);
    EXPECT_NE(csv.find("\"Quorvex,\"\"ZX917\"\";SN'); DROP TABLE attempts; --\xc3\xa9\""), std::string::npos);
    EXPECT_TRUE(csv.ends_with("\r\n")) << csv;
    const std::string json = HistoryJson(all);
    EXPECT_NE(json.find(R"("file_name": "NEW,\"x\";)" "\xc3\xa9" R"(.HEX")"), std::string::npos);
    EXPECT_NE(json.find(R"("ended": null)"), std::string::npos);
}

// A record that cannot be opened or written is said once an attempt, nothing is written, and
// the next attempt tries again. A file that is not ours, or of a newer schema, is never written.
TEST(History_Record, ProblemsSaidOncePerAttemptAndNothingWritten) {
    const std::string ours = "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) + ";";
    const std::pair<std::string, const char*> cases[] = {  // SQL that makes the file, what is said
        {"", "plain is a file, so the folder"},
        {"garbage", "cannot be read"},
        {"CREATE TABLE attempts (id INTEGER PRIMARY KEY, started TEXT);" + ours + " PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 1) + ";", "newer version"},
        {"CREATE TABLE notes (t TEXT); PRAGMA application_id = 1234;", "belongs to another program"},
        {"CREATE TABLE contacts (name TEXT);", "is not a service record of this program"},
        {"none", "no place"},
    };
    for (const auto& [make, said] : cases) {
        SCOPED_TRACE(said);
        gen::TempDir d;
        std::string path = d.path() + "/h.sqlite";
        if (make.empty()) path = d.write("plain", std::string("x")) + "/history.sqlite";
        if (make == "garbage") d.write("h.sqlite", std::string(4096, '\x5a'));
        if (make == "none") path.clear();
        if (make.starts_with("CREATE")) sql(path, "SELECT 1;" + make);
        std::vector<std::string> warnings;
        ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
        Attempt a = awkward();
        EXPECT_EQ(a.id = record.start(a), 0);
        a.outcome = kOutcomeSuccess;
        record.update(a);
        EXPECT_EQ(record.retry(a), 0);
        ASSERT_EQ(warnings.size(), 1u);  // once in the first attempt
        EXPECT_NE(warnings[0].find(said), std::string::npos) << warnings[0];
        record.start(a);
        EXPECT_EQ(warnings.size(), 2u);  // the next attempt tries again, and says so again
        if (make.starts_with("CREATE")) {  // nothing of ours went into it
            EXPECT_EQ(sql(path, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'attempts%'"),
                      make.starts_with("CREATE TABLE attempts") ? "1" : "0");
        }
    }
    gen::TempDir d;
    std::string error;
    EXPECT_FALSE(ServiceRecord::Read(d.write("g", std::string(4096, 'Z')), {}, error));
    EXPECT_NE(error.find("not a service record"), std::string::npos) << error;
    EXPECT_TRUE(rows(d.path() + "/none.sqlite").empty());
}

// The record file moved, deleted or replaced while the program keeps it open: the attempt under
// way says its row is gone instead of writing on into a file nobody will read, and the next
// attempt goes into the file at the path (not into another program's file).
TEST(History_Record, FileReplacedUnderTheOpenRecordIsNeverWrittenBlind) {
    for (const auto& [how, said, nextRecorded] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"deleted", "is not there any more", true}, {"moved aside", "is not there any more", true}, {"replaced", "belongs to another program", false}}) {
        gen::TempDir d;
        const std::string path = d.path() + "/history.sqlite", aside = d.path() + "/aside.sqlite";
        std::vector<std::string> warnings;
        ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
        Attempt a = awkward(), b = awkward();
        ASSERT_GT(a.id = record.start(a), 0);
        how == "moved aside" ? std::filesystem::rename(path, aside) : (void)std::filesystem::remove(path);
        if (how == "replaced") sql(path, "SELECT 1; CREATE TABLE notes (t TEXT); PRAGMA application_id = 1234;");
        a.outcome = kOutcomeSuccess;
        EXPECT_FALSE(record.update(a)) << how;
        EXPECT_TRUE(warnings.size() == 1 && warnings[0].find(said) != std::string::npos) << how << ": " << warnings.size();
        b.identity = "SN2";
        EXPECT_EQ(record.start(b) > 0, nextRecorded) << how;
        EXPECT_TRUE(!nextRecorded || (rows(path).size() == 1 && rows(path).front().identity == "SN2")) << how;
        EXPECT_TRUE(how != "moved aside" || (rows(aside).size() == 1 && rows(aside).front().outcome != kOutcomeSuccess)) << how;
    }
}

// What a download leaves in the record, by the outcome of the run that ended it.
TEST(History_Recorder, OutcomeAndCountsOfEachEnd) {
    struct Case { std::string fault; bool portVanishes; std::string outcome; bool resent; int64_t restarts; std::string resendsByArea, restartsByArea, reason; };
    const std::string none = "P2=0 P3=0 P4=0 P1=0";
    const Case cases[] = {
        {"", false, kOutcomeSuccess, false, 0, none, none, ""},
        {"silent:DL:3:1", false, kOutcomeSuccess, true, 0, "P2=1 P3=0 P4=0 P1=0", none, ""},
        {"restart:P3:3:1", false, kOutcomeSuccess, false, 1, none, "P2=0 P3=1 P4=0 P1=0", ""},
        {"abort:DL:4", false, kOutcomeAborted, false, 0, none, none, "abort requested"},
        {"silent:CLOSE", false, kOutcomeFailed, true, 0, none, none, "time-out, given up: CLOSE"},
        {"", true, kOutcomePortLost, false, 0, none, none, "serial port failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome + " " + c.fault);
        InstrumentOptions o;
        o.revision = "A.01.00";
        if (!c.fault.empty()) {
            ASSERT_TRUE(ParseFault(c.fault, o.faults.emplace_back()));
        }
        gen::TempDir records;
        test::FirmwareRig r(o, true, records.path() + "/h.sqlite");
        r.world.port.setDevice("/dev/ttyUSB0");
        const gen::Bytes file = test::DownloadFile("A.02.00", 6);
        ASSERT_TRUE(r.session.identify());
        r.choose(file);
        ASSERT_TRUE(r.session.prepare(r.chosen));
        if (c.portVanishes) r.world.port.vanish(50);
        const bool confirmed = r.session.execute(r.chosen);
        EXPECT_EQ(confirmed, c.outcome == kOutcomeSuccess);
        EXPECT_TRUE(r.warnings.empty());
        const auto read = rows(records.path() + "/h.sqlite");
        ASSERT_EQ(read.size(), 1u);
        const Attempt& a = read.front();
        EXPECT_EQ(std::tie(a.outcome, a.identity, a.fileSha256), std::make_tuple(c.outcome, "Quorvex,ZX917,SN0001234567,FW----------A.01.00", Sha256Hex(file)));
        EXPECT_EQ(a.revisionBefore + " " + a.revisionAnnounced + " " + a.revisionConfirmed + " | " + a.port + " " + a.lineSettings + " " + a.parityAtEnd,
                  (confirmed ? "A.01.00 A.02.00 A.02.00" : "A.01.00 A.02.00 ") + std::string(" | /dev/ttyUSB0 9600,n,8,1 CR+LF n"));
        EXPECT_EQ(std::make_tuple(a.fileSize, a.ended.empty(), a.pid), std::make_tuple(static_cast<int64_t>(file.size()), false, int64_t{::getpid()}));
        // Every data and end record once; a restart sends the area's records again.
        EXPECT_TRUE(!confirmed || (a.recordsSent >= 4 * 6 + 4 && (a.recordsSent > 4 * 6 + 4) == (c.restarts > 0))) << a.recordsSent;
        EXPECT_EQ(std::tie(a.restarts, a.resendsByArea, a.restartsByArea), std::tie(c.restarts, c.resendsByArea, c.restartsByArea));
        EXPECT_EQ(a.resends > 0, c.resent);
        EXPECT_TRUE(a.reason.starts_with(c.reason)) << a.reason;
        // The instrument answers after 2 ms.
        EXPECT_TRUE((!confirmed || a.rttMedianMs > 0) && a.rttWorstMs >= a.rttMedianMs) << a.rttMedianMs << " " << a.rttWorstMs;
        EXPECT_TRUE(ServiceRecord::Verify(records.path() + "/h.sqlite").whole);
    }
}

// A record of schema 1, as the first version of the program wrote it, is migrated in place by
// the next write: every row kept, outcomes as tokens, a hash chain over all, our mark on it.
TEST(History_Schema, OlderSchemasMigrateInPlaceKeepingEveryRow) {
    gen::TempDir d;
    const std::string path = d.path() + "/history.sqlite";
    std::filesystem::copy_file(ZX917_TEST_DATA "/history-schema1.sqlite", path);
    const auto before = rows(path, {std::nullopt, "", ""});
    ASSERT_EQ(before.size(), 6u);
    EXPECT_FALSE(ServiceRecord::Verify(path).whole);  // no chain yet
    ServiceRecord record(path, [](const std::string& w) { ADD_FAILURE() << w; });
    Attempt a = awkward();
    ASSERT_GT(record.start(a), 0);
    EXPECT_EQ(sql(path, "PRAGMA user_version") + " " + sql(path, "PRAGMA application_id"), std::to_string(kHistorySchemaVersion) + " " + std::to_string(kHistoryApplicationId));
    const auto after = rows(path, {std::nullopt, "", ""});
    ASSERT_EQ(after.size(), 7u);
    std::vector<std::string> outcomes;
    for (const Attempt& old : before) {
        const auto now = std::find_if(after.begin(), after.end(), [&](const Attempt& x) { return x.id == old.id; });
        ASSERT_NE(now, after.end()) << old.id;
        EXPECT_EQ(std::tie(now->identity, now->fileSha256, now->recordsSent, now->durationMs),
                  std::tie(old.identity, old.fileSha256, old.recordsSent, old.durationMs));
        outcomes.push_back(now->outcome);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"cancelled", "success", "failed", "port_lost",
                                                  "aborted_by_instrument", "success"}));
    const ChainCheck chain = ServiceRecord::Verify(path);
    EXPECT_TRUE(chain.whole && chain.rows == 7) << chain.why;
    // Outcomes stay tokens: a phrase is refused by the record itself.
    EXPECT_EQ(sql(path, "UPDATE attempts SET outcome = 'aborted by instrument' WHERE id = 1"), "error");
    // Schema 2 as the version before wrote it: the signature's columns come, every hash holds.
    const std::string two = d.path() + "/schema2.sqlite";
    std::filesystem::copy_file(ZX917_TEST_DATA "/history-schema2.sqlite", two);
    Attempt signed_ = awkward();
    std::tie(signed_.signature, signed_.signatureKeyId) = std::make_tuple("valid", "3A1F0C9E7B2D4455");
    ASSERT_GT(ServiceRecord(two, [](const std::string& w) { ADD_FAILURE() << w; }).start(signed_), 0);
    EXPECT_EQ(sql(two, "PRAGMA user_version") + " " + rows(two, {std::nullopt, "", ""}).front().signatureKeyId, std::to_string(kHistorySchemaVersion) + " 3A1F0C9E7B2D4455");
    // Every row, old and new, has its own UUID: the chain held, so the old ones got theirs.
    EXPECT_EQ(sql(two, "SELECT count(DISTINCT uuid) FROM attempts WHERE length(uuid) = 36"), "4");
    EXPECT_TRUE(ServiceRecord::Verify(two).whole && ServiceRecord::Verify(two).rows == 4) << ServiceRecord::Verify(two).why;
}

// An edit made behind the program's back breaks the chain at its row; rows written and updated
// by the program keep it whole, also when an older row ends after newer ones started.
TEST(History_Chain, AnEditShowsAtItsRow) {
    gen::TempDir d;
    const std::string path = d.path() + "/history.sqlite";
    ServiceRecord record(path, {});
    std::vector<Attempt> four(4, awkward());
    for (Attempt& a : four) a.id = record.start(a);
    four[1].outcome = kOutcomeSuccess;
    ASSERT_TRUE(record.update(four[1]));
    four[3].outcome = kOutcomeFailed;
    ASSERT_TRUE(record.update(four[3]));
    ChainCheck chain = ServiceRecord::Verify(path);
    EXPECT_TRUE(chain.whole && chain.rows == 4) << chain.why;
    Attempt gone = four[0];
    gone.id = 99;
    EXPECT_FALSE(record.update(gone));
    EXPECT_NE(record.problem().find("row 99 is not there"), std::string::npos) << record.problem();
    // The newest row deleted: every row left matches, but the chain's head says one is gone.
    sql(path, "DELETE FROM attempts WHERE id = " + std::to_string(four[3].id));
    chain = ServiceRecord::Verify(path);
    EXPECT_TRUE(!chain.whole && chain.truncated && chain.why.find("names 4 attempts") != std::string::npos) << chain.why;
    sql(path, "UPDATE attempts SET records_sent = 12 WHERE id = " + std::to_string(four[2].id));
    chain = ServiceRecord::Verify(path);
    EXPECT_EQ(std::make_tuple(chain.whole, chain.firstBroken), std::make_tuple(false, four[2].id));
}

// Another program holds the record locked: the attempt waits only until its deadline, says
// why, and the download goes on without its row.
TEST(History_Record, LockedRecordWaitsOnlyUntilItsDeadline) {
    gen::TempDir d;
    const std::string path = d.path() + "/h.sqlite";
    Attempt a = awkward();
    ASSERT_GT(ServiceRecord(path, {}).start(a), 0);
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::string> warnings;
    ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); }, {.busyTimeoutMs = 300, .fileSystemType = {}, .note = {}});
    const auto from = std::chrono::steady_clock::now();
    EXPECT_EQ(record.start(a), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5));  // not the default 15 s
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("locked"), std::string::npos) << warnings[0];
    sqlite3_close(other);
}

}  // namespace
}  // namespace zx917
