// zx917-download doctor: every serial port the system lists, with its adapter and what would
// stop a download, each with its fix; or one port.
#include <iostream>

#include "download/commands.h"
#include "download/run_contract.h"
#include "download/json_events.h"
#include "download/options.h"
#include "link/port_diagnosis.h"
#include "link/qt/port_list.h"

namespace zx917 {

namespace {

// Prints one port's diagnosis, either as a single JSON port event or as text on stdout; name is
// the label shown before the device and may be empty.
void report(const std::string& name, const std::string& device, JsonEvents& json) {
    const RealMachine machine;
    const PortDiagnosis d = DiagnosePort(device, machine);
    if (json.on()) {
        std::string findings;
        // Joins the findings into one string: a finding A with fix F and a finding B without one
        // give "A (F); B".
        for (const Finding& f : d.findings) {
            findings +=
                (findings.empty() ? "" : "; ") + f.what + (f.fix.empty() ? "" : " (" + f.fix + ")");
        }
        // With no adapter detected, a default Adapter supplies the vendor, product, serial, driver
        // and by-id fields, so every port event carries the same keys; "adapter" itself stays
        // empty.
        const Adapter a = d.adapter.value_or(Adapter{});
        json.send(RunEvent::Port, {{"name", name},
                           {"device", device},
                           {"real_path", d.realPath},
                           {"usable", !d.blocked()},
                           {"adapter", d.adapter ? a.describe() : std::string()},
                           {"vendor_id", a.vendorId},
                           {"product_id", a.productId},
                           {"serial", a.serial},
                           {"driver", a.driver},
                           {"by_id", a.byId},
                           {"findings", findings}});
        return;
    }
    // The resolved path is shown in parentheses only when it differs from the device given.
    std::cout << (name.empty() ? "" : name + "  ") << device
              << (d.realPath != device ? " (" + d.realPath + ")" : "") << ": "
              << (d.blocked() ? "cannot be used" : "usable") << "\n";
    if (const std::string text = d.text(); !text.empty()) {
        std::string indented = "  " + text;
        // Indents every line by two spaces: each newline becomes a newline plus two spaces, and i
        // skips those three characters, so "  a\nb" becomes "  a\n  b" and the loop ends.
        for (std::size_t i = 0; (i = indented.find('\n', i)) != std::string::npos; i += 3)
            indented.replace(i, 1, "\n  ");
        std::cout << indented << "\n";
    }
}

}  // namespace

int RunDoctorCommand(const std::vector<std::string>& args) {
    std::string port;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port") {
            if (i + 1 >= args.size()) return UsageError("doctor", "--port needs a value");
            port = args[++i];
        } else if (args[i] == "--json") {
            json = true;
        } else {
            return UsageError("doctor", args[i] + ": no such option");
        }
    }
    JsonEvents events(json);
    if (!port.empty()) {
        const std::string device = PortArgumentDevice(port, PortSourcesFromEnvironment());
        if (device.empty()) {
            std::cerr << "zx917-download doctor: " << port << " names no serial port here\n";
            return kExitPort;
        }
        // The argument is shown as the name only when it resolved to another device, such as Com1
        // to a path; a device given directly appears once.
        report(device == port ? "" : port, device, events);
        // The exit status comes from a second diagnosis of the same device: 3 when something
        // blocks it, else 0.
        return DiagnosePort(device, RealMachine{}).blocked() ? kExitPort : kExitSuccess;
    }
    const auto ports = SystemPorts();
    if (ports.empty() && !json) std::cout << "The system lists no serial port.\n";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Only the first two listed ports get the labels Com1 and Com2; the ZX917_COM variables
        // are printed afterwards, and only in text mode.
        const std::string com = i < 2 ? "Com" + std::to_string(i + 1) : std::string();
        report(com, ports[i].path, events);
    }
    for (const char* var : {"ZX917_COM1", "ZX917_COM2"}) {
        if (const char* v = std::getenv(var); v != nullptr && *v != '\0' && !json)
            std::cout << var << " names " << v << "\n";
    }
    return kExitSuccess;
}

}  // namespace zx917
