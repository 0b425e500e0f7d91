// The service record: every download attempt as a row of a local SQLite file, written when the
// attempt starts (as "interrupted") and brought up to date when it ends, so that a crash or a
// power cut leaves evidence. Each row carries a hash chain (the previous row's hash and its own)
// so that an edit shows. A record that cannot be written never changes a download: the problem
// is said once per attempt, and the next attempt tries again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/attempt.h"

struct sqlite3;

namespace zx917 {

inline constexpr int kHistorySchemaVersion = 5;
// PRAGMA application_id of our files: "Z917".
inline constexpr int32_t kHistoryApplicationId = 0x5A393137;

struct HistoryFilter {
    std::optional<int> limit = 20;  // newest first; nothing: all
    std::string instrument;         // a part of the identity, any case; empty: any
    std::string since;              // attempts started on or after this UTC date or time
};

// $ZX917_HISTORY, else $XDG_DATA_HOME/zx917/history.sqlite, else
// ~/.local/share/zx917/history.sqlite.
std::string DefaultHistoryPath();

// The kind of file system a path lies on (statfs's f_type); 0 when unknown.
uint32_t FileSystemType(const std::string& path);
// NFS, SMB/CIFS and FUSE mounts: SQLite's write-ahead log does not work across machines there.
bool NetworkFileSystem(uint32_t type);

// The walk of the hash chain.
struct ChainCheck {
    bool whole = false;
    int64_t rows = 0;
    int64_t firstBroken = 0;  // the id of the first row that does not match
    bool truncated = false;   // every row matches, but the newest are gone
    std::string why;
};

class ServiceRecord {
public:
    using Warn = std::function<void(const std::string&)>;

    struct Options {
        // How long a write waits for another writer. The wizard writes on its window's thread
        // and waits no more than about 2 s; the command line can wait longer.
        int busyTimeoutMs = 15000;
        // The file system's type of the record's folder; the real one when empty.
        std::function<uint32_t(const std::string&)> fileSystemType;
        // What is worth a line in a trace but is no problem (a rollback journal chosen).
        Warn note;
    };

    // Nothing is opened before the first attempt starts.
    ServiceRecord(std::string path, Warn warn, Options options);
    ServiceRecord(std::string path, Warn warn) : ServiceRecord(std::move(path), std::move(warn), Options{}) {}
    ~ServiceRecord();
    ServiceRecord(const ServiceRecord&) = delete;
    ServiceRecord& operator=(const ServiceRecord&) = delete;

    // Writes a new attempt; its id, or 0 when it could not be written. Each call is a new
    // attempt: a problem is said again.
    int64_t start(const Attempt& attempt);
    // The same attempt written whole after its start could not be: a problem already said is
    // not said again, and it is gone when the row is written.
    int64_t retry(const Attempt& attempt);
    // Brings an attempt's row up to date; false (and said) unless exactly its row changed.
    bool update(const Attempt& attempt);
    // This attempt's problem, when one was met since its start.
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return path_; }

    // The attempts the filter lets through, newest first; nothing, with the reason in error,
    // when the file cannot be read. A file that is not there holds no attempts.
    static std::optional<std::vector<Attempt>> Read(const std::string& path,
                                                    const HistoryFilter& filter,
                                                    std::string& error);
    // Walks the hash chain from the first row.
    static ChainCheck Verify(const std::string& path);

    // The fleet's outbox: every attempt with a UUID not yet delivered nor in conflict, that has
    // ended or whose process is gone, oldest first. Nothing, with why, when the file cannot be
    // read; a file that is not there holds none.
    static std::optional<std::vector<Attempt>> Outbox(const std::string& path, std::string& error);
    // What the fleet made of these rows: "delivered" (with the server's time of receipt) or
    // "conflict". Outside the hash chain. False (and said) when it could not be written.
    struct Delivery {
        std::string uuid, state, received;
    };
    bool setDelivery(const std::vector<Delivery>& deliveries);

private:
    bool open();
    int64_t insert(const Attempt& attempt);
    static int Busy(void* self, int count);
    void startWaiting(int ms);
    void fail(const std::string& what);
    bool rechainFrom(int64_t id);

    std::string path_;
    Warn warn_;
    Options options_;
    sqlite3* db_ = nullptr;
    // The file the handle was opened on (device, inode): a record moved, replaced or deleted
    // since is opened afresh, never written on where nobody will read it.
    std::optional<std::pair<uint64_t, uint64_t>> fileId_;
    std::string problem_;  // this attempt's
    std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace zx917
