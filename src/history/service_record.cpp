#include "history/service_record.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "crypto/random_id.h"

namespace zx917 {

namespace {

// The device and inode of the file at a path; nothing when there is none.
std::optional<std::pair<uint64_t, uint64_t>> FileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>(st.st_dev, st.st_ino);
}

// How long the last try of an attempt that could not be written waits for another writer.
constexpr int kRetryWaitMs = 250;

// Schema 1 as the first version of the program made it; later versions add columns.
constexpr const char* kSchema1 =
    "CREATE TABLE attempts ("
    " id INTEGER PRIMARY KEY,"
    " started TEXT NOT NULL, ended TEXT, duration_ms INTEGER,"
    " front_end TEXT NOT NULL, program_version TEXT NOT NULL, user TEXT, host TEXT,"
    " port TEXT, line_settings TEXT, identity TEXT,"
    " revision_before TEXT, revision_announced TEXT, revision_confirmed TEXT,"
    " file_name TEXT, file_path TEXT, file_size INTEGER, file_sha256 TEXT,"
    " outcome TEXT NOT NULL, records_sent INTEGER, resends INTEGER, restarts INTEGER,"
    " trace_file TEXT);"
    "CREATE INDEX attempts_started ON attempts(started);";

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }

    // Every text as a bound parameter, byte for byte.
    void bind(int i, const std::string& text) {
        sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, int64_t value) { sqlite3_bind_int64(s_, i, value); }
    void bindNull(int i) { sqlite3_bind_null(s_, i); }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, column)))
                 : std::string();
    }
    int64_t integer(int column) const { return sqlite3_column_int64(s_, column); }
    bool step() { return sqlite3_step(s_) == SQLITE_ROW; }
    bool done() { return sqlite3_step(s_) == SQLITE_DONE; }

private:
    sqlite3_stmt* s_ = nullptr;
};

std::string reason(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

int64_t pragma(sqlite3* db, const char* name) {
    Statement s(db, std::string("PRAGMA ") + name);
    return s && s.step() ? s.integer(0) : -1;
}

// The columns a file of this schema holds, in the table's order.
std::vector<const Column*> columnsOf(int schema) {
    std::vector<const Column*> out;
    for (const Column& c : AttemptColumns()) {
        if (c.since <= schema) out.push_back(&c);
    }
    return out;
}

std::string names(const std::vector<const Column*>& cs) {
    std::string out;
    for (const Column* c : cs) out += (out.empty() ? "" : ", ") + std::string(c->name);
    return out;
}

bool isId(const Column* c) {
    return std::string(c->name) == "id";
}

// Binds the attempt's columns (all but the id) to the parameters from 1, in order.
int bindAttempt(Statement& s, const Attempt& a, const std::vector<const Column*>& cs) {
    int i = 1;
    for (const Column* c : cs) {
        if (isId(c)) continue;
        const std::string name = c->name;
        if ((name == "ended" || name == "duration_ms") && a.ended.empty()) {
            s.bindNull(i++);
        } else if (const auto* text = std::get_if<std::string Attempt::*>(&c->member)) {
            s.bind(i++, a.*(*text));
        } else {
            s.bind(i++, a.*std::get<int64_t Attempt::*>(c->member));
        }
    }
    return i;
}

Attempt attemptOf(const Statement& s, const std::vector<const Column*>& cs) {
    Attempt a;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const int column = static_cast<int>(i);
        if (const auto* text = std::get_if<std::string Attempt::*>(&cs[i]->member)) {
            a.*(*text) = s.text(column);
        } else {
            a.*std::get<int64_t Attempt::*>(cs[i]->member) = s.integer(column);
        }
    }
    // A file of schema 1 says its outcomes in words.
    for (const char* token : kOutcomes) {
        if (a.outcome == OutcomeWords(token)) a.outcome = token;
    }
    return a;
}

std::string hostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string bootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Written by a process that still runs here: a live attempt, not an interrupted one.
bool live(const Attempt& a) {
    if (!a.ended.empty() || a.outcome != kOutcomeInterrupted || a.pid <= 0) return false;
    if (a.host != hostName() || a.bootId.empty() || a.bootId != bootId()) return false;
    return ::kill(static_cast<pid_t>(a.pid), 0) == 0 || errno == EPERM;
}

// Whose the file is: ours (of some schema), new, or another program's.
std::string foreignness(sqlite3* db) {
    const int64_t app = pragma(db, "application_id");
    const int64_t version = pragma(db, "user_version");
    if (app < 0 || version < 0) return "cannot be read (" + reason(db) + ")";
    if (app != 0 && app != kHistoryApplicationId) return "belongs to another program";
    Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    std::vector<std::string> tables;
    while (s && s.step()) tables.push_back(s.text(0));
    std::sort(tables.begin(), tables.end());
    const bool ours = tables.empty() ? version == 0
                                     : tables == std::vector<std::string>{"attempts"} ||
                                           tables == std::vector<std::string>{"attempts", "chain_head"};
    if (!ours) return "is not a service record of this program";
    return {};
}

// Why the record cannot be opened, in the words that say what to fix.
std::string unopenable(const std::string& folder, const std::string& sqliteWhy) {
    std::error_code ec;
    std::filesystem::path up = folder;
    while (!up.empty() && !std::filesystem::exists(up, ec)) up = up.parent_path();
    if (!up.empty() && !std::filesystem::is_directory(up, ec)) {
        return up.string() + " is a file, so the folder " + folder + " cannot be made.";
    }
    if (up.string() != folder) return "the folder " + folder + " cannot be made in " + up.string() + ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder + " is read-only for this user (" + std::strerror(errno) + ").";
    }
    return "SQLite says: " + sqliteWhy + ".";
}

// Walks the hash chain of an open record of this schema from its first row.
ChainCheck walkChain(sqlite3* db, int64_t version) {
    ChainCheck check;
    const auto cs = columnsOf(static_cast<int>(std::min<int64_t>(version, kHistorySchemaVersion)));
    Statement s(db, "SELECT " + names(cs) + " FROM attempts ORDER BY id");
    if (!s) {
        check.why = "cannot be read (" + reason(db) + ")";
        return check;
    }
    std::string prev(kChainStart);
    check.whole = true;
    while (s.step()) {
        const Attempt a = attemptOf(s, cs);
        ++check.rows;
        if (a.prevHash != prev || a.rowHash != RowHash(prev, a)) {
            check.whole = false;
            check.firstBroken = a.id;
            check.why = a.prevHash != prev ? "its previous-row hash does not match the row before it"
                                           : "its content does not match its hash";
            return check;
        }
        prev = a.rowHash;
    }
    Statement head(db, "SELECT attempts, head FROM chain_head WHERE one = 1");
    if (head && head.step() && (head.integer(0) != check.rows || head.text(1) != prev)) {
        check.whole = false;
        check.truncated = true;
        check.why = "its head names " + std::to_string(head.integer(0)) + " attempts, the last with hash " +
                    head.text(1).substr(0, 16) + "…, but " + std::to_string(check.rows) +
                    " rows are there: the newest rows were deleted or replaced";
    }
    return check;
}

}  // namespace

std::string DefaultHistoryPath() {
    if (const char* p = std::getenv("ZX917_HISTORY"); p != nullptr && *p) return p;
    std::string data;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x == '/') {
        data = x;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        data = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return data + "/zx917/history.sqlite";
}

uint32_t FileSystemType(const std::string& path) {
    struct statfs st {};
    return ::statfs(path.c_str(), &st) == 0 ? static_cast<uint32_t>(st.f_type) : 0;
}

bool NetworkFileSystem(uint32_t type) {
    constexpr uint32_t kNfs = 0x6969, kSmb = 0x517B, kSmb2 = 0xFE534D42, kCifs = 0xFF534D42,
                       kFuse = 0x65735546;
    return type == kNfs || type == kSmb || type == kSmb2 || type == kCifs || type == kFuse;
}

ServiceRecord::ServiceRecord(std::string path, Warn warn, Options options)
    : path_(std::move(path)), warn_(std::move(warn)), options_(std::move(options)) {
    if (!options_.fileSystemType) options_.fileSystemType = FileSystemType;
}

// Another writer is waited for until the operation's deadline, however many statements the
// operation takes: one wait of at most busyTimeoutMs for a start or an update.
int ServiceRecord::Busy(void* self, int) {
    auto* r = static_cast<ServiceRecord*>(self);
    if (std::chrono::steady_clock::now() >= r->deadline_) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
}

void ServiceRecord::startWaiting(int ms) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

ServiceRecord::~ServiceRecord() {
    sqlite3_close_v2(db_);
}

void ServiceRecord::fail(const std::string& what) {
    if (problem_.empty()) {  // said once an attempt
        problem_ = "service record " + path_ + ": " + what;
        if (warn_) warn_(problem_ + "; this download is not recorded");
    }
    // The next write opens the file afresh; a statement still open lets the handle go with it.
    if (db_ != nullptr) {
        exec(db_, "ROLLBACK");
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool ServiceRecord::open() {
    if (db_ != nullptr) {
        if (FileId(path_) == fileId_) return true;
        if (options_.note) {
            options_.note("service record " + path_ +
                          " was moved, replaced or deleted since it was opened: opened afresh");
        }
        // The log's rows go into the file the handle has, wherever it is now (SQLite does not
        // checkpoint a moved file on close): a record moved aside keeps them, and no log of
        // ours is left beside whatever file now has the name.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (path_.empty()) {
        fail("no place for it (neither ZX917_HISTORY, XDG_DATA_HOME nor HOME is set)");
        return false;
    }
    std::error_code ec;
    const auto folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string why = reason(db_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        fail("cannot be opened: " + unopenable(folder.string(), why) +
             " Give the record another place with --history FILE or ZX917_HISTORY.");
        return false;
    }
    sqlite3_busy_handler(db_, Busy, this);
    if (const std::string foreign = foreignness(db_); !foreign.empty()) {
        fail(foreign + "; it is never written. Give the record another place with --history FILE or ZX917_HISTORY.");
        return false;
    }
    const int64_t version = pragma(db_, "user_version");
    if (version > kHistorySchemaVersion) {
        fail("was written by a newer version of the program; it is read, never written");
        return false;
    }
    // A network file system holds no write-ahead log: a rollback journal there.
    const bool network = NetworkFileSystem(options_.fileSystemType(folder.empty() ? "." : folder.string()));
    {
        Statement s(db_, network ? "PRAGMA journal_mode = DELETE" : "PRAGMA journal_mode = WAL");
        const std::string mode = s && s.step() ? s.text(0) : std::string();
        if (network && options_.note) {
            options_.note("service record " + path_ +
                          " is on a network file system: written with a rollback journal (journal "
                          "mode " + mode + "); share it with the exports of zx917-download history");
        } else if (!network && mode != "wal" && options_.note) {
            options_.note("service record " + path_ + ": journal mode " + mode + ", not wal");
        }
    }
    if (version < kHistorySchemaVersion) {
        // The first writer makes the schema; the others wait for it and find it made.
        if (!exec(db_, "BEGIN IMMEDIATE")) {
            fail("cannot be set up (" + reason(db_) + ")");
            return false;
        }
        const int64_t now = pragma(db_, "user_version");
        bool ok = now >= 0;
        if (ok && now < 1) ok = exec(db_, kSchema1);
        if (ok && now < 2) {
            // Schema 2: the adapter, the line's facts, the writer, the hash chain; outcomes as
            // tokens, kept so by triggers.
            for (const Column* c : columnsOf(2)) {
                if (c->since == 2)
                    ok = ok && exec(db_, "ALTER TABLE attempts ADD COLUMN " + std::string(c->name) +
                                             " " + c->sqlType);
            }
            for (const char* token : kOutcomes) {
                Statement s(db_, "UPDATE attempts SET outcome = ?1 WHERE outcome = ?2");
                s.bind(1, std::string(token));
                s.bind(2, OutcomeWords(token));
                ok = ok && s && s.done();
            }
            std::string tokens;
            for (const char* token : kOutcomes)
                tokens += (tokens.empty() ? "'" : ", '") + std::string(token) + "'";
            for (const char* when : {"INSERT", "UPDATE OF outcome"}) {
                ok = ok && exec(db_, std::string("CREATE TRIGGER attempts_outcome_") +
                                         (when[0] == 'I' ? "insert" : "update") + " BEFORE " +
                                         when + " ON attempts WHEN NEW.outcome NOT IN (" + tokens +
                                         ") BEGIN SELECT RAISE(ABORT, 'outcome is not a token'); END");
            }
        }
        // Schema 3 on: the columns each version brought (3: the file's signature and its key; 4:
        // the attempt's UUID and the fleet's outbox; 5: the operator). Rows before them keep
        // their hashes: an empty column added later does not count in a row's hash.
        for (int v = static_cast<int>(std::max<int64_t>(now + 1, 3)); ok && v <= kHistorySchemaVersion; ++v) {
            for (const Column* c : columnsOf(v)) {
                if (c->since == v)
                    ok = ok && exec(db_, "ALTER TABLE attempts ADD COLUMN " + std::string(c->name) + " " + c->sqlType);
            }
        }
        // The rows get their UUIDs when the chain holds (or is yet to be made); an altered record
        // keeps its rows as they are, without one: they stay out of the fleet.
        if (ok && now < 4 && (now < 2 || walkChain(db_, kHistorySchemaVersion).whole)) {
            std::vector<int64_t> ids;
            for (Statement s(db_, "SELECT id FROM attempts"); s && s.step();) ids.push_back(s.integer(0));
            Statement set(db_, "UPDATE attempts SET uuid = ?1 WHERE id = ?2");
            for (const int64_t id : ids) {
                sqlite3_reset(set.get());
                set.bind(1, NewUuid());
                set.bind(2, id);
                ok = ok && set && set.done();
            }
            if (now >= 2) ok = ok && rechainFrom(0);
        }
        // Rows from before the chain are chained now, from the first, with every column there.
        if (ok && now < 2) ok = rechainFrom(0);
        ok = ok && exec(db_, "PRAGMA application_id = " + std::to_string(kHistoryApplicationId)) &&
             exec(db_, "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion)) &&
             exec(db_, "COMMIT");
        if (!ok) {
            fail("cannot be set up (" + reason(db_) + ")");
            return false;
        }
    }
    fileId_ = FileId(path_);
    return true;
}

// Recomputes the chain from the row with this id on: each row's previous hash and its own.
bool ServiceRecord::rechainFrom(int64_t id) {
    std::string prev(kChainStart);
    {
        Statement s(db_, "SELECT row_hash FROM attempts WHERE id < ?1 ORDER BY id DESC LIMIT 1");
        if (!s) return false;
        s.bind(1, id);
        if (s.step()) prev = s.text(0);
    }
    const auto cs = columnsOf(kHistorySchemaVersion);
    std::vector<Attempt> rows;
    {
        Statement s(db_, "SELECT " + names(cs) + " FROM attempts WHERE id >= ?1 ORDER BY id");
        if (!s) return false;
        s.bind(1, id);
        while (s.step()) rows.push_back(attemptOf(s, cs));
    }
    Statement set(db_, "UPDATE attempts SET prev_hash = ?1, row_hash = ?2 WHERE id = ?3");
    if (!set) return false;
    for (Attempt& a : rows) {
        const std::string own = RowHash(prev, a);
        if (a.prevHash != prev || a.rowHash != own) {
            sqlite3_reset(set.get());
            set.bind(1, prev);
            set.bind(2, own);
            set.bind(3, a.id);
            if (!set.done()) return false;
        }
        prev = own;
    }
    // The chain's length and last hash, kept beside it: deleting the newest rows leaves them.
    if (!exec(db_, "CREATE TABLE IF NOT EXISTS chain_head (one INTEGER PRIMARY KEY CHECK (one = 1),"
                   " attempts INTEGER NOT NULL, head TEXT NOT NULL)"))
        return false;
    Statement head(db_, "INSERT OR REPLACE INTO chain_head VALUES (1, (SELECT count(*) FROM attempts), ?1)");
    if (!head) return false;
    head.bind(1, prev);
    return head.done();
}

int64_t ServiceRecord::start(const Attempt& attempt) {
    problem_.clear();  // a new attempt: a problem is said again
    startWaiting(options_.busyTimeoutMs);
    return insert(attempt);
}

int64_t ServiceRecord::retry(const Attempt& attempt) {
    // At the end of the attempt, with its result about to be shown: one short try.
    startWaiting(std::min(options_.busyTimeoutMs, kRetryWaitMs));
    const int64_t id = insert(attempt);
    if (id != 0) problem_.clear();
    return id;
}

int64_t ServiceRecord::insert(const Attempt& attempt) {
    if (!open()) return 0;
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        fail("cannot be written (" + reason(db_) + ")");
        return 0;
    }
    const auto cs = columnsOf(kHistorySchemaVersion);
    std::vector<const Column*> written;
    for (const Column* c : cs) {
        if (!isId(c)) written.push_back(c);
    }
    std::string marks;
    for (std::size_t i = 1; i <= written.size(); ++i)
        marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
    Statement s(db_, "INSERT INTO attempts (" + names(written) + ") VALUES (" + marks + ")");
    if (!s) {
        fail("cannot be written (" + reason(db_) + ")");
        return 0;
    }
    Attempt row = attempt;
    if (row.uuid.empty()) row.uuid = NewUuid();
    bindAttempt(s, row, cs);
    if (!s.done()) {
        fail("cannot be written (" + reason(db_) + ")");
        return 0;
    }
    const int64_t id = sqlite3_last_insert_rowid(db_);
    if (!rechainFrom(id) || !exec(db_, "COMMIT")) {
        fail("cannot be written (" + reason(db_) + ")");
        return 0;
    }
    return id;
}

bool ServiceRecord::update(const Attempt& attempt) {
    startWaiting(options_.busyTimeoutMs);
    if (attempt.id == 0 || !open()) return false;
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        fail("cannot be written (" + reason(db_) + ")");
        return false;
    }
    std::vector<const Column*> cs;
    for (const Column* c : columnsOf(kHistorySchemaVersion)) {
        // The UUID is the row's for good, made when it was first written.
        if (c->chained && std::string(c->name) != "uuid") cs.push_back(c);
    }
    std::string sql = "UPDATE attempts SET ";
    int i = 1;
    for (const Column* c : cs) {
        if (isId(c)) continue;
        sql += (i > 1 ? ", " : "") + std::string(c->name) + " = ?" + std::to_string(i);
        ++i;
    }
    // A row changed after its delivery goes again: the fleet then holds another hash, a conflict.
    sql += ", fleet_state = NULL WHERE id = ?" + std::to_string(i);
    Statement s(db_, sql);
    if (!s) {
        fail("cannot be written (" + reason(db_) + ")");
        return false;
    }
    const int idParameter = bindAttempt(s, attempt, cs);
    s.bind(idParameter, attempt.id);
    if (!s.done()) {
        fail("cannot be written (" + reason(db_) + ")");
        return false;
    }
    if (sqlite3_changes(db_) != 1) {
        fail("row " + std::to_string(attempt.id) + " is not there any more");
        return false;
    }
    if (!rechainFrom(attempt.id) || !exec(db_, "COMMIT")) {
        fail("cannot be written (" + reason(db_) + ")");
        return false;
    }
    return true;
}

std::optional<std::vector<Attempt>> ServiceRecord::Read(const std::string& path,
                                                        const HistoryFilter& filter,
                                                        std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::vector<Attempt>{};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = path + " cannot be opened: " + reason(db);
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 15000);
    std::optional<std::vector<Attempt>> out;
    const int64_t version = pragma(db, "user_version");
    if (const std::string foreign = foreignness(db); !foreign.empty()) {
        error = path + " is not a service record: it " + foreign;
    } else if (version == 0) {
        out.emplace();  // made, but no attempt written yet
    } else {
        const auto cs = columnsOf(static_cast<int>(std::min<int64_t>(version, kHistorySchemaVersion)));
        std::string sql = "SELECT " + names(cs) +
                          " FROM attempts WHERE instr(lower(identity), lower(?1)) > 0 AND "
                          "started >= ?2 ORDER BY started DESC, id DESC";
        if (filter.limit) sql += " LIMIT " + std::to_string(*filter.limit);
        Statement s(db, sql);
        if (!s) {
            error = path + " cannot be read: " + reason(db);
        } else {
            s.bind(1, filter.instrument);
            s.bind(2, filter.since);
            out.emplace();
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                out->push_back(attemptOf(s, cs));
                out->back().running = live(out->back());
            }
            if (rc != SQLITE_DONE) {
                error = path + " cannot be read: " + reason(db);
                out.reset();
            }
        }
    }
    sqlite3_close_v2(db);
    return out;
}

std::optional<std::vector<Attempt>> ServiceRecord::Outbox(const std::string& path, std::string& error) {
    auto all = Read(path, HistoryFilter{std::nullopt, "", ""}, error);
    if (!all) return std::nullopt;
    std::vector<Attempt> out;
    for (auto a = all->rbegin(); a != all->rend(); ++a) {
        if (!a->uuid.empty() && a->fleetState.empty() && !a->running) out.push_back(*a);
    }
    return out;
}

bool ServiceRecord::setDelivery(const std::vector<Delivery>& deliveries) {
    startWaiting(options_.busyTimeoutMs);
    if (!open()) return false;
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        fail("cannot be written (" + reason(db_) + ")");
        return false;
    }
    Statement s(db_, "UPDATE attempts SET fleet_state = ?1, fleet_received = ?2 WHERE uuid = ?3");
    bool ok = static_cast<bool>(s);
    for (const Delivery& d : deliveries) {
        sqlite3_reset(s.get());
        s.bind(1, d.state);
        s.bind(2, d.received);
        s.bind(3, d.uuid);
        ok = ok && s.done();
    }
    if (!ok || !exec(db_, "COMMIT")) {
        fail("cannot be written (" + reason(db_) + ")");
        exec(db_, "ROLLBACK");
        return false;
    }
    return true;
}

ChainCheck ServiceRecord::Verify(const std::string& path) {
    ChainCheck check;
    sqlite3* db = nullptr;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) ||
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        check.why = path + " cannot be opened";
        sqlite3_close_v2(db);
        return check;
    }
    sqlite3_busy_timeout(db, 15000);
    const int64_t version = pragma(db, "user_version");
    if (const std::string foreign = foreignness(db); !foreign.empty()) {
        check.why = path + " is not a service record: it " + foreign;
    } else if (version < 2) {
        check.why = path + " has no hash chain yet (schema " + std::to_string(version) +
                    "): it gets one when the program next writes to it";
    } else {
        check = walkChain(db, version);
        if (check.truncated) check.why = path + ": " + check.why;
    }
    sqlite3_close_v2(db);
    return check;
}

}  // namespace zx917
