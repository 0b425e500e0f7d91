// The port diagnosis on fake trees: one row per thing that stands between the engineer and a
// port, with the words and the fix it gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <algorithm>
#include <map>
#include <optional>

#include "link/port_diagnosis.h"

namespace zx917 {
namespace {

// A machine made of maps: nodes, links, files, folders, and this process's user and groups.
struct FakeMachine : Machine {
    // Nodes are looked up by the path left after following links, so a by-id name stats as the
    // device it points to; a path with no entry yields a default Node.
    std::map<std::string, Node> nodes;
    // readLink gives one hop from this map; realPath follows it repeatedly.
    std::map<std::string, std::string> links;  // absolute targets
    std::map<std::string, std::string> files;
    std::map<std::string, std::vector<std::string>> dirs;
    // tryOpen looks up the exact path it is given and returns the stored error number, or 0 when
    // none is set.
    std::map<std::string, int> openErrors;  // by real path; 0 when absent
    // mayOpen is true for every path except those listed here.
    std::vector<std::string> cannotOpen;    // paths this user may not open
    // The default group list lacks 20; laptop() adds it, and cases that remove it again test the
    // permission findings.
    std::vector<uint32_t> myGroups = {1000};
    std::vector<std::string> klog;

    // Shared lookup for the overrides: a copy of the mapped value, or nullopt when the key is
    // absent.
    template <class M>
    static auto find(const M& m, const std::string& key) -> std::optional<typename M::mapped_type> {
        const auto it = m.find(key);
        return it == m.end() ? std::nullopt : std::optional(it->second);
    }
    Node stat(const std::string& path) const override { return find(nodes, realPath(path)).value_or(Node{}); }
    std::string realPath(const std::string& path) const override {
        std::string p = path;
        // At most 8 hops, so a cycle of links still ends; the by-id name reaches /dev/ttyUSB0 in
        // one hop.
        for (int i = 0; i < 8 && links.contains(p); ++i) p = links.at(p);
        return p;
    }
    std::optional<std::string> readLink(const std::string& path) const override { return find(links, path); }
    std::optional<std::string> readFile(const std::string& path) const override { return find(files, path); }
    std::vector<std::string> list(const std::string& dir) const override { return find(dirs, dir).value_or(std::vector<std::string>{}); }
    bool mayOpen(const std::string& path) const override { return std::ranges::find(cannotOpen, path) == cannotOpen.end(); }
    int tryOpen(const std::string& path) const override { return find(openErrors, path).value_or(0); }
    // PID 100 is this process; the "our own process" case holds the device as 100 and must produce
    // no finding.
    int pid() const override { return 100; }
    // uid 1000 matches bob in the fake /etc/passwd, which is how the texts name the user.
    uint32_t uid() const override { return 1000; }
    std::vector<uint32_t> groups() const override { return myGroups; }
    std::vector<std::string> kernelLog() const override { return klog; }
};

// A laptop with an FTDI adapter on ttyUSB0, group dialout (20), user bob (1000).
FakeMachine laptop() {
    FakeMachine m;
    // The tty's device link points into the interface folder 1-2:1.0/ttyUSB0, while idVendor,
    // serial and the other adapter facts sit in the USB device folder above it.
    const std::string usb = "/sys/devices/pci0000:00/usb1/1-2", byId = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    m.files = {{"/etc/passwd", "root:x:0:0::/root:/bin/bash\nbob:x:1000:1000::/home/bob:/bin/bash\n"},
               {"/etc/group", "root:x:0:\ndialout:x:20:\nbob:x:1000:\n"}, {usb + "/1-2:1.0/ttyUSB0/latency_timer", "16\n"},
               {usb + "/idVendor", "0403\n"}, {usb + "/idProduct", "6001\n"}, {usb + "/manufacturer", "FTDI\n"},
               {usb + "/product", "FT232R USB UART\n"}, {usb + "/serial", "A1B2C3\n"}, {usb + "/power/control", "auto\n"},
               {"/proc/1/comm", "systemd\n"}};
    m.links = {{"/sys/class/tty/ttyUSB0/device", usb + "/1-2:1.0/ttyUSB0"},
               {usb + "/1-2:1.0/ttyUSB0/driver", "/sys/bus/usb-serial/drivers/ftdi_sio"}, {"/dev/serial/by-id/" + byId, "/dev/ttyUSB0"}};
    // Mode 0660 with owner 0 and group 20 gives the "crw-rw----, owner root, group dialout" text
    // that the permission case expects.
    m.nodes["/dev/ttyUSB0"] = {true, true, 0660, 0, 20, 188, 0};
    // Holders are found by listing /proc; 1 and 100 have no fd folders, so neither holds anything.
    m.dirs = {{"/dev/serial/by-id", {byId}}, {"/proc", {"1", "100", "self"}}};
    // With group 20 this user may open the port, so the untouched laptop yields no finding.
    m.myGroups = {1000, 20};
    return m;
}

// A process holding the device.
void holds(FakeMachine& m, int pid, const std::string& name, const std::string& device) {
    const std::string p = std::to_string(pid);
    // The new PID must appear in the /proc listing, or its fds are never looked at.
    m.dirs["/proc"].push_back(p);
    // Only fd 3 gets a link below; 0 and 1 have none, so they point at nothing.
    m.dirs["/proc/" + p + "/fd"] = {"0", "1", "3"};
    // The comma operator runs both assignments in one statement.
    m.files["/proc/" + p + "/comm"] = name + "\n", m.links["/proc/" + p + "/fd/3"] = device;
}

TEST(PortDiagnosis_Cases, EachObstacleWithItsFix) {
    struct Case {
        const char* name;
        std::string device;
        std::function<void(FakeMachine&)> arrange;
        std::vector<Finding::Kind> kinds;
        bool blocked;
        // Each phrase is searched for after the end of the previous match, so both wording and
        // order are checked.
        std::vector<std::string> said;  // in the text, in this order
    };
    // Process 555 has a name but no fd folder: ModemManager is noticed as running, not as a
    // holder.
    const auto modemManager = [](FakeMachine& m) {
        m.nodes["/dev/ttyACM0"] = {true, true, 0660, 0, 20, 166, 0};
        m.dirs["/proc"].push_back("555");
        m.files["/proc/555/comm"] = "ModemManager\n";
    };
    const Case cases[] = {
        {"a port that is fine", "/dev/ttyUSB0", [](FakeMachine&) {}, {}, false,
         {"Adapter: FTDI FT232R USB UART (0403:6001, serial A1B2C3, ftdi_sio, latency timer 16 ms, "
          "USB autosuspend on), /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"}},
        {"no such device", "/dev/ttyUSB3", [](FakeMachine&) {}, {Finding::Missing}, true, {"/dev/ttyUSB3 does not exist", "zx917-download doctor"}},
        {"an adapter's stable name, unplugged",
         "/dev/serial/by-id/usb-Prolific_PL2303_XY12-if00-port0", [](FakeMachine&) {},
         {Finding::Missing}, true, {"The adapter Prolific PL2303 XY12", "is not plugged in"}},
        {"brltty took the adapter", "/dev/ttyUSB1",
         [](FakeMachine& m) {
             // /dev/ttyUSB1 has no node, and the log shows brltty claiming an interface, so the
             // result is Missing followed by Brltty.
             m.klog = {"usb 1-3: new full-speed USB device number 5 using xhci_hcd",
                       "usbfs: interface 0 claimed by ch341 while 'brltty' sets config #1"};
         },
         {Finding::Missing, Finding::Brltty}, true, {"brltty took", "sudo apt remove brltty"}},
        {"not in the group", "/dev/ttyUSB0", [](FakeMachine& m) { m.cannotOpen = {"/dev/ttyUSB0"}, m.myGroups = {1000}; },
         {Finding::NoPermission}, true,
         {"crw-rw----, owner root, group dialout: bob is not in the group dialout",
          "sudo usermod -aG dialout bob, then log out and in again."}},
        {"added, but not in this login", "/dev/ttyUSB0",
         [](FakeMachine& m) {
             // bob is listed as a member of dialout in /etc/group, but the current groups lack 20,
             // which turns NoPermission into NotYetActive.
             m.cannotOpen = {"/dev/ttyUSB0"};
             m.myGroups = {1000};
             m.files["/etc/group"] = "root:x:0:\ndialout:x:20:alice,bob\nbob:x:1000:\n";
         },
         {Finding::NotYetActive}, true,
         {"bob was added to the group dialout, but this login does not have it yet",
          "newgrp dialout"}},
        {"root's only", "/dev/ttyS0", [](FakeMachine& m) { m.nodes["/dev/ttyS0"] = {true, true, 0600, 0, 0, 4, 64}, m.cannotOpen = {"/dev/ttyS0"}; },
         {Finding::NoPermission}, true, {"crw-------", "only root may open it"}},
        {"open in a terminal program", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
         [](FakeMachine& m) { holds(m, 4242, "minicom", "/dev/ttyUSB0"); }, {Finding::Held}, true,
         {"/dev/ttyUSB0 is open in minicom (PID 4242): two programs", "kill 4242"}},
        {"held exclusively", "/dev/ttyUSB0", [](FakeMachine& m) { holds(m, 777, "zx917-download", "/dev/ttyUSB0"), m.openErrors["/dev/ttyUSB0"] = EBUSY; },
         {Finding::HeldExclusive}, true, {"open in zx917-download (PID 777), exclusively"}},
        {"our own process is no holder", "/dev/ttyUSB0", [](FakeMachine& m) { holds(m, 100, "zx917a", "/dev/ttyUSB0"); }, {}, false, {}},
        {"ModemManager and an ACM device", "/dev/ttyACM0", modemManager, {Finding::ModemManager}, false, {"ModemManager is running", "systemctl stop ModemManager"}},
        {"ModemManager told to leave it alone", "/dev/ttyACM0",
         [&](FakeMachine& m) { modemManager(m), m.files["/run/udev/data/c166:0"] = "E:ID_MM_DEVICE_IGNORE=1\n"; }, {}, false, {}},
        {"brltty installed and a CH340", "/dev/ttyUSB0",
         [](FakeMachine& m) {
             // Vendor 1a86 and product 7523 replace the FTDI ids, and a brltty binary is added;
             // the finding warns but does not block.
             m.files["/sys/devices/pci0000:00/usb1/1-2/idVendor"] = "1a86\n", m.files["/sys/devices/pci0000:00/usb1/1-2/idProduct"] = "7523\n";
             m.nodes["/usr/bin/brltty"] = {true, false, 0755, 0, 0, 0, 0};
         },
         {Finding::Brltty}, false, {"brltty is installed and claims adapters like this one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh laptop, so no arrangement carries over to the next.
        FakeMachine m = laptop();
        c.arrange(m);
        const PortDiagnosis d = DiagnosePort(c.device, m);
        std::vector<Finding::Kind> kinds;
        for (const Finding& f : d.findings) kinds.push_back(f.kind);
        // Kinds and blocked are compared as one tuple, so a failure prints both together.
        EXPECT_EQ(std::make_tuple(kinds, d.blocked()), std::make_tuple(c.kinds, c.blocked));
        const std::string text = d.text();
        std::size_t at = 0;
        for (const std::string& s : c.said) {
            const auto found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << "\"" << s << "\" in:\n" << text;
            // On a miss, at stays where it was, so the phrases that follow are still searched from
            // the last good match.
            if (found != std::string::npos) at = found + s.size();
        }
    }
    // A built-in port or a pseudo-terminal has no adapter.
    EXPECT_FALSE(AdapterOf("/dev/pts/3", laptop()));
}

}  // namespace
}  // namespace zx917
