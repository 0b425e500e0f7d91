/*
 * Scales a timer length by ZX917_TICK_MS per 1000 ms, in the test build only; otherwise it returns
 * the length unchanged.
 */
#include "download/tick.h"

#include <algorithm>
#include <cstdlib>

namespace zx917 {

int TickMs(int normalMs) {
#ifdef ZX917_TEST_TICK
    if (const char* t = std::getenv("ZX917_TICK_MS"); t != nullptr && std::atoi(t) > 0) {
        // With ZX917_TICK_MS=10, 40000 ms becomes 400 ms, and never less than 1 ms.
        return std::max(1, normalMs * std::atoi(t) / 1000);
    }
#endif
    return normalMs;
}

}  // namespace zx917
