// history: the service record of every download, newest first, as a table, CSV or JSON.
#include <filesystem>
#include <iostream>
#include <regex>

#include "download/commands.h"
#include "download/shift_summary.h"
#include "history/history_report.h"
#include "history/service_record.h"

namespace zx917 {

namespace {

// Returns 2, the value of kExitUsage.
int usage(const std::string& why) {
    std::cerr << "zx917-download history: " << why << " (see --help)\n";
    return 2;
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& args) {
    HistoryFilter filter;
    // Whichever of --verify, --json and --csv comes last decides the format.
    enum { Table, Csv, Json, Verify } format = Table;
    bool summary = false;
    std::string path = DefaultHistoryPath(), fleetUrl;
    bool fleet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last falls through to "bad option".
        const bool hasValue = i + 1 < args.size();
        if (a == "--limit" && hasValue) {
            const std::string n = args[++i];
            // Accepts 1 to 999999 without leading zeros, so "0" and "007" are refused and stoi
            // cannot overflow.
            if (!std::regex_match(n, std::regex("[1-9][0-9]{0,5}")))
                return usage("--limit " + n + ": a number of attempts from 1 (--all for every one)");
            filter.limit = std::stoi(n);
        } else if (a == "--all") {
            // Options apply in order: --all after --limit 5 clears the limit, and --limit 5 after
            // --all sets it again.
            filter.limit.reset();
        } else if (a == "--instrument" && hasValue) {
            filter.instrument = args[++i];
        } else if (a == "--since" && hasValue) {
            filter.since = args[++i];
            // Checks the shape only: a date, optionally followed by T and a time, so 2026-12-01
            // and 2026-12-01T08:00Z both pass.
            if (!std::regex_match(filter.since,
                                  std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}(T[0-9:]+Z?)?")))
                return usage("--since takes a date such as 2026-12-01");
        } else if (a == "--history" && hasValue) {
            path = args[++i];
        } else if (a == "--summary") {
            summary = true;
        } else if (a == "--fleet") {
            fleet = true;
        } else if (a == "--fleet-url" && hasValue) {
            // --fleet-url also switches to the fleet record.
            fleet = true, fleetUrl = args[++i];
        } else if (a == "--verify") {
            format = Verify;
        } else if (a == "--json") {
            format = Json;
        } else if (a == "--csv") {
            format = Csv;
        } else {
            return usage("bad option " + a);
        }
    }
    // Clears the limit after parsing, so even an explicit --limit does not cut a summary.
    if (summary) filter.limit.reset();  // a shift counts every attempt since its start
    // The fleet path takes over before any local file is touched; the local path still goes along
    // for the conflict check of --verify.
    if (fleet) return RunFleetHistory(filter, fleetUrl, path, format == Verify, format == Json, format == Csv);
    if (format == Verify) {
        // A record not yet created is not a failure: the command exits 0.
        if (!std::filesystem::exists(path)) {
            std::cout << "No service record at " << path << " yet: nothing to verify.\n";
            return 0;
        }
        const ChainCheck check = ServiceRecord::Verify(path);
        if (check.whole) {
            std::cout << "The service record " << path << " is whole: " << check.rows
                      << " attempts, every row's hash matches.\n";
            return 0;
        }
        // When firstBroken is 0 no row is named, and the reason is printed alone.
        if (check.firstBroken != 0) {
            std::cout << "Row " << check.firstBroken << " of " << path
                      << " does not match: " << check.why << ".\n";
        } else {
            std::cout << check.why << "\n";
        }
        return 1;
    }
    std::string error;
    auto attempts = ServiceRecord::Read(path, filter, error);
    if (!attempts) {
        std::cerr << "zx917-download history: " << error << std::endl;
        return 1;
    }
    // Rows from the first that fails the chain on are marked: they may say what nobody recorded.
    const ChainCheck chain = ServiceRecord::Verify(path);
    // Warnings go to stderr and only with the table, so CSV and JSON on stdout stay parseable.
    if (chain.truncated && format == Table) std::cerr << chain.why << ".\n";
    if (chain.firstBroken != 0) {
        // Marks every attempt whose id is at or after the first broken row: with firstBroken 12,
        // attempts 12 and 13 are marked and 11 is not.
        for (Attempt& a : *attempts) a.unverified = a.id >= chain.firstBroken;
        if (format == Table) {
            std::cerr << "Row " << chain.firstBroken << " and later may have been changed after they were "
                      << "written (zx917-download history --verify).\n";
        }
    }
    // --summary wins over the format, which only tells it whether to write JSON.
    if (summary) {
        std::cout << ShiftSummary(*attempts, filter.since, format == Json);
    } else if (format == Json) {
        std::cout << HistoryJson(*attempts);
    } else if (format == Csv) {
        std::cout << HistoryCsv(*attempts);
    } else if (attempts->empty()) {
        std::cout << "No download attempts recorded in " << path << ".\n";
    } else {
        std::cout << HistoryTable(*attempts);
    }
    return 0;
}

}  // namespace zx917
