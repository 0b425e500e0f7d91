// sync, history --fleet and history --verify --fleet: the local record delivered to the
// organisation's, and the organisation's read back and checked.
#include <iostream>

#include "download/commands.h"
#include "download/run_contract.h"
#include "fleet/fleet_store.h"
#include "fleet/fleet_sync.h"
#include "fleet/fleet_url.h"
#include "history/history_report.h"

namespace zx917 {

namespace {

// Every message carries the sync prefix, and the status is always kExitUsage.
int usage(const std::string& why) {
    std::cerr << "zx917-download sync: " << why << " (see --help)\n";
    return kExitUsage;
}

// Resolves the fleet URL from the option; a note from the resolution is only a warning, and the
// URL, possibly empty, is still returned.
std::string fleetUrl(const std::string& option) {
    std::string note;
    const std::string url = FleetUrlAtStartUp(option, note);
    if (!note.empty()) std::cerr << "zx917-download: warning: " << note << "\n";
    return url;
}

}  // namespace

int RunSyncCommand(const std::vector<std::string>& args) {
    std::string option, path = DefaultHistoryPath();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Both options need a following value; one given last, or any other word, ends the command
        // as a usage error.
        if (args[i] == "--fleet-url" && i + 1 < args.size()) {
            option = args[++i];
        } else if (args[i] == "--history" && i + 1 < args.size()) {
            path = args[++i];
        } else {
            return usage(args[i] + ": no such option");
        }
    }
    const std::string url = fleetUrl(option);
    if (url.empty()) return usage("no fleet record: give --fleet-url URL, ZX917_FLEET or url = in /etc/zx917/fleet.conf");
    const FleetCounts c = SyncToFleet(path, url, SenderOfThisMachine());
    std::cout << c.delivered << " delivered, " << c.already << " already there, " << c.conflicts << " in conflict, "
              << c.waiting << " still waiting\n";
    if (!c.problem.empty()) std::cerr << "zx917-download sync: " << c.problem << "\n";
    // A problem beginning "fleet record" means the fleet side failed and gets kExitFleet; any
    // other problem leaves the status to the waiting count.
    if (c.problem.starts_with("fleet record")) return kExitFleet;
    // Conflicts do not change the status: 3 delivered, 1 in conflict and 0 waiting exits 0, while
    // any attempt still waiting exits 1.
    return c.waiting == 0 ? kExitSuccess : kExitFailed;
}

int RunFleetHistory(const HistoryFilter& filter, const std::string& option, const std::string& localPath, bool verify,
                    bool json, bool csv) {
    const std::string url = fleetUrl(option);
    if (url.empty()) {
        std::cerr << "zx917-download history: no fleet record: give --fleet-url URL, ZX917_FLEET or url = in "
                  << kFleetConfFile << "\n";
        return kExitUsage;
    }
    FleetStore fleet;
    std::string why;
    std::vector<std::string> records;
    HistoryFilter all = filter;
    // Verification reads with an empty filter (no limit, instrument or date), so every machine's
    // chain is checked from its first row.
    if (verify) all = HistoryFilter{std::nullopt, "", ""};
    // read runs only after open succeeds; either failure leaves why set and attempts empty.
    const auto attempts = fleet.open(url, why) ? fleet.read(all, records, why) : std::nullopt;
    if (!attempts) {
        std::cerr << "zx917-download history: " << why << "\n";
        return kExitFleet;
    }
    if (verify) {
        auto problems = CheckFleetChains(*attempts, records);
        // What only this machine knows: its rows the fleet holds otherwise.
        std::string error;
        // The local record is read unfiltered; if it cannot be read, the list is empty and only
        // the fleet's own problems are reported.
        for (const Attempt& a : ServiceRecord::Read(localPath, {std::nullopt, "", ""}, error).value_or(std::vector<Attempt>{})) {
            if (a.fleetState == "conflict")
                problems.push_back("attempt " + std::to_string(a.id) + " of " + localPath + " (" + a.uuid +
                                   "): the fleet holds another copy of it (a conflict)");
        }
        for (const std::string& p : problems) std::cout << p << "\n";
        if (problems.empty()) std::cout << "The fleet record " << ShownUrl(url) << " is whole: " << attempts->size() << " attempts.\n";
        return problems.empty() ? kExitSuccess : kExitFailed;
    }
    // JSON takes precedence over CSV, and the table is the default.
    std::cout << (json ? HistoryJson(*attempts) : csv ? HistoryCsv(*attempts) : HistoryTable(*attempts, true));
    return kExitSuccess;
}

}  // namespace zx917
