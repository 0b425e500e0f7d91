// What stands between the engineer and a serial port, told in words with the fix: a device that
// is missing, a permission the user lacks (or gained but not yet in this login), another
// program holding the port, ModemManager or brltty in the way; and what the adapter is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/machine.h"

namespace zx917 {

// The USB serial adapter behind a device, as the kernel describes it.
struct Adapter {
    std::string vendorId, productId;  // "0403", "6001"
    std::string manufacturer, product, serial;
    std::string driver;      // "ftdi_sio", "cp210x", "ch341", "pl2303", "cdc_acm"
    std::string byId;        // its stable name under /dev/serial/by-id/, when it has one
    std::string autosuspend;  // USB power control: "on" keeps it awake, "auto" may suspend it
    std::optional<int> latencyTimerMs;  // FTDI's receive latency

    // "FTDI FT232R USB UART (0403:6001, serial A1B2C3, ftdi_sio)".
    std::string describe() const;
};

struct Finding {
    enum Kind {
        Missing,       // no such device
        NoPermission,  // this user may not open it
        NotYetActive,  // in the group, but not in this login's groups
        Held,          // another process has it open
        HeldExclusive,  // another process holds it exclusively
        ModemManager,  // ModemManager may probe it with AT commands
        Brltty,        // brltty may claim (or has claimed) the adapter
        Suspends,      // USB autosuspend may put the adapter to sleep
    };
    Kind kind;
    std::string what;  // for the engineer
    std::string fix;   // what to do, often a command
    bool blocks;       // the port cannot be used until it is fixed
};

struct PortDiagnosis {
    std::string device;    // as given (a /dev/serial/by-id/ name, say)
    std::string realPath;  // /dev/ttyUSB0
    std::optional<Adapter> adapter;
    std::vector<Finding> findings;

    bool blocked() const;
    // The first finding that blocks, else nothing.
    const Finding* blocker() const;
    // One line a finding, its fix after it: the detail under the program's own message.
    std::string text() const;
};

// Looks at a device and what stands in the way; a held port is one another process has open
// (it and this program would split the instrument's answers).
PortDiagnosis DiagnosePort(const std::string& device, const Machine& machine);

// The adapter behind a device (a tty name's /sys entry), when it is a USB one.
std::optional<Adapter> AdapterOf(const std::string& realPath, const Machine& machine);

// The words for an instrument that did not answer on a port that is there and opened.
std::string SilentInstrumentText(const std::string& device);

}  // namespace zx917
