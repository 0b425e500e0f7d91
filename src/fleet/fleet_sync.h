// Delivery of a local service record to the organisation's, exactly once per attempt, and the
// check of every machine's chain there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/attempt.h"

namespace zx917 {

struct FleetCounts {
    int64_t delivered = 0;  // added to the fleet by this sync
    int64_t already = 0;    // the fleet held them already, with the same hash
    int64_t conflicts = 0;  // the fleet holds another hash: reported, never overwritten
    int64_t waiting = 0;    // still to go (the server failed, or the local record could not say)
    std::string problem;    // why not everything went; empty when it did
};

// Who delivers: the machine and the user, read once at start-up.
struct FleetSender {
    std::string host, user;
};
// This machine's name and the user ($USER), as a front end reads them when it starts.
FleetSender SenderOfThisMachine();

// Delivers the local record's outbox to the fleet at url, a batch at a time: each row is added
// unless the server holds it, then the server's hash is held against the row's own content.
// A server that fails midway leaves the rest waiting for the next sync.
FleetCounts SyncToFleet(const std::string& localPath, const std::string& url, const FleetSender& sender);

// The local record's delivery as a whole: delivered, in conflict, waiting (the counts of rows).
FleetCounts FleetTotals(const std::string& localPath);

// Each machine's chain in the fleet's attempts (all of them, any order; records[i] names the
// local record of attempts[i]): every row's own hash, and every link to the row before it. One
// line for each row missing or altered; none when all is whole.
std::vector<std::string> CheckFleetChains(const std::vector<Attempt>& attempts, const std::vector<std::string>& records);

}  // namespace zx917
