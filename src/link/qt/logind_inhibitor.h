// The sleep inhibitor of systemd-logind over D-Bus (org.freedesktop.login1.Manager.Inhibit):
// sleep, idle and the lid switch blocked while its file descriptor is held.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <functional>
#include <string>

#include "link/sleep_inhibitor.h"

namespace zx917 {

class LogindInhibitor : public SleepInhibitor {
public:
    // The system bus ($DBUS_SYSTEM_BUS_ADDRESS when set, as a test sets it) unless given.
    LogindInhibitor();
    explicit LogindInhibitor(const QDBusConnection& bus);

    void hold(const std::string& why) override;
    void release() override;
    bool holding() const { return lock_.isValid(); }

    // What a trace should show: taken, released, or why there is none.
    std::function<void(const std::string&)> onNote;

private:
    void note(const std::string& text) const {
        if (onNote) onNote(text);
    }

    QDBusConnection bus_;
    QDBusUnixFileDescriptor lock_;
};

}  // namespace zx917
