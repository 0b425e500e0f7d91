/*
 * Parses the station's arguments into StationOptions in one pass from left to right and returns
 * the first problem as a message naming the option, or nothing when every argument is accepted. An
 * option that takes a value consumes the next argument, and a flag just sets its field. Fields no
 * argument names keep what the caller's StationOptions already held, so the defaults come from its
 * initialisers. The one check that needs two options together, --start with --file, runs only
 * after the loop.
 */
#include "station/station_options.h"

#include <cstdio>

#include "link/line_settings.h"

namespace zx917::station {

std::optional<std::string> ParseStationOptions(const std::vector<std::string>& args,
                                               StationOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // This is tested before any branch, so a value-taking option given as the last argument is
        // refused instead of read past the end. For example, with args {"--port"}: i is 0, i+1 is
        // 1, which is at least the size of 1, so the result is "--port needs a value".
        const bool takesValue = a == "--file" || a == "--port" || a == "--settings" ||
                                a == "--terminator" || a == "--history" || a == "--trusted-keys" || a == "--operator" ||
                                a == "--labels" || a == "--label-size" || a == "--print" || a == "--work-order" ||
                                a == "--batch-report" || a == "--slot";
        if (takesValue && i + 1 >= args.size()) return a + " needs a value";
        if (a == "--file") {
            o.file = args[++i];
        } else if (a == "--port") {
            // Each --port appends to the list, so repeated ports keep the order they were given
            // in, duplicates included.
            o.ports.push_back(args[++i]);
        } else if (a == "--settings") {
            o.settings = args[++i];
            if (!ParseLineSettings(o.settings))
                return "--settings " + o.settings + ": not a settings text such as 9600,n,8,1";
        } else if (a == "--terminator") {
            o.terminator = args[++i];
            if (!TerminatorNamed(o.terminator))
                return "--terminator " + o.terminator + ": one of crlf, cr, lf";
        } else if (a == "--history") {
            o.history = args[++i];
        } else if (a == "--trusted-keys") {
            o.trustedKeys = args[++i];
        } else if (a == "--slot") {
            const std::string slot = args[++i];
            const std::size_t eq = slot.find('=');
            // Refused cases are no '=' at all, an empty name ("=dev", where eq is 0) and an empty
            // device ("bench=", where eq+1 equals the size). The split is at the first '=', so
            // "a=b=c" gives the name "a" and the device "b=c".
            if (eq == 0 || eq == std::string::npos || eq + 1 == slot.size())
                return "--slot " + slot + ": NAME=DEV, such as \"bench 3=/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0\"";
            o.namedSlots.emplace_back(slot.substr(0, eq), slot.substr(eq + 1));
        } else if (a == "--batch-report") {
            o.batchReport = args[++i];
        } else if (a == "--work-order") {
            o.workOrder = args[++i];
        } else if (a == "--labels") {
            o.labels = args[++i];
        } else if (a == "--print") {
            o.printer = args[++i];
        } else if (a == "--label-size") {
            const std::string size = args[++i];
            char x = 0;
            // sscanf must fill all three: the width, exactly one separator character and the
            // height. For "62x29" that is 62, 'x' and 29. Each side must lie within 10..300 mm. On
            // refusal the fields may already hold the numbers that were read.
            if (std::sscanf(size.c_str(), "%lf%c%lf", &o.labelWidthMm, &x, &o.labelHeightMm) != 3 || (x != 'x' && x != 'X') ||
                o.labelWidthMm < 10 || o.labelHeightMm < 10 || o.labelWidthMm > 300 || o.labelHeightMm > 300)
                return "--label-size " + size + ": width x height in millimetres, such as 62x29";
        } else if (a == "--operator") {
            o.operatorName = args[++i];
        } else if (a == "--require-signature") {
            o.requireSignature = true;
        } else if (a == "--xon") {
            o.xon = true;
        } else if (a == "--start") {
            o.start = true;
        } else if (a == "--auto") {
            o.autoMode = true;
        } else if (a == "--also-newer") {
            o.alsoNewer = true;
        } else {
            return a + ": no such option";
        }
    }
    // Checked after the loop, so the order of --start and --file on the command line does not
    // matter.
    if (o.start && o.file.empty()) return "--start needs --file";
    return std::nullopt;
}

}  // namespace zx917::station
