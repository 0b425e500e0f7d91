/*
 * Wraps QTimer as the engine's Timer and builds the platform's three timers, their normal
 * intervals scaled to the tick length.
 */
#include "link/qt/qt_platform.h"

#include <algorithm>

namespace zx917 {

QtTimer::QtTimer(int intervalMs) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void QtTimer::setEnabled(bool on) {
    if (on == timer_.isActive()) return;  // switching a running timer on keeps its phase
    if (on) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

namespace {
// Never below 1 ms: 3000 ms at a 10 ms tick gives 30, while 50 ms at a 10 ms tick gives 0 and
// becomes 1.
int scaled(int normalMs, int tickMs) {
    return std::max(1, normalMs * tickMs / 1000);
}
}  // namespace

QtPlatform::QtPlatform(int tickMs)
    : retry(scaled(kRetryIntervalMs, tickMs)),
      rsRetry(scaled(kRsRetryIntervalMs, tickMs)),
      timer1(scaled(kTimer1IntervalMs, tickMs)) {}

}  // namespace zx917
