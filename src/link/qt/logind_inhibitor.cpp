#include "link/qt/logind_inhibitor.h"

#include <QDBusError>
#include <QDBusInterface>
#include <QDBusReply>

namespace zx917 {

namespace {
// The program waits this long for logind at Execute: a missing service answers at once.
constexpr int kCallTimeoutMs = 2000;
}  // namespace

LogindInhibitor::LogindInhibitor() : bus_(QDBusConnection::systemBus()) {}

LogindInhibitor::LogindInhibitor(const QDBusConnection& bus) : bus_(bus) {}

void LogindInhibitor::hold(const std::string& why) {
    if (holding()) return;
    if (!bus_.isConnected()) {
        note("no sleep inhibitor: no system bus (" + bus_.lastError().message().toStdString() + ")");
        return;
    }
    QDBusInterface logind("org.freedesktop.login1", "/org/freedesktop/login1",
                          "org.freedesktop.login1.Manager", bus_);
    logind.setTimeout(kCallTimeoutMs);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        logind.call("Inhibit", "sleep:idle:handle-lid-switch", "ZX917 Download Program",
                    QString::fromStdString(why), "block");
    if (!reply.isValid() || !reply.value().isValid()) {
        note("no sleep inhibitor: " + reply.error().message().toStdString());
        return;
    }
    lock_ = reply.value();
    note("sleep, idle and the lid switch inhibited");
}

void LogindInhibitor::release() {
    if (!holding()) return;
    lock_ = QDBusUnixFileDescriptor();  // closing the descriptor ends the inhibition
    note("sleep inhibitor released");
}

}  // namespace zx917
