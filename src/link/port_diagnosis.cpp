/*
 * Diagnoses a serial device by asking a Machine only, so a test can hand it a fake tree.
 * DiagnosePort stats the device first. A missing device gets a blocking Missing finding, plus a
 * Brltty finding when the kernel log shows a claim, and nothing more. An existing device gets its
 * USB adapter from AdapterOf, then checks in turn: permission, other processes holding the port,
 * ModemManager for ACM ports, and an installed brltty, adding a Finding for each. blocked, blocker
 * and text read the findings in that order.
 */
#include "link/port_diagnosis.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

namespace zx917 {

namespace {

constexpr const char* kById = "/dev/serial/by-id";

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

std::string baseName(const std::string& path) {
    // With no slash, npos + 1 wraps to 0 and the whole path comes back.
    return path.substr(path.find_last_of('/') + 1);
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "/dev/x" gives "/dev", while "/x", "x" and "/" all give "/". The walk up in AdapterOf
    // therefore stays at the root once it gets there.
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string attr(const Machine& m, const std::string& path) {
    // A file that cannot be read counts as empty text.
    return trimmed(m.readFile(path).value_or(""));
}

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "crw-rw----" of a character device's mode bits.
std::string modeText(uint32_t mode) {
    std::string out = "c";
    const char* letters = "rwxrwxrwx";
    // Bit 0400 (owner read) is tested first and shifted right once per letter. Mode 0660 gives
    // "crw-rw----".
    for (int i = 0; i < 9; ++i) out += (mode & (0400u >> i)) != 0 ? letters[i] : '-';
    return out;
}

// A line of /etc/group or /etc/passwd split at its colons.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ':');) out.push_back(f);
    // getline yields no empty last field, so an empty field is put back for a trailing colon.
    // "wheel:x:10:" gives four fields, the last of them empty.
    if (!line.empty() && line.back() == ':') out.emplace_back();
    return out;
}

struct Group {
    std::string name;
    std::vector<std::string> members;
};

std::optional<Group> groupOf(const Machine& m, uint32_t gid) {
    std::stringstream in(m.readFile("/etc/group").value_or(""));
    for (std::string line; std::getline(in, line);) {
        const auto f = fields(line);
        // The third field is compared to the gid as text, so a gid written "010" would not match
        // 10.
        if (f.size() < 3 || f[2] != std::to_string(gid)) continue;
        Group g{f[0], {}};
        if (f.size() > 3) {
            std::stringstream ms(f[3]);
            for (std::string u; std::getline(ms, u, ',');) g.members.push_back(u);
        }
        return g;
    }
    return std::nullopt;
}

struct User {
    std::string name;
    uint32_t gid = 0;
};

User userOf(const Machine& m, uint32_t uid) {
    std::stringstream in(m.readFile("/etc/passwd").value_or(""));
    for (std::string line; std::getline(in, line);) {
        const auto f = fields(line);
        // A gid field that is not all digits becomes "0", so stoul never sees text it would throw
        // on.
        if (f.size() >= 4 && f[2] == std::to_string(uid))
            return {f[0], static_cast<uint32_t>(std::stoul(allDigits(f[3]) ? f[3] : "0"))};
    }
    // A uid with no passwd line is named "uid N" and given gid 0.
    return {"uid " + std::to_string(uid), 0};
}

// "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" as words: "FTDI FT232R USB UART A1B2C3".
std::string adapterFromByIdName(const std::string& name) {
    std::string s = name;
    if (s.starts_with("usb-")) s = s.substr(4);
    // rfind drops everything from the last "-if" on. A name without "-if" keeps its ending, such
    // as "-port0".
    if (const auto i = s.rfind("-if"); i != std::string::npos) s = s.substr(0, i);
    for (char& c : s) {
        if (c == '_') c = ' ';
    }
    return s;
}

struct Holder {
    int pid;
    std::string name;
};

// True when the process holds the master side of the pseudo-terminal /dev/pts/N: it is the
// line's other end (a simulated instrument, say), not a second reader.
bool holdsMasterOf(const Machine& m, const std::string& pid, const std::string& real) {
    if (!real.starts_with("/dev/pts/")) return false;
    // The index is the text after "/dev/pts/", so "/dev/pts/3" gives "3".
    const std::string index = real.substr(9);
    const std::string fds = "/proc/" + pid + "/fd";
    for (const std::string& fd : m.list(fds)) {
        // Only descriptors that link to /dev/ptmx are masters. The fdinfo's tty-index line tells
        // which pts a master serves.
        if (m.readLink(fds + "/" + fd).value_or("") != "/dev/ptmx") continue;
        const std::string info = m.readFile("/proc/" + pid + "/fdinfo/" + fd).value_or("");
        // The tab and newline around the index keep index 1 from matching tty-index 10.
        if (info.find("tty-index:\t" + index + "\n") != std::string::npos) return true;
    }
    return false;
}

std::vector<Holder> holdersOf(const Machine& m, const std::string& real) {
    std::vector<Holder> out;
    for (const std::string& p : m.list("/proc")) {
        // Entries that are not all digits, such as "self", are skipped, as is this process itself.
        if (!allDigits(p) || std::stoi(p) == m.pid()) continue;
        const std::string fds = "/proc/" + p + "/fd";
        for (const std::string& fd : m.list(fds)) {
            if (m.readLink(fds + "/" + fd).value_or("") != real) continue;
            if (!holdsMasterOf(m, p, real)) out.push_back({std::stoi(p), attr(m, "/proc/" + p + "/comm")});
            // The first descriptor that matches ends the search for that process. Each process is
            // therefore listed at most once, and not at all when it holds the master side.
            break;
        }
    }
    return out;
}

bool running(const Machine& m, const std::string& name) {
    for (const std::string& p : m.list("/proc")) {
        if (allDigits(p) && attr(m, "/proc/" + p + "/comm") == name) return true;
    }
    return false;
}

// USB serial chips that brltty's rules claim, as some braille displays use them.
bool brlttyClaims(const Adapter& a) {
    const std::string id = a.vendorId + ":" + a.productId;
    // The "vendor:product" text must equal one of the four pairs exactly, letter case included.
    return id == "1a86:7523" || id == "1a86:5523" || id == "10c4:ea60" || id == "0403:6001";
}

}  // namespace

std::string Adapter::describe() const {
    std::string name = manufacturer;
    // The product follows the manufacturer after a space. Either one alone stands by itself, and
    // with neither the generic name is used.
    if (!product.empty()) name += (name.empty() ? "" : " ") + product;
    if (name.empty()) name = "USB serial adapter";
    std::string details = vendorId + ":" + productId;
    if (!serial.empty()) details += ", serial " + serial;
    if (!driver.empty()) details += ", " + driver;
    if (latencyTimerMs) details += ", latency timer " + std::to_string(*latencyTimerMs) + " ms";
    // Autosuspend is mentioned only for "auto"; "on" or an empty value adds nothing.
    if (autosuspend == "auto") details += ", USB autosuspend on";
    return name + " (" + details + ")";
}

bool PortDiagnosis::blocked() const {
    return blocker() != nullptr;
}

const Finding* PortDiagnosis::blocker() const {
    // Findings are searched in insertion order. For an existing device, a permission finding
    // therefore comes before a holder finding.
    for (const Finding& f : findings) {
        if (f.blocks) return &f;
    }
    return nullptr;
}

std::string PortDiagnosis::text() const {
    std::string out;
    for (const Finding& f : findings) {
        out += f.what + "\n";
        if (!f.fix.empty()) out += "  " + f.fix + "\n";
    }
    if (adapter) {
        out += "Adapter: " + adapter->describe() +
               (adapter->byId.empty() ? "" : ", " + adapter->byId) + "\n";
    }
    // The last newline is cut, so an empty diagnosis gives empty text.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::optional<Adapter> AdapterOf(const std::string& realPath, const Machine& m) {
    const std::string tty = baseName(realPath);
    const std::string device = m.realPath("/sys/class/tty/" + tty + "/device");
    std::string usb = device;
    // The tty's resolved device directory and up to four of its parents are tried in turn, until
    // one holds idVendor. A device with no such ancestor gives nothing.
    for (int up = 0; up < 4 && !m.readFile(usb + "/idVendor"); ++up) usb = parentOf(usb);
    if (!m.readFile(usb + "/idVendor")) return std::nullopt;
    Adapter a;
    a.vendorId = attr(m, usb + "/idVendor");
    a.productId = attr(m, usb + "/idProduct");
    a.manufacturer = attr(m, usb + "/manufacturer");
    a.product = attr(m, usb + "/product");
    a.serial = attr(m, usb + "/serial");
    a.autosuspend = attr(m, usb + "/power/control");
    // The driver and the latency timer are read from the tty's own device directory, not from the
    // USB directory found above.
    if (const auto driver = m.readLink(device + "/driver")) a.driver = baseName(*driver);
    const std::string latency = attr(m, device + "/latency_timer");
    // A latency value that is empty or not all digits leaves latencyTimerMs unset.
    if (allDigits(latency)) a.latencyTimerMs = std::stoi(latency);
    for (const std::string& name : m.list(kById)) {
        const std::string path = std::string(kById) + "/" + name;
        // Each by-id entry is resolved. When several resolve to this port, the last one listed
        // wins.
        if (m.realPath(path) == realPath) a.byId = path;
    }
    return a;
}

PortDiagnosis DiagnosePort(const std::string& device, const Machine& m) {
    PortDiagnosis d;
    d.device = device;
    d.realPath = m.realPath(device);
    const Machine::Node node = m.stat(device);
    if (!node.exists) {
        std::string what = device + " does not exist";
        // Only for a missing by-id path is the adapter named, its words taken from the link's
        // name.
        if (device.starts_with(std::string(kById) + "/")) {
            what = "The adapter " + adapterFromByIdName(baseName(device)) + " (" + device +
                   ") is not plugged in";
        }
        d.findings.push_back({Finding::Missing, what,
                              "Plug the adapter in; zx917-download doctor lists the ports there are.",
                              true});
        // Only the first kernel log line holding both "brltty" and "claimed" is quoted.
        for (const std::string& line : m.kernelLog()) {
            if (line.find("brltty") == std::string::npos || line.find("claimed") == std::string::npos)
                continue;
            d.findings.push_back({Finding::Brltty,
                                  "brltty took a USB serial adapter away (kernel: " + line + ")",
                                  "sudo apt remove brltty (a braille display driver), then plug the "
                                  "adapter in again.",
                                  true});
            break;
        }
        return d;
    }
    d.adapter = AdapterOf(d.realPath, m);

    if (!m.mayOpen(device)) {
        const User user = userOf(m, m.uid());
        const auto group = groupOf(m, node.gid);
        const std::string groupName = group ? group->name : "gid " + std::to_string(node.gid);
        // The user counts as listed when the node's group is their passwd primary group or names
        // them as a member. An unknown group never counts.
        const bool listed = group && (user.gid == node.gid ||
                                      std::find(group->members.begin(), group->members.end(),
                                                user.name) != group->members.end());
        bool active = false;
        for (const uint32_t g : m.groups()) active = active || g == node.gid;
        const std::string owner = userOf(m, node.uid).name;
        const std::string where = d.realPath + " is " + modeText(node.mode) + ", owner " + owner +
                                  ", group " + groupName;
        // 060 means the group may both read and write. There are three cases. Listed but not
        // active: only a new login is needed. Group has read and write but the user is not in it:
        // the user must join the group. Otherwise: only the owner may open the port.
        if (listed && !active && (node.mode & 060) == 060) {
            d.findings.push_back({Finding::NotYetActive,
                                  where + ": " + user.name + " was added to the group " +
                                      groupName + ", but this login does not have it yet",
                                  "Log out and in again (or start the program from: newgrp " +
                                      groupName + ").",
                                  true});
        } else if ((node.mode & 060) == 060) {
            d.findings.push_back({Finding::NoPermission,
                                  where + ": " + user.name + " is not in the group " + groupName,
                                  "sudo usermod -aG " + groupName + " " + user.name +
                                      ", then log out and in again.",
                                  true});
        } else {
            d.findings.push_back({Finding::NoPermission, where + ": only " + owner + " may open it",
                                  "The package's udev rule gives the user at the laptop its USB "
                                  "serial adapters; for this port ask the administrator.",
                                  true});
        }
    }

    if (const auto holders = holdersOf(m, d.realPath); !holders.empty()) {
        std::string who;
        std::string pids;
        for (const Holder& h : holders) {
            who += (who.empty() ? "" : ", ") + (h.name.empty() ? "a process" : h.name) +
                   " (PID " + std::to_string(h.pid) + ")";
            // The pids are collected with a leading space each, so they fit straight after "kill"
            // in the fix.
            pids += " " + std::to_string(h.pid);
        }
        // Only EBUSY marks the hold as exclusive; any other error from tryOpen leaves it as a
        // plain Held.
        const bool exclusive = m.tryOpen(d.realPath) == EBUSY;
        d.findings.push_back(
            {exclusive ? Finding::HeldExclusive : Finding::Held,
             d.realPath + " is open in " + who + (exclusive ? ", exclusively" : "") +
                 ": two programs on one port split the instrument's answers",
             "Close that program, or end it: kill" + pids, true});
    } else if (m.tryOpen(d.realPath) == EBUSY) {
        // This is reached when no holder is found under /proc, where other users' processes may
        // not let their descriptor links be read, yet the open still reports an exclusive hold.
        d.findings.push_back({Finding::HeldExclusive,
                              d.realPath + " is held exclusively by a program this user cannot see",
                              "Close the other serial program (a terminal, a second download).",
                              true});
    }

    // A port counts as ACM by its tty name or by its adapter's cdc_acm driver.
    const bool acm = baseName(d.realPath).starts_with("ttyACM") ||
                     (d.adapter && d.adapter->driver == "cdc_acm");
    if (acm && running(m, "ModemManager")) {
        const std::string udev = "/run/udev/data/c" + std::to_string(node.major) + ":" +
                                 std::to_string(node.minor);
        // The udev database file is named "c" plus the device's major:minor numbers. The finding
        // is added only when that file lacks the ignore flag, and it does not block.
        if (m.readFile(udev).value_or("").find("E:ID_MM_DEVICE_IGNORE=1") == std::string::npos) {
            d.findings.push_back({Finding::ModemManager,
                                  "ModemManager is running and probes " + d.realPath +
                                      " with AT commands when it appears",
                                  "The package's udev rule tells it to leave the common adapters "
                                  "alone; else: sudo systemctl stop ModemManager",
                                  false});
        }
    }
    if (d.adapter && brlttyClaims(*d.adapter) &&
        (m.stat("/usr/bin/brltty").exists || m.stat("/usr/sbin/brltty").exists)) {
        d.findings.push_back({Finding::Brltty,
                              "brltty is installed and claims adapters like this one: the port "
                              "may vanish half a second after it appears",
                              "sudo apt remove brltty (a braille display driver), unless a braille "
                              "display is used here",
                              false});
    }
    return d;
}

std::string SilentInstrumentText(const std::string& device) {
    return "The port " + device +
           " is there and opened, but the instrument did not answer: is it switched on and on "
           "its CONFIGURATION screen, is the cable a cross (null-modem) cable in its SERIAL "
           "INTERFACE port, and are the line settings and the terminator the instrument's?";
}

}  // namespace zx917
