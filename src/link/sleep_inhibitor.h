// Keeps the machine awake while the instrument is written to: a laptop that suspends (its lid
// closed) in the middle of a 70 s to 3 min write leaves the instrument with half its firmware.
#pragma once

#include <string>

namespace zx917 {

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // From Execute; a machine that cannot be kept awake says so and the download goes on.
    virtual void hold(const std::string& why) = 0;
    // When the run has ended, however it ended.
    virtual void release() = 0;
};

}  // namespace zx917
