/*
 * Keeps the fleet's shared copy of attempts in a PostgreSQL table, reached through libpq loaded at
 * run time. open connects, creates the schema when it is absent, and refuses a table whose version
 * or columns do not match. deliver inserts a batch of attempts in one parameterised statement and
 * then asks what the server holds for them. read returns every held attempt, newest first,
 * together with the record each one came from. Every failure goes through fail, which masks the
 * connection string and the password before the message reaches why.
 */
#include "fleet/fleet_store.h"


#include <algorithm>
#include <cctype>
#include <memory>

#include "fleet/fleet_url.h"
#include "fleet/pq_library.h"

namespace zx917 {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;  // freed by Pq().clear

// The local columns the fleet's table holds: all but the local id (it goes as local_id), the
// UUID (the key) and the outbox.
std::vector<const Column*> fleetColumns() {
    std::vector<const Column*> out;
    for (const Column& c : AttemptColumns()) {
        const std::string name = c.name;
        if (name != "id" && name != "uuid" && name != "fleet_state" && name != "fleet_received") out.push_back(&c);
    }
    return out;
}

// A column's name as SQL takes it: "user" is a word of the language.
std::string quoted(const Column* c) {
    return std::string("\"") + c->name + "\"";
}

bool isNumber(const Column* c) {
    // A column counts as numeric exactly when its member is an int64_t; every other column is
    // stored as bytea.
    return std::holds_alternative<int64_t Attempt::*>(c->member);
}

std::string chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string field(const PGresult* r, int row, int column) {
    // SQL NULL and an empty value both come back as an empty string.
    if (Pq().getisnull(r, row, column)) return {};
    return std::string(Pq().getvalue(r, row, column), static_cast<std::size_t>(Pq().getlength(r, row, column)));
}

// Formats the received time as UTC text with a T between date and time and a trailing Z, so the
// text does not depend on the session's time zone.
constexpr const char* kReceived = "to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";

}  // namespace

FleetStore::~FleetStore() {
    // conn_ is kept whatever status connectdbParams gave, so it is finished here even when open
    // gave up after connecting.
    if (conn_ != nullptr) Pq().finish(conn_);
}

bool FleetStore::fail(const std::string& what, std::string& why) {
    std::string said = chomp(what);
    // A server's or libpq's words may quote the connection string: never its password.
    for (std::size_t at; !url_.empty() && (at = said.find(url_)) != std::string::npos;) said.replace(at, url_.size(), ShownUrl(url_));
    // The password found by open is masked as well, in case a message quotes it outside the
    // connection string.
    for (std::size_t at; !secret_.empty() && (at = said.find(secret_)) != std::string::npos;) said.replace(at, secret_.size(), "***");
    why = "fleet record " + ShownUrl(url_) + ": " + said;
    return false;
}

bool FleetStore::open(const std::string& url, std::string& why) {
    url_ = url;
    std::string missing;
    if (LoadPq(missing) == nullptr) return fail(missing, why);
    char* error = nullptr;
    // The string is parsed only to learn its password, so that fail can mask it later.
    PQconninfoOption* options = Pq().conninfoParse(url.c_str(), &error);
    if (options == nullptr) {
        const std::string e = error != nullptr ? error : "out of memory";
        Pq().freemem(error);
        return fail("not a connection string (" + chomp(e) + ")", why);
    }
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (std::string(o->keyword) == "password" && o->val != nullptr) secret_ = o->val;
    }
    Pq().conninfoFree(options);
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {url.c_str(), "10", "zx917", nullptr};
    // With expand_dbname set to 1, the whole url is used as the connection string, and a 10-second
    // connect_timeout and the application_name are added to it.
    conn_ = Pq().connectdbParams(keys, values, 1);
    if (Pq().status(conn_) != CONNECTION_OK) return fail(std::string("cannot be reached: ") + Pq().errorMessage(conn_), why);
    Result there(Pq().exec(conn_, "SELECT to_regclass('zx917.meta') IS NOT NULL, to_regclass('zx917.attempts') IS NOT NULL"), Pq().clear);
    if (Pq().resultStatus(there.get()) != PGRES_TUPLES_OK) return fail(Pq().errorMessage(conn_), why);
    const bool meta = field(there.get(), 0, 0) == "t", attempts = field(there.get(), 0, 1) == "t";
    // An attempts table without meta belongs to something else and is never created over or
    // written.
    if (!meta && attempts) return fail("its table zx917.attempts is not this program's: it is never written", why);
    if (!meta) {
        // The first machine makes the schema; others that come at once wait for it and find it.
        std::string columns;
        // Numeric columns become bigint and all others bytea, which is the same rule the column
        // check below uses to accept the table.
        for (const Column* c : fleetColumns()) columns += ", " + quoted(c) + (isNumber(c) ? " bigint" : " bytea");
        // The creation runs as one transaction under a transaction-scoped advisory lock, so
        // machines starting together run it one after another. IF NOT EXISTS and ON CONFLICT DO
        // NOTHING let the later ones pass without changing anything.
        const std::string make =
            "BEGIN; SELECT pg_advisory_xact_lock(917917); CREATE SCHEMA IF NOT EXISTS zx917;"
            " CREATE TABLE IF NOT EXISTS zx917.meta (one integer PRIMARY KEY CHECK (one = 1), version integer NOT NULL);"
            " INSERT INTO zx917.meta VALUES (1, " + std::to_string(kFleetSchemaVersion) + ") ON CONFLICT (one) DO NOTHING;"
            " CREATE TABLE IF NOT EXISTS zx917.attempts (uuid uuid PRIMARY KEY, record_uuid uuid NOT NULL,"
            " local_id bigint NOT NULL" + columns + ", delivered_host bytea, delivered_user bytea,"
            " received timestamptz NOT NULL DEFAULT now());"
            " CREATE INDEX IF NOT EXISTS attempts_record ON zx917.attempts (record_uuid, local_id); COMMIT;";
        Result made(Pq().exec(conn_, make.c_str()), Pq().clear);
        if (Pq().resultStatus(made.get()) != PGRES_COMMAND_OK) {
            const std::string e = Pq().errorMessage(conn_);
            // A failure inside the explicit BEGIN can leave the session in the failed transaction;
            // the ROLLBACK ends it before returning.
            Result(Pq().exec(conn_, "ROLLBACK"), Pq().clear);
            return fail("has no schema zx917 yet, and it cannot be made here (" + chomp(e) + ")", why);
        }
    }
    Result version(Pq().exec(conn_, "SELECT version FROM zx917.meta WHERE one = 1"), Pq().clear);
    if (Pq().resultStatus(version.get()) != PGRES_TUPLES_OK || Pq().ntuples(version.get()) != 1)
        return fail("its table zx917.meta is not this program's", why);
    // A version above this program's is refused. An equal or older version is accepted as long as
    // the column check below passes.
    const int v = std::atoi(field(version.get(), 0, 0).c_str());
    if (v > kFleetSchemaVersion)
        return fail("it was made by a newer version of the program (schema " + std::to_string(v) + ", this one writes " +
                        std::to_string(kFleetSchemaVersion) + "): it is never written by this one", why);
    Result columns(Pq().exec(conn_, "SELECT column_name, data_type FROM information_schema.columns"
                                 " WHERE table_schema = 'zx917' AND table_name = 'attempts'"), Pq().clear);
    std::map<std::string, std::string> have;
    // have maps each column name to its data_type. A local column missing from the table reads as
    // empty and fails the comparison, while extra server columns are ignored.
    for (int r = 0; r < Pq().ntuples(columns.get()); ++r) have[field(columns.get(), r, 0)] = field(columns.get(), r, 1);
    for (const Column* c : fleetColumns()) {
        if (have[c->name] != (isNumber(c) ? "bigint" : "bytea"))
            return fail(std::string("its table zx917.attempts is not this program's (column ") + c->name + "): it is never written", why);
    }
    return true;
}

std::optional<FleetStore::Delivery> FleetStore::deliver(const std::vector<Attempt>& rows, const std::string& recordUuid,
                                                        const std::string& host, const std::string& user, std::string& why) {
    Delivery out;
    // An empty batch sends nothing and returns an empty Delivery.
    if (rows.empty()) return out;
    const auto cs = fleetColumns();
    std::string sql = "INSERT INTO zx917.attempts (uuid, record_uuid, local_id";
    for (const Column* c : cs) sql += ", " + quoted(c);
    sql += ", delivered_host, delivered_user) VALUES ";
    std::vector<std::string> store;
    std::vector<int> isNull, binary;
    // param appends one value and returns its placeholder ($1, $2, ... in order). Values marked
    // bytes go in binary format, so bytea columns take the raw bytes, while numbers and uuids go
    // as text for the server to convert.
    const auto param = [&](std::string value, bool bytes, bool null = false) {
        store.push_back(std::move(value)), binary.push_back(bytes ? 1 : 0), isNull.push_back(null ? 1 : 0);
        return "$" + std::to_string(store.size());
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Attempt& a = rows[r];
        // Each row uses 3 + the fleet columns + 2 placeholders; with 20 fleet columns, a batch of
        // 100 rows needs 2500 parameters.
        sql += (r ? ", (" : "(") + param(a.uuid, false) + "::uuid, " + param(recordUuid, false) + "::uuid, " +
               param(std::to_string(a.id), false) + "::bigint";
        for (const Column* c : cs) {
            const std::string v = ColumnText(a, *c);
            // An empty numeric value is sent as SQL NULL, while empty text goes as an empty bytea.
            sql += ", " + param(v, !isNumber(c), isNumber(c) && v.empty());
        }
        sql += ", " + param(host, true) + ", " + param(user, true) + ")";
    }
    // A uuid the table already holds is skipped rather than failing the whole batch. RETURNING
    // lists only the rows this call inserted, and these fill out.inserted.
    sql += " ON CONFLICT (uuid) DO NOTHING RETURNING uuid::text";
    std::vector<const char*> values(store.size());
    std::vector<int> lengths(store.size());
    for (std::size_t i = 0; i < store.size(); ++i) {
        values[i] = isNull[i] ? nullptr : store[i].data();
        lengths[i] = static_cast<int>(store[i].size());
    }
    Result inserted(Pq().execParams(conn_, sql.c_str(), static_cast<int>(store.size()), nullptr, values.data(), lengths.data(),
                                 binary.data(), 1), Pq().clear);
    if (Pq().resultStatus(inserted.get()) != PGRES_TUPLES_OK) {
        fail(std::string("did not take the rows: ") + Pq().errorMessage(conn_), why);
        return std::nullopt;
    }
    for (int r = 0; r < Pq().ntuples(inserted.get()); ++r) out.inserted.insert(field(inserted.get(), r, 0));
    std::string list = "{";
    // Builds the batch's uuids as one array literal such as {a,b}, passed as a single parameter.
    for (const Attempt& a : rows) list += (list.size() > 1 ? "," : "") + a.uuid;
    list += "}";
    const char* listValue = list.c_str();
    // Asks about every uuid in the batch, including those skipped as duplicates, so held gives the
    // server's row_hash and received time for each row it has.
    Result held(Pq().execParams(conn_, (std::string("SELECT uuid::text, row_hash, ") + kReceived +
                                     " FROM zx917.attempts WHERE uuid = ANY($1::uuid[])").c_str(),
                             1, nullptr, &listValue, nullptr, nullptr, 1), Pq().clear);
    if (Pq().resultStatus(held.get()) != PGRES_TUPLES_OK) {
        fail(std::string("did not say what it holds: ") + Pq().errorMessage(conn_), why);
        return std::nullopt;
    }
    for (int r = 0; r < Pq().ntuples(held.get()); ++r)
        out.held[field(held.get(), r, 0)] = {field(held.get(), r, 1), field(held.get(), r, 2)};
    return out;
}

std::optional<std::vector<Attempt>> FleetStore::read(const HistoryFilter& filter, std::vector<std::string>& records,
                                                     std::string& why) {
    const auto cs = fleetColumns();
    std::string sql = "SELECT record_uuid::text, local_id::text, uuid::text";
    for (const Column* c : cs) sql += ", " + quoted(c) + (isNumber(c) ? "::text" : "");
    // Orders newest first by started, with local_id breaking ties.
    sql += std::string(", ") + kReceived + " FROM zx917.attempts ORDER BY started DESC, local_id DESC";
    Result r(Pq().execParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1), Pq().clear);
    if (Pq().resultStatus(r.get()) != PGRES_TUPLES_OK) {
        fail(std::string("cannot be read: ") + Pq().errorMessage(conn_), why);
        return std::nullopt;
    }
    std::vector<Attempt> out;
    records.clear();
    // Fields come back as record_uuid, local_id, uuid, then the fleet columns in fleetColumns
    // order, then received; with 20 fleet columns, received is column 23.
    const int received = 3 + static_cast<int>(cs.size());
    for (int row = 0; row < Pq().ntuples(r.get()); ++row) {
        Attempt a;
        a.id = std::atoll(field(r.get(), row, 1).c_str());
        a.uuid = field(r.get(), row, 2);
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const std::string v = field(r.get(), row, 3 + static_cast<int>(i));
            // Text members take the field as it is; numeric members parse it, and an empty (NULL)
            // value becomes 0.
            if (const auto* text = std::get_if<std::string Attempt::*>(&cs[i]->member)) {
                a.*(*text) = v;
            } else {
                a.*std::get<int64_t Attempt::*>(cs[i]->member) = std::atoll(v.c_str());
            }
        }
        a.fleetState = "delivered";
        a.fleetReceived = field(r.get(), row, received);
        // The filters run on this machine after the whole table has been read. The instrument
        // filter is a case-insensitive substring match on identity, and since is compared with
        // started as text.
        if (!filter.instrument.empty() && lower(a.identity).find(lower(filter.instrument)) == std::string::npos) continue;
        if (!filter.since.empty() && a.started < filter.since) continue;
        // limit counts only rows that passed the filters and ends the loop once it is reached.
        // records stays parallel to out, holding one record uuid per attempt.
        if (filter.limit && static_cast<int>(out.size()) >= *filter.limit) break;
        records.push_back(field(r.get(), row, 0));
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace zx917
