#include "fleet/fleet_sync.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "fleet/fleet_store.h"
#include "history/service_record.h"

namespace zx917 {

namespace {

constexpr std::size_t kBatch = 200;

}  // namespace

FleetCounts SyncToFleet(const std::string& localPath, const std::string& url, const FleetSender& sender) {
    FleetCounts counts;
    auto outbox = ServiceRecord::Outbox(localPath, counts.problem);
    if (!outbox) return counts;
    counts.waiting = static_cast<int64_t>(outbox->size());
    // Reached even with nothing to deliver: a wrong URL is said at once, not after weeks.
    FleetStore fleet;
    if (!fleet.open(url, counts.problem) || outbox->empty()) return counts;
    // The record is known by its first attempt's UUID: its chain in the fleet.
    std::string error;
    const auto all = ServiceRecord::Read(localPath, HistoryFilter{std::nullopt, "", ""}, error);
    if (!all) return counts.problem = error, counts;
    const auto first = std::find_if(all->rbegin(), all->rend(), [](const Attempt& a) { return !a.uuid.empty(); });
    const std::string recordUuid = first->uuid;  // the outbox holds one at least
    ServiceRecord local(localPath, [&counts](const std::string& w) { counts.problem = w; });
    for (std::size_t from = 0; from < outbox->size(); from += kBatch) {
        const std::vector<Attempt> batch(outbox->begin() + static_cast<std::ptrdiff_t>(from),
                                         outbox->begin() + static_cast<std::ptrdiff_t>(std::min(outbox->size(), from + kBatch)));
        const auto delivery = fleet.deliver(batch, recordUuid, sender.host, sender.user, counts.problem);
        if (!delivery) return counts;
        std::vector<ServiceRecord::Delivery> states;
        int64_t added = 0, already = 0, conflicts = 0;
        for (const Attempt& a : batch) {
            const auto held = delivery->held.find(a.uuid);
            if (held == delivery->held.end()) continue;  // taken and gone at once: the next sync sees
            // The row's own content decides, not its stored hash: a row changed here is a conflict.
            if (held->second.rowHash == RowHash(a.prevHash, a) && held->second.rowHash == a.rowHash) {
                states.push_back({a.uuid, "delivered", held->second.received});
                ++(delivery->inserted.count(a.uuid) ? added : already);
            } else {
                states.push_back({a.uuid, "conflict", held->second.received});
                ++conflicts;
            }
        }
        if (!local.setDelivery(states)) return counts;
        counts.delivered += added, counts.already += already, counts.conflicts += conflicts;
        counts.waiting -= added + already + conflicts;
    }
    return counts;
}

FleetSender SenderOfThisMachine() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const char* user = std::getenv("USER");
    return {host, user != nullptr ? user : ""};
}

FleetCounts FleetTotals(const std::string& localPath) {
    FleetCounts totals;
    const auto all = ServiceRecord::Read(localPath, HistoryFilter{std::nullopt, "", ""}, totals.problem);
    for (const Attempt& a : all.value_or(std::vector<Attempt>{})) {
        totals.delivered += a.fleetState == "delivered";
        totals.conflicts += a.fleetState == "conflict";
        totals.waiting += !a.uuid.empty() && a.fleetState.empty() && !a.running;
    }
    return totals;
}

std::vector<std::string> CheckFleetChains(const std::vector<Attempt>& attempts, const std::vector<std::string>& records) {
    std::map<std::string, std::vector<const Attempt*>> chains;
    for (std::size_t i = 0; i < attempts.size(); ++i) chains[records[i]].push_back(&attempts[i]);
    std::vector<std::string> problems;
    for (auto& [record, rows] : chains) {
        std::sort(rows.begin(), rows.end(), [](const Attempt* a, const Attempt* b) { return a->id < b->id; });
        std::string prev(kChainStart);
        for (const Attempt* a : rows) {
            const std::string where = "record " + record + " (host " + a->host + "), attempt " + std::to_string(a->id) + ": ";
            if (a->prevHash != prev) problems.push_back(where + "the attempt before it is missing on the server");
            if (a->rowHash != RowHash(a->prevHash, *a)) problems.push_back(where + "its content does not match its hash");
            prev = a->rowHash;
        }
    }
    return problems;
}

}  // namespace zx917
