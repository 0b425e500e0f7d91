// Delivery to the organisation's record in the background: a sync on a thread of its own when
// an attempt ends, at start-up and on a front end's timer, so that no window waits for the
// server and no download's result depends on it. After a failure the timer's tries wait a
// growing pause (1, 2, 4 ... 60 minutes); the failure is said once per attempt.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fleet/fleet_sync.h"

namespace zx917 {

struct CourierParts {
    std::string localPath, url;
    FleetSender sender;
    // Runs a callback on the front end's own thread (Qt's event loop); at once when empty.
    std::function<void(std::function<void()>)> post;
    // A sync's counts, on that thread; say: the first failure since the last attempt ended.
    std::function<void(const FleetCounts& counts, bool say)> done;
};

class FleetCourier {
public:
    explicit FleetCourier(CourierParts parts) : p_(std::move(parts)) {}
    ~FleetCourier() { wait(); }
    FleetCourier(const FleetCourier&) = delete;
    FleetCourier& operator=(const FleetCourier&) = delete;

    // A sync now: after an attempt ended, whatever the pause (one in flight is followed by
    // another); on a timer or at start-up, once the pause after a failure has passed.
    void deliver(bool attemptEnded);
    // Waits for the sync in flight (a command line before it ends).
    void wait();
    // A sync in flight, its result not yet taken, or one to follow it.
    bool busy() const { return busy_ || unsettled_ || pending_; }

private:
    void settle(const FleetCounts& counts);

    CourierParts p_;
    std::thread worker_;
    std::atomic<bool> busy_{false}, unsettled_{false};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // a callback posted after the end finds it gone
    std::chrono::steady_clock::time_point notBefore_{};
    std::chrono::minutes pause_{1};
    bool said_ = true;     // this attempt's failure was said (nothing to say before one ends)
    bool pending_ = false;  // an attempt ended while a sync was in flight
};

}  // namespace zx917
