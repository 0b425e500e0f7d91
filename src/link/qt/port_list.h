// Which device "Com1", "Com2", ... stand for: $ZX917_COM<n> when set, else the system's serial
// ports with USB and ACM adapters (the cables engineers plug in) first, each group by name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zx917 {

struct SystemPort {
    std::string name;         // ttyUSB0
    std::string path;         // /dev/ttyUSB0
    std::string description;  // as the system reports it, e.g. "FT232R USB UART"
    bool adapter = false;     // a USB or ACM adapter
};

// The ports in the order Com1, Com2, ... take them.
std::vector<SystemPort> OrderPorts(std::vector<SystemPort> ports);

// The ports the system lists now, ordered.
std::vector<SystemPort> SystemPorts();

// Where the device of "Com<n>" is looked up: the devices the user's variables ZX917_COM<n> name,
// as start-up read them (none set: empty), and the system's list, asked at each use.
struct PortSources {
    std::map<int16_t, std::string> named;
    std::function<std::vector<SystemPort>()> list = SystemPorts;
};
// The variables ZX917_COM1 to ZX917_COM9, read once at start-up; an empty one counts as unset.
PortSources PortSourcesFromEnvironment();

// The device of port n; an empty path when there is none. Quick when a variable names it.
SystemPort ComDevice(int16_t port, const PortSources& from = {});
// The same with the system's description of the device, also when a variable names it.
SystemPort DescribedComDevice(int16_t port, const PortSources& from = {});
// "/dev/ttyUSB0 - FT232R USB UART", the device and description of port n; empty when none.
std::string DescribeComPort(int16_t port, const PortSources& from = {});

// A port as the engineer names it on a command line: "Com1" and "Com2" (any case) as the
// wizard means them, anything else a device path.
std::string PortArgumentDevice(const std::string& argument, const PortSources& from = {});

}  // namespace zx917
