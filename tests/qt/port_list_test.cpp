// Which device Com1 and Com2 stand for: the variables first, else adapters before built-in
// ports, each group by name.
#include "link/qt/port_list.h"

#include <gtest/gtest.h>

#include <map>

#include "link/qt/qt_serial_port.h"

namespace zx917 {
namespace {

std::vector<std::string> names(const std::vector<SystemPort>& ports) {
    std::vector<std::string> out;
    for (const auto& p : ports) out.push_back(p.name);
    return out;
}

TEST(PortList_Order, AdaptersFirstThenBuiltInEachByName) {
    struct Case { const char* name; std::vector<SystemPort> listed; std::vector<std::string> order; };
    auto port = [](const char* n, bool adapter) {
        return SystemPort{n, std::string("/dev/") + n, "", adapter};
    };
    const Case cases[] = {
        {"mixed", {port("ttyS1", false), port("ttyUSB1", true), port("ttyS0", false), port("ttyACM0", true), port("ttyUSB0", true)},
         {"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1"}},
        {"built-in only", {port("ttyS4", false), port("ttyS10", false)}, {"ttyS10", "ttyS4"}},
        {"a USB adapter with another name", {port("ttyS0", false), port("rfcomm0", true)}, {"rfcomm0", "ttyS0"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(OrderPorts(c.listed)), c.order);
    }
}

// The devices the variables name and the system's list, as a test stands them in.
PortSources sources(std::map<int16_t, std::string> named, std::vector<SystemPort> listed) {
    return PortSources{.named = std::move(named), .list = [listed = std::move(listed)] { return listed; }};
}

TEST(PortList_Com, VariablesNameTheDeviceElseTheListInOrder) {
    const std::vector<SystemPort> listed = {
        {"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", true},
        {"ttyUSB7", "/dev/ttyUSB7", "CP2102 USB to UART", true},
        {"ttyS0", "/dev/ttyS0", "", false},
    };
    struct Case { const char* name; std::map<int16_t, std::string> named; int16_t port; std::string path, description; };
    const Case cases[] = {
        {"a variable names Com2", {{2, "/dev/ttyUSB7"}}, 2, "/dev/ttyUSB7", "CP2102 USB to UART"},
        {"a variable names a device the system does not list", {{2, "/tmp/COM2"}}, 2, "/tmp/COM2", "set by ZX917_COM2"},
        {"Com2 is the second port listed", {}, 2, "/dev/ttyUSB7", "CP2102 USB to UART"},
        {"no fourth port", {}, 4, "", ""},
        {"no port 0", {}, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PortSources from = sources(c.named, listed);
        const SystemPort d = DescribedComDevice(c.port, from);
        EXPECT_EQ(std::make_tuple(d.path, d.description, ComDevice(c.port, from).path), std::make_tuple(c.path, c.description, c.path));
    }
    // The command line's --port: "Com1" and "Com2" in any case as the wizard means them.
    const PortSources from = sources({{2, "/dev/ttyUSB7"}}, listed);
    EXPECT_EQ(PortArgumentDevice("Com1", from), "/dev/ttyUSB0");
    EXPECT_EQ(PortArgumentDevice("COM2", from), "/dev/ttyUSB7");
    EXPECT_EQ(PortArgumentDevice("/dev/ttyS0", from), "/dev/ttyS0");
    EXPECT_EQ(PortArgumentDevice("Com3", from), "Com3");
}

TEST(PortList_Com, AdapterKeepsTheDeviceItWasGiven) {
    std::vector<SystemPort> listed = {{"ttyUSB0", "/dev/ttyUSB0", "", true}};
    QtSerialPort port;
    port.comSources.list = [&listed] { return listed; };
    ASSERT_TRUE(port.setCommPort(1));
    EXPECT_EQ(port.device(), "/dev/ttyUSB0");
    // Another adapter plugged in sorts first now; the port keeps what it was given.
    listed.insert(listed.begin(), SystemPort{"ttyACM0", "/dev/ttyACM0", "", true});
    EXPECT_EQ(port.device(), "/dev/ttyUSB0");
    // Only naming the port again looks it up again.
    ASSERT_TRUE(port.setCommPort(1));
    EXPECT_EQ(port.device(), "/dev/ttyACM0");
}

TEST(PortList_Drain, WaitIsTheLineTimeOfTheQueuedBytes) {
    // The wait before looking at the output queue again: its line time.
    EXPECT_EQ(QtSerialPort::DrainWait(44, "38400,E,8,1").count(), 12);  // 11 bits a byte
    EXPECT_EQ(QtSerialPort::DrainWait(1, "38400,E,8,1").count(), 1);
    EXPECT_EQ(QtSerialPort::DrainWait(4000, "9600,n,8,1").count(), 50);
    EXPECT_EQ(QtSerialPort::DrainWait(10, "bad").count(), 2);
}

}  // namespace
}  // namespace zx917
