/*
 * Lists the system's serial ports through QSerialPortInfo and maps port numbers to devices. A
 * ZX917_COMn variable wins for its number; otherwise the number indexes the ordered system list
 * from 1. A port argument "COM1" or "COM2" is turned into such a device, and any other argument is
 * taken as a path.
 */
#include "link/qt/port_list.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zx917 {

std::vector<SystemPort> OrderPorts(std::vector<SystemPort> ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const SystemPort& a, const SystemPort& b) {
        // Adapters come before other ports. Within each group, names sort as strings, so ttyUSB10
        // comes before ttyUSB2.
        if (a.adapter != b.adapter) return a.adapter;
        return a.name < b.name;
    });
    return ports;
}

std::vector<SystemPort> SystemPorts() {
    std::vector<SystemPort> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPort p;
        p.name = info.portName().toStdString();
        p.path = info.systemLocation().toStdString();
        p.description = info.description().toStdString();
        // The manufacturer is appended only when the description does not already contain it.
        if (!info.manufacturer().isEmpty() &&
            p.description.find(info.manufacturer().toStdString()) == std::string::npos) {
            p.description +=
                (p.description.empty() ? "" : ", ") + info.manufacturer().toStdString();
        }
        p.adapter = info.hasVendorIdentifier() || p.name.starts_with("ttyUSB") ||
                    p.name.starts_with("ttyACM");
        out.push_back(std::move(p));
    }
    return OrderPorts(std::move(out));
}

PortSources PortSourcesFromEnvironment() {
    PortSources s;
    for (int16_t n = 1; n <= 9; ++n) {
        const char* value = std::getenv(("ZX917_COM" + std::to_string(n)).c_str());
        // Only COM1 to COM9 are read, and an empty variable counts as unset.
        if (value != nullptr && *value != '\0') s.named[n] = value;
    }
    return s;
}

SystemPort ComDevice(int16_t port, const PortSources& from) {
    if (const auto it = from.named.find(port); it != from.named.end()) {
        SystemPort p;
        p.path = it->second;
        p.name = p.path.substr(p.path.find_last_of('/') + 1);
        p.description = "set by ZX917_COM" + std::to_string(port);
        return p;
    }
    // The system list is fetched again on each call; without a list function, only the variables
    // count.
    const auto ports = from.list ? from.list() : std::vector<SystemPort>{};
    // Port 2 with the list [ttyUSB0, ttyS0] gives ttyS0. Zero, negative or too large numbers give
    // an empty SystemPort with an empty path.
    if (port < 1 || static_cast<std::size_t>(port) > ports.size()) return {};
    return ports[port - 1];
}

SystemPort DescribedComDevice(int16_t port, const PortSources& from) {
    SystemPort p = ComDevice(port, from);
    if (p.path.empty() || !from.list) return p;
    // A variable names only the path: the system knows what is behind it.
    for (const SystemPort& s : from.list()) {
        // When several entries match the path, the last one with a description wins.
        if (s.path == p.path && !s.description.empty()) p.description = s.description;
    }
    return p;
}

std::string DescribeComPort(int16_t port, const PortSources& from) {
    const SystemPort d = DescribedComDevice(port, from);
    if (d.path.empty()) return {};
    return d.description.empty() ? d.path : d.path + " - " + d.description;
}

std::string PortArgumentDevice(const std::string& argument, const PortSources& from) {
    // Only "COM1" and "COM2", in any letter case, are mapped. "COM3" or "COM10" is returned
    // unchanged, as a path.
    if (argument.size() == 4 && (argument[3] == '1' || argument[3] == '2')) {
        std::string com = argument.substr(0, 3);
        for (char& c : com) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (com == "com") return ComDevice(static_cast<int16_t>(argument[3] - '0'), from).path;
    }
    return argument;
}

}  // namespace zx917
