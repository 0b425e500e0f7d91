// The service record without a window: the hash of the file, rows written and read back byte
// for byte, the problems that must never change a download, and each attempt's outcome and
// counts as the engine saw them in simulated time.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "history/download_recorder.h"
#include "history/history_report.h"
#include "history/sha256.h"
#include "support/firmware_rig.h"

namespace zx917 {
namespace {

TEST(History_Sha256, KnownDigests) {
    auto of = [](const std::string& s) {
        return Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(of(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    gen::TempDir d;
    const std::string file = d.write("F.HEX", std::string(70000, 'q'));  // blocks and a tail
    EXPECT_EQ(Sha256OfFile(file), of(std::string(70000, 'q')));
    EXPECT_FALSE(Sha256OfFile(d.path() + "/missing"));
    EXPECT_FALSE(Sha256OfFile(d.path()));
}

// Texts that SQL, CSV and JSON each take apart: kept byte for byte.
Attempt awkward() {
    Attempt a;
    a.started = "2026-12-06T10:00:00Z";
    a.frontEnd = "command line";
    a.programVersion = "2.1.0.0";
    a.identity = "Quorvex,\"ZX917\";SN'); DROP TABLE attempts; --\xe9";
    a.fileName = "NEW,\"x\";\xc3\xa9.HEX";
    a.filePath = "/tmp/a b/" + a.fileName;
    a.fileSha256 = std::string(64, 'a');
    return a;
}

TEST(History_Record, RowsComeBackAsWritten) {
    gen::TempDir d;
    const std::string path = d.path() + "/sub/history.sqlite";
    std::vector<std::string> warnings;
    {
        ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
        Attempt a = awkward();
        a.id = record.start(a);
        ASSERT_GT(a.id, 0);
        a.ended = "2026-12-06T10:01:10Z";
        a.durationMs = 70000;
        a.outcome = kOutcomeSuccess;
        a.recordsSent = 7400;
        record.update(a);
        Attempt b = a;
        b.started = "2026-12-07T08:00:00Z";
        b.identity = "Quorvex,ZX917,SN0000000002";
        b.ended.clear();
        b.outcome = kOutcomeInterrupted;
        b.id = record.start(b);
        ASSERT_GT(b.id, a.id);
    }
    EXPECT_TRUE(warnings.empty());
    std::string error;
    HistoryFilter everything;
    everything.limit.reset();
    const auto all = ServiceRecord::Read(path, everything, error);
    ASSERT_TRUE(all) << error;
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].identity, "Quorvex,ZX917,SN0000000002");  // newest first
    const Attempt& first = (*all)[1];
    EXPECT_EQ(first.identity, awkward().identity);
    EXPECT_EQ(first.fileName, awkward().fileName);
    EXPECT_EQ(first.outcome, "success");
    EXPECT_EQ(first.durationMs, 70000);
    EXPECT_EQ(first.recordsSent, 7400);
    EXPECT_EQ((*all)[0].ended, "");

    struct Case {
        const char* name;
        HistoryFilter filter;
        std::size_t rows;
    };
    const Case cases[] = {
        {"limit", {1, "", ""}, 1},
        {"instrument", {20, "DROP TABLE", ""}, 1},
        {"instrument, no such", {20, "SN9", ""}, 0},
        {"since a date", {20, "", "2026-12-07"}, 1},
        {"since before both", {20, "", "2026-01-01"}, 2},
    };
    for (const Case& c : cases) {
        const auto rows = ServiceRecord::Read(path, c.filter, error);
        ASSERT_TRUE(rows) << c.name;
        EXPECT_EQ(rows->size(), c.rows) << c.name;
    }
    // The report formats quote what needs it; the identity is single-byte text.
    const std::string csv = HistoryCsv(*all);
    EXPECT_NE(csv.find("\"Quorvex,\"\"ZX917\"\";SN'); DROP TABLE attempts; --\xc3\xa9\""),
              std::string::npos);
    EXPECT_NE(csv.find("\r\n"), std::string::npos);
    const std::string json = HistoryJson(*all);
    EXPECT_NE(json.find(R"("file_name": "NEW,\"x\";)"
                        "\xc3\xa9"
                        R"(.HEX")"),
              std::string::npos);
    EXPECT_NE(json.find(R"("ended": null)"), std::string::npos);
    EXPECT_NE(HistoryTable(*all).find(awkward().fileName), std::string::npos);
}

// A record that cannot be opened or written is said once an attempt, nothing is written, and
// the next attempt tries again. A file that is not ours, or of a newer schema, is never written.
TEST(History_Record, ProblemsSaidOncePerAttemptAndNothingWritten) {
    struct Case {
        const char* name;
        std::function<std::string(const gen::TempDir&)> make;  // the path of the record
        const char* said;
    };
    auto sqlite = [](const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return path;
    };
    const std::string ours = "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) + ";";
    const Case cases[] = {
        {"a folder that cannot be made",
         [](const gen::TempDir& d) {
             d.write("plain", std::string("x"));
             return d.path() + "/plain/history.sqlite";
         },
         "cannot be opened"},
        {"a file of garbage",
         [](const gen::TempDir& d) { return d.write("h.sqlite", std::string(4096, '\x5a')); },
         "cannot be read"},
        {"a newer version's file",
         [&](const gen::TempDir& d) {
             return sqlite(d.path() + "/h.sqlite",
                           "CREATE TABLE attempts (id INTEGER PRIMARY KEY, started TEXT);" +
                               ours + " PRAGMA user_version = 3;");
         },
         "newer version"},
        {"another program's file",
         [&](const gen::TempDir& d) {
             return sqlite(d.path() + "/h.sqlite",
                           "CREATE TABLE notes (t TEXT); PRAGMA application_id = 1234;");
         },
         "belongs to another program"},
        {"a file with tables that are not ours",
         [&](const gen::TempDir& d) {
             return sqlite(d.path() + "/h.sqlite", "CREATE TABLE contacts (name TEXT);");
         },
         "is not a service record of this program"},
        {"no place at all", [](const gen::TempDir&) { return std::string(); }, "no place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir d;
        const std::string path = c.make(d);
        std::vector<std::string> warnings;
        ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
        Attempt a = awkward();
        a.id = record.start(a);
        EXPECT_EQ(a.id, 0);
        a.outcome = kOutcomeSuccess;
        record.update(a);
        EXPECT_EQ(record.retry(a), 0);
        ASSERT_EQ(warnings.size(), 1u);  // once in the first attempt
        EXPECT_NE(warnings[0].find(c.said), std::string::npos) << warnings[0];
        record.start(a);
        EXPECT_EQ(warnings.size(), 2u);  // the next attempt tries again, and says so again
        if (!path.empty() && std::filesystem::is_regular_file(path)) {
            // Nothing of ours went into a file that is not ours.
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'attempts%'",
                               -1, &st, nullptr);
            const int ours = st != nullptr && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
            sqlite3_finalize(st);
            sqlite3_close(db);
            EXPECT_LE(ours, std::string(c.name) == "a newer version's file" ? 1 : 0);
        }
    }
    // Reading: a garbage file is an error to say, another program's too; a newer file is read;
    // none is no rows.
    gen::TempDir d;
    std::string error;
    EXPECT_FALSE(ServiceRecord::Read(d.write("g", std::string(4096, 'Z')), {}, error));
    EXPECT_NE(error.find("not a service record"), std::string::npos) << error;
    EXPECT_FALSE(ServiceRecord::Read(
        sqlite(d.path() + "/f.sqlite", "CREATE TABLE notes (t TEXT); PRAGMA application_id = 7;"),
        {}, error));
    EXPECT_NE(error.find("belongs to another program"), std::string::npos) << error;
    const auto newer = ServiceRecord::Read(
        sqlite(d.path() + "/n.sqlite",
               "CREATE TABLE attempts (id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT,"
               " duration_ms INTEGER, front_end TEXT, program_version TEXT, user TEXT, host TEXT,"
               " port TEXT, line_settings TEXT, identity TEXT, revision_before TEXT,"
               " revision_announced TEXT, revision_confirmed TEXT, file_name TEXT, file_path TEXT,"
               " file_size INTEGER, file_sha256 TEXT, outcome TEXT, records_sent INTEGER,"
               " resends INTEGER, restarts INTEGER, trace_file TEXT, usb_vendor TEXT,"
               " usb_product TEXT, usb_serial TEXT, driver TEXT, by_id TEXT, rtt_median_ms INTEGER,"
               " rtt_worst_ms INTEGER, resends_by_area TEXT, restarts_by_area TEXT,"
               " parity_at_end TEXT, reason TEXT, pid INTEGER, boot_id TEXT, prev_hash TEXT,"
               " row_hash TEXT, a_later_column TEXT);"
               "INSERT INTO attempts (started, outcome, identity) VALUES ('2027-01-01', 'success',"
               " 'Quorvex,ZX917');" +
                   ours + " PRAGMA user_version = 3;"),
        {}, error);
    ASSERT_TRUE(newer) << error;
    ASSERT_EQ(newer->size(), 1u);
    EXPECT_EQ(newer->front().identity, "Quorvex,ZX917");
    const auto none = ServiceRecord::Read(d.path() + "/none.sqlite", {}, error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The record file moved, deleted or replaced while the program keeps it open (a sync, a backup
// restored, an engineer tidying up): the attempt under way says its row is gone instead of
// writing on into a file nobody will read, and the next attempt goes into the file at the path.
TEST(History_Record, FileReplacedUnderTheOpenRecordIsNeverWrittenBlind) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& aside)> act;
        const char* said;
        bool nextRecorded;
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p, const std::string&) { std::filesystem::remove(p); },
         "is not there any more", true},
        {"moved aside",
         [](const std::string& p, const std::string& aside) { std::filesystem::rename(p, aside); },
         "is not there any more", true},
        {"replaced by another program's file",
         [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes (t TEXT); PRAGMA application_id = 1234;", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         },
         "belongs to another program", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir d;
        const std::string path = d.path() + "/history.sqlite";
        const std::string aside = d.path() + "/aside.sqlite";
        std::vector<std::string> warnings;
        ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
        Attempt a = awkward();
        a.id = record.start(a);
        ASSERT_GT(a.id, 0);
        c.act(path, aside);
        a.outcome = kOutcomeSuccess;
        EXPECT_FALSE(record.update(a));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.said), std::string::npos) << warnings[0];
        Attempt b = awkward();
        b.identity = "Quorvex,ZX917,SN0000000002";
        b.id = record.start(b);
        EXPECT_EQ(b.id > 0, c.nextRecorded);
        std::string error;
        const auto rows = ServiceRecord::Read(path, {}, error);
        if (c.nextRecorded) {
            ASSERT_TRUE(rows) << error;
            ASSERT_EQ(rows->size(), 1u);
            EXPECT_EQ(rows->front().identity, b.identity);
        } else {
            EXPECT_FALSE(rows);  // still the other program's, and nothing of ours in it
        }
        if (std::filesystem::exists(aside)) {
            const auto moved = ServiceRecord::Read(aside, {}, error);
            ASSERT_TRUE(moved) << error;
            ASSERT_EQ(moved->size(), 1u);  // the first attempt, as it was when it moved
            EXPECT_NE(moved->front().outcome, kOutcomeSuccess);
        }
    }
}

// What a download leaves in the record, by the outcome of the run that ended it.
TEST(History_Recorder, OutcomeAndCountsOfEachEnd) {
    struct Case {
        const char* name;
        std::string fault;
        bool portVanishes;
        std::string outcome;
        bool confirmed;
        bool resent;
        int restarts;
        std::string resendsByArea, restartsByArea;
        std::string reason;  // the start of it
    };
    const Case cases[] = {
        {"confirmed", "", false, kOutcomeSuccess, true, false, 0, "P2=0 P3=0 P4=0 P1=0",
         "P2=0 P3=0 P4=0 P1=0", ""},
        {"a resend", "silent:DL:3:1", false, kOutcomeSuccess, true, true, 0, "P2=1 P3=0 P4=0 P1=0",
         "P2=0 P3=0 P4=0 P1=0", ""},
        {"a restart granted", "restart:P3:3:1", false, kOutcomeSuccess, true, false, 1,
         "P2=0 P3=0 P4=0 P1=0", "P2=0 P3=1 P4=0 P1=0", ""},
        {"the instrument aborts", "abort:DL:4", false, kOutcomeAborted, false, false, 0,
         "P2=0 P3=0 P4=0 P1=0", "P2=0 P3=0 P4=0 P1=0", "abort requested"},
        {"silent at CLOSE", "silent:CLOSE", false, kOutcomeFailed, false, true, 0,
         "P2=0 P3=0 P4=0 P1=0", "P2=0 P3=0 P4=0 P1=0", "time-out, given up: CLOSE"},
        {"the port vanishes", "", true, kOutcomePortLost, false, false, 0, "P2=0 P3=0 P4=0 P1=0",
         "P2=0 P3=0 P4=0 P1=0", "serial port failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentOptions o;
        o.revision = "A.01.00";
        if (!c.fault.empty()) {
            Fault f;
            ASSERT_TRUE(ParseFault(c.fault, f));
            o.faults = {f};
        }
        gen::TempDir records;
        test::FirmwareRig r(o, true, records.path() + "/h.sqlite");
        r.world.port.setDevice("/dev/ttyUSB0");
        const gen::Bytes file = test::DownloadFile("A.02.00", 6);
        ASSERT_TRUE(r.session.identify());
        r.choose(file);
        ASSERT_TRUE(r.session.prepare());
        if (c.portVanishes) r.world.port.vanish(50);
        const bool confirmed = r.session.execute();
        EXPECT_EQ(confirmed, c.confirmed);
        EXPECT_TRUE(r.warnings.empty());
        std::string error;
        const auto rows = ServiceRecord::Read(records.path() + "/h.sqlite", {}, error);
        ASSERT_TRUE(rows && rows->size() == 1) << error;
        const Attempt& a = rows->front();
        EXPECT_EQ(a.outcome, c.outcome);
        EXPECT_EQ(a.identity, "Quorvex,ZX917,SN0001234567,FW----------A.01.00");
        EXPECT_EQ(a.revisionBefore, "A.01.00");
        EXPECT_EQ(a.revisionAnnounced, "A.02.00");
        EXPECT_EQ(a.revisionConfirmed, c.confirmed ? "A.02.00" : "");
        EXPECT_EQ(a.port, "/dev/ttyUSB0");
        EXPECT_EQ(a.lineSettings, "9600,n,8,1 CR+LF");
        EXPECT_EQ(a.fileSha256, Sha256Hex(file));
        EXPECT_EQ(a.fileSize, static_cast<int64_t>(file.size()));
        EXPECT_FALSE(a.ended.empty());
        EXPECT_GT(a.recordsSent, 0);
        // Every data and end record once; a restart sends the area's records again.
        if (c.confirmed) {
            EXPECT_EQ(a.recordsSent > 4 * 6 + 4, c.restarts > 0);
            EXPECT_GE(a.recordsSent, 4 * 6 + 4);
        }
        EXPECT_EQ(a.resends > 0, c.resent);
        EXPECT_EQ(a.restarts, c.restarts);
        // Schema 2's facts: the line's, the writer's, the chain's.
        EXPECT_EQ(a.resendsByArea, c.resendsByArea);
        EXPECT_EQ(a.restartsByArea, c.restartsByArea);
        EXPECT_TRUE(a.reason.starts_with(c.reason)) << a.reason;
        EXPECT_EQ(a.parityAtEnd, "n");
        if (c.confirmed) {
            EXPECT_GT(a.rttMedianMs, 0);  // the instrument answers after 2 ms
        }
        EXPECT_GE(a.rttWorstMs, a.rttMedianMs);
        EXPECT_EQ(a.pid, ::getpid());
        EXPECT_FALSE(a.bootId.empty());
        EXPECT_TRUE(a.usbVendor.empty());  // no adapter behind the simulated port
        EXPECT_TRUE(ServiceRecord::Verify(records.path() + "/h.sqlite").whole);
    }
}

// Runs one SQL statement on a record as a person with the sqlite3 shell would.
bool sqlExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int64_t sqlInteger(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const int64_t v = st != nullptr && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// A record of schema 1, as the first version of the program wrote it, is migrated in place by
// the next write: every row kept, outcomes as tokens, a hash chain over all, our mark on it.
TEST(History_Schema, OneToTwoInPlaceKeepsEveryRow) {
    gen::TempDir d;
    const std::string path = d.path() + "/history.sqlite";
    std::filesystem::copy_file(ZX917_TEST_DATA "/history-schema1.sqlite", path);
    std::string error;
    HistoryFilter all;
    all.limit.reset();
    const auto before = ServiceRecord::Read(path, all, error);
    ASSERT_TRUE(before) << error;
    ASSERT_EQ(before->size(), 6u);
    EXPECT_EQ(ServiceRecord::Verify(path).whole, false);  // no chain yet

    std::vector<std::string> warnings;
    ServiceRecord record(path, [&](const std::string& w) { warnings.push_back(w); });
    Attempt a = awkward();
    a.id = record.start(a);
    ASSERT_GT(a.id, 0) << (warnings.empty() ? "" : warnings[0]);
    EXPECT_EQ(sqlInteger(path, "PRAGMA user_version"), 2);
    EXPECT_EQ(sqlInteger(path, "PRAGMA application_id"), kHistoryApplicationId);

    const auto after = ServiceRecord::Read(path, all, error);
    ASSERT_TRUE(after) << error;
    ASSERT_EQ(after->size(), 7u);
    std::vector<std::string> outcomes;
    for (const Attempt& old : *before) {
        const auto now = std::find_if(after->begin(), after->end(),
                                      [&old](const Attempt& x) { return x.id == old.id; });
        ASSERT_NE(now, after->end()) << old.id;
        EXPECT_EQ(now->identity, old.identity);
        EXPECT_EQ(now->fileSha256, old.fileSha256);
        EXPECT_EQ(now->recordsSent, old.recordsSent);
        EXPECT_EQ(now->durationMs, old.durationMs);
        outcomes.push_back(now->outcome);
    }
    // Newest first: the schema-1 file's six attempts of every outcome.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"cancelled", "success", "failed", "port_lost",
                                                  "aborted_by_instrument", "success"}));
    const ChainCheck chain = ServiceRecord::Verify(path);
    EXPECT_TRUE(chain.whole) << chain.why;
    EXPECT_EQ(chain.rows, 7);
    // Outcomes stay tokens: a phrase is refused by the record itself.
    EXPECT_FALSE(sqlExec(path, "UPDATE attempts SET outcome = 'aborted by instrument' WHERE id = 1"));
    EXPECT_TRUE(warnings.empty());
}

// An edit made behind the program's back (one field of one row, with the sqlite3 shell) breaks
// the chain at that row; rows written and updated by the program keep it whole, also when an
// older row is brought up to date after newer ones started.
TEST(History_Chain, AnEditShowsAtItsRow) {
    gen::TempDir d;
    const std::string path = d.path() + "/history.sqlite";
    ServiceRecord record(path, {});
    std::vector<Attempt> rows(4, awkward());
    for (Attempt& a : rows) a.id = record.start(a);
    rows[1].outcome = kOutcomeSuccess;  // the second ends after the fourth began
    rows[1].ended = "2026-12-06T10:05:00Z";
    ASSERT_TRUE(record.update(rows[1]));
    rows[3].outcome = kOutcomeFailed;
    rows[3].ended = "2026-12-06T10:06:00Z";
    ASSERT_TRUE(record.update(rows[3]));
    ChainCheck chain = ServiceRecord::Verify(path);
    EXPECT_TRUE(chain.whole) << chain.why;
    EXPECT_EQ(chain.rows, 4);
    // update() checks that its row changed: a row gone is said.
    Attempt gone = rows[0];
    gone.id = 99;
    EXPECT_FALSE(record.update(gone));
    EXPECT_NE(record.problem().find("row 99 is not there"), std::string::npos) << record.problem();

    ASSERT_TRUE(sqlExec(path, "UPDATE attempts SET records_sent = 12 WHERE id = " +
                                  std::to_string(rows[2].id)));
    chain = ServiceRecord::Verify(path);
    EXPECT_FALSE(chain.whole);
    EXPECT_EQ(chain.firstBroken, rows[2].id);
}

// On a network file system the record is written with a rollback journal, and that is noted
// once; elsewhere the write-ahead log.
TEST(History_Journal, RollbackJournalOnANetworkFileSystem) {
    struct Case {
        const char* name;
        uint32_t type;
        const char* mode;
        bool noted;
    };
    const Case cases[] = {
        {"ext4", 0xEF53, "wal", false},
        {"NFS", 0x6969, "delete", true},
        {"SMB2", 0xFE534D42, "delete", true},
        {"CIFS", 0xFF534D42, "delete", true},
        {"FUSE (sshfs)", 0x65735546, "delete", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir d;
        const std::string path = d.path() + "/history.sqlite";
        std::vector<std::string> notes;
        {
            ServiceRecord record(path, {},
                                 {.busyTimeoutMs = 2000,
                                  .fileSystemType = [&c](const std::string&) { return c.type; },
                                  .note = [&](const std::string& n) { notes.push_back(n); }});
            Attempt a = awkward();
            EXPECT_GT(record.start(a), 0);
            EXPECT_GT(record.start(a), 0);
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), c.mode);
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(notes.size(), c.noted ? 1u : 0u);
        if (c.noted && !notes.empty()) {
            EXPECT_NE(notes[0].find("network file system"), std::string::npos) << notes[0];
        }
    }
}

// An attempt whose program still runs here reads as running; one whose program is gone (or
// ran on another boot) as interrupted.
TEST(History_Record, LiveAttemptsReadAsRunning) {
    struct Case {
        const char* name;
        int64_t pid;
        bool sameBoot;
        bool running;
    };
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string boot;
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
    const Case cases[] = {
        {"this process", ::getpid(), true, true},
        {"a process that is gone", 0x3FFFFFFF, true, false},
        {"this process's number on another boot", ::getpid(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir d;
        ServiceRecord record(d.path() + "/h.sqlite", {});
        Attempt a = awkward();
        a.host = host;
        a.pid = c.pid;
        a.bootId = c.sameBoot ? boot : "another-boot";
        ASSERT_GT(record.start(a), 0);
        std::string error;
        const auto rows = ServiceRecord::Read(d.path() + "/h.sqlite", {}, error);
        ASSERT_TRUE(rows && rows->size() == 1) << error;
        EXPECT_EQ(rows->front().running, c.running);
        EXPECT_NE(HistoryTable(*rows).find(c.running ? "running" : "interrupted"), std::string::npos);
    }
}

}  // namespace
}  // namespace zx917
