/*
 * Takes and releases the logind sleep inhibitor through libdbus, which is loaded at run time with
 * dlopen. dbus() looks the needed functions up once and records the first failure. hold() then
 * makes one blocking Inhibit call on a private system-bus connection and keeps only the returned
 * descriptor in lock_, which release() or the destructor closes. hold() and release() each return
 * early when the inhibitor is already in the state asked for, and every other outcome is passed to
 * onNote.
 */
#include "link/qt/logind_inhibitor.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <unistd.h>

#include <type_traits>

namespace zx917 {

namespace {

// The program waits this long for logind at Execute: a missing service answers at once.
constexpr int kCallTimeoutMs = 2000;

// The few calls of libdbus the inhibition needs, found once.
struct Dbus {
    decltype(&::dbus_error_init) errorInit;
    decltype(&::dbus_error_is_set) errorIsSet;
    decltype(&::dbus_error_free) errorFree;
    decltype(&::dbus_bus_get_private) busGetPrivate;
    decltype(&::dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&::dbus_connection_close) close;
    decltype(&::dbus_connection_unref) unref;
    decltype(&::dbus_message_new_method_call) newMethodCall;
    decltype(&::dbus_message_append_args) appendArgs;
    decltype(&::dbus_connection_send_with_reply_and_block) call;
    decltype(&::dbus_message_get_args) getArgs;
    decltype(&::dbus_message_unref) messageUnref;
    std::string error;  // why it cannot be used; empty when it can
};

const Dbus& dbus() {
    // The static local is set up on the first call only, and the language makes that setup
    // thread-safe. A failed load is remembered too, so it is never retried.
    static const Dbus once = [] {
        Dbus d{};
        void* h = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            const char* e = ::dlerror();
            d.error = std::string("libdbus cannot be loaded: ") + (e ? e : "not found");
            return d;
        }
        const auto find = [&](const char* name, auto& into) {
            into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(::dlsym(h, name));
            // Only the first missing name is recorded. Later lookups still run, and any of them
            // may leave its pointer null.
            if (into == nullptr && d.error.empty()) d.error = std::string("libdbus has no ") + name;
        };
        find("dbus_error_init", d.errorInit);
        find("dbus_error_is_set", d.errorIsSet);
        find("dbus_error_free", d.errorFree);
        find("dbus_bus_get_private", d.busGetPrivate);
        find("dbus_connection_set_exit_on_disconnect", d.setExitOnDisconnect);
        find("dbus_connection_close", d.close);
        find("dbus_connection_unref", d.unref);
        find("dbus_message_new_method_call", d.newMethodCall);
        find("dbus_message_append_args", d.appendArgs);
        find("dbus_connection_send_with_reply_and_block", d.call);
        find("dbus_message_get_args", d.getArgs);
        find("dbus_message_unref", d.messageUnref);
        return d;
    }();
    return once;
}

}  // namespace

LogindInhibitor::~LogindInhibitor() {
    if (lock_ >= 0) ::close(lock_);
}

void LogindInhibitor::hold(const std::string& why) {
    if (holding()) return;
    const Dbus& d = dbus();
    // A single missing function is enough for hold to give up before touching the bus.
    if (!d.error.empty()) return note("no sleep inhibitor: " + d.error);
    DBusError error;
    d.errorInit(&error);
    const auto failed = [&](const std::string& what) {
        // The D-Bus error text is added only when the error is set, and the error is freed on
        // every failure path.
        note("no sleep inhibitor: " + what + (d.errorIsSet(&error) ? std::string(" (") + error.message + ")" : std::string()));
        d.errorFree(&error);
    };
    // A private connection of its own, closed again once the descriptor is in hand.
    DBusConnection* bus = d.busGetPrivate(DBUS_BUS_SYSTEM, &error);
    if (bus == nullptr) return failed("no system bus");
    // This stops libdbus from ending the process should the bus connection drop.
    d.setExitOnDisconnect(bus, false);
    DBusMessage* call = d.newMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "Inhibit");
    // Sleep, idle and the lid switch are named in one colon-separated list, and the block mode
    // makes logind hold them until the descriptor closes.
    const char* what = "sleep:idle:handle-lid-switch";
    const char* who = "ZX917 Download Program";
    const char* reason = why.c_str();
    const char* mode = "block";
    DBusMessage* reply = nullptr;
    if (call != nullptr && d.appendArgs(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &reason,
                                        DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID))
        reply = d.call(bus, call, kCallTimeoutMs, &error);
    int fd = -1;
    // Success needs a reply, an argument list that parses as one descriptor, and a descriptor of 0
    // or more.
    const bool got = reply != nullptr && d.getArgs(reply, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID) && fd >= 0;
    // Both messages are unreferenced on every path, whether or not the call succeeded.
    if (reply != nullptr) d.messageUnref(reply);
    if (call != nullptr) d.messageUnref(call);
    d.close(bus);
    d.unref(bus);
    if (!got) return failed("logind did not grant it");
    lock_ = fd;
    note("sleep, idle and the lid switch inhibited");
}

void LogindInhibitor::release() {
    if (!holding()) return;
    ::close(lock_);
    lock_ = -1;
    note("sleep inhibitor released");
}

}  // namespace zx917
