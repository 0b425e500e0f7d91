// The organisation's record in PostgreSQL (schema zx917): every machine's attempts in one table
// keyed by the attempt's UUID, with the text columns as bytes, exactly as the local record holds
// them, so that the row hashes stay whole. Rows are only ever added, never changed.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "history/attempt.h"
#include "history/service_record.h"

struct pg_conn;

namespace zx917 {

inline constexpr int kFleetSchemaVersion = 1;

class FleetStore {
public:
    FleetStore() = default;
    ~FleetStore();
    FleetStore(const FleetStore&) = delete;
    FleetStore& operator=(const FleetStore&) = delete;

    // Connects, and makes the schema when the database has none (a role that may only insert
    // and read needs it made before). False, with why (the URL shown without its password),
    // when the server cannot be reached or refuses the login, its schema is newer than this
    // program's, or a table there is not ours.
    bool open(const std::string& url, std::string& why);

    // What the server holds of an attempt: its row hash and when it came.
    struct Held {
        std::string rowHash, received;
    };
    struct Delivery {
        std::set<std::string> inserted;     // the UUIDs this call added
        std::map<std::string, Held> held;   // every row of the call the server holds now
    };
    // Adds each row the server does not hold yet (one it holds is never changed), and reads back
    // what it holds of every one. Nothing, with why, when the server failed meanwhile.
    std::optional<Delivery> deliver(const std::vector<Attempt>& rows, const std::string& recordUuid,
                                    const std::string& host, const std::string& user, std::string& why);

    // The organisation's attempts the filter lets through, newest first, each with the UUID of
    // the local record it came from (the first of that record's attempts) in `records`.
    std::optional<std::vector<Attempt>> read(const HistoryFilter& filter, std::vector<std::string>& records,
                                             std::string& why);

private:
    bool fail(const std::string& what, std::string& why);

    pg_conn* conn_ = nullptr;
    std::string url_, secret_;
};

}  // namespace zx917
