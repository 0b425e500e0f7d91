/*
 * Runs fleet syncs one at a time on a worker thread and hands their counts back on the front end's
 * thread. deliver starts a sync unless one is already in flight, in which case an ended attempt is
 * remembered in pending_. settle takes the result, sets the back-off pause, and starts the
 * remembered sync if there is one.
 */
#include "fleet/fleet_courier.h"

#include <algorithm>
#include <utility>

namespace zx917 {

void FleetCourier::deliver(bool attemptEnded) {
    if (busy_) {
        pending_ = pending_ || attemptEnded;
        return;
    }
    // Timer and start-up calls respect the back-off. said_ is reset only when an attempt ends, so
    // that attempt's first failure is reported exactly once.
    if (!attemptEnded && std::chrono::steady_clock::now() < notBefore_) return;
    if (attemptEnded) said_ = false;
    if (worker_.joinable()) worker_.join();
    busy_ = true;
    unsettled_ = true;
    // The worker holds only a weak reference: if back is posted after the courier is gone, alive
    // has expired and back does nothing.
    worker_ = std::thread([this, alive = std::weak_ptr<int>(alive_)] {
        const FleetCounts counts = SyncToFleet(p_.localPath, p_.url, p_.sender);
        auto back = [this, alive, counts] {
            if (alive.lock()) settle(counts);
        };
        busy_ = false;
        if (p_.post) {
            p_.post(back);
        } else {
            back();
        }
    });
}

void FleetCourier::wait() {
    if (worker_.joinable()) worker_.join();
}

void FleetCourier::settle(const FleetCounts& counts) {
    unsettled_ = false;
    const bool failed = !counts.problem.empty();
    if (failed) {
        notBefore_ = std::chrono::steady_clock::now() + pause_;
        // The pause doubles with each failure up to a cap: 1, 2, 4 ... 32, then 60 minutes. A
        // success resets it to one minute.
        pause_ = std::min(pause_ * 2, std::chrono::minutes(60));
    } else {
        pause_ = std::chrono::minutes(1);
    }
    const bool say = failed && !said_;
    said_ = said_ || failed;
    if (p_.done) p_.done(counts, say);
    if (std::exchange(pending_, false)) deliver(true);
}

}  // namespace zx917
