// The sleep inhibitor of systemd-logind over D-Bus (org.freedesktop.login1.Manager.Inhibit):
// sleep, idle and the lid switch blocked while its file descriptor is held. libdbus is opened
// at the first hold, not at start-up: a run that never reaches a transfer never maps it, and
// the one call needs no bus thread of its own.
#pragma once

#include <functional>
#include <string>

#include "link/sleep_inhibitor.h"

namespace zx917 {

class LogindInhibitor : public SleepInhibitor {
public:
    LogindInhibitor() = default;
    ~LogindInhibitor() override;
    LogindInhibitor(const LogindInhibitor&) = delete;
    LogindInhibitor& operator=(const LogindInhibitor&) = delete;

    // The system bus ($DBUS_SYSTEM_BUS_ADDRESS when set, as a test sets it).
    void hold(const std::string& why) override;
    void release() override;
    bool holding() const { return lock_ >= 0; }

    // What a trace should show: taken, released, or why there is none.
    std::function<void(const std::string&)> onNote;

private:
    void note(const std::string& text) const {
        if (onNote) onNote(text);
    }

    int lock_ = -1;  // the inhibition's descriptor; closing it ends the inhibition
};

}  // namespace zx917
