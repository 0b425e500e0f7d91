/*
 * Parses the options of the port commands and the shared signature options, and prints usage
 * errors. ParsePortOptions walks the arguments once, filling the caller's PortOptions and
 * returning the first error text, or nullopt when all is well. Options only a download takes are
 * recognised only for PortCommand::Download, so identify reports them as no such option, and
 * --download-mode is recognised only for the other commands. After the loop it resolves the fleet
 * URL and checks the options that must be present, so their order on the command line does not
 * matter. ParseTrustOption advances the caller's index itself, and UsageError turns an error text
 * into the printed message and kExitUsage.
 */
#include "download/options.h"

#include <iostream>

#include "download/run_contract.h"
#include "fleet/fleet_url.h"
#include "link/line_settings.h"

namespace zx917 {

namespace {

// Digits only, at most four of them, so stoi cannot overflow and a sign is refused: "0100" gives
// 100, while "101" fails the range 1 to 100. out is written before the range check.
bool number(const std::string& text, int from, int to, int& out) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(text);
    return out >= from && out <= to;
}

}  // namespace

std::optional<std::string> ParsePortOptions(const std::vector<std::string>& args,
                                            PortCommand command, PortOptions& o) {
    const bool download = command == PortCommand::Download;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Knowing which options take a value before the branches lets a missing value be reported,
        // as "--port needs a value", before any branch reads args[++i].
        const bool takesValue = a == "--port" || a == "--settings" || a == "--trace" ||
                                a == "--terminator" || a == "--tries" || a == "--history" ||
                                (a == "--front-end" && download) ||
                                (a == "--file" && download) || (a == "--sha256" && download) ||
                                (a == "--fleet-url" && download) || (a == "--operator" && download);
        if (takesValue && i + 1 >= args.size()) return a + " needs a value";
        std::optional<std::string> bad;
        // The signature options are tried first and only for a download; ParseTrustOption moves i
        // past any value it consumes.
        if (download && ParseTrustOption(args, i, o.trustedKeys, o.requireSignature, bad)) {
            if (bad) return bad;
        } else if (a == "--operator" && download) {
            o.operatorName = args[++i];
        } else if (a == "--fleet-url" && download) {
            o.fleetUrl = args[++i];
        } else if (a == "--port") {
            o.port = args[++i];
        } else if (a == "--settings") {
            o.settings = args[++i];
            // The settings text is stored as given and only checked here.
            if (!ParseLineSettings(o.settings))
                return "--settings " + o.settings + ": not a settings text such as 9600,n,8,1";
        } else if (a == "--trace") {
            o.trace = args[++i];
        } else if (a == "--history") {
            o.history = args[++i];
        } else if (a == "--file" && download) {
            o.file = args[++i];
        } else if (a == "--sha256" && download) {
            o.sha256 = args[++i];
            // Lower-case only: upper-case hex digits are refused.
            if (o.sha256.size() != 64 || o.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
                return "--sha256 " + o.sha256 + ": 64 lower-case hex digits, as sha256sum prints them";
        } else if (a == "--terminator") {
            const auto terminator = TerminatorNamed(args[++i]);
            // i already points at the value, so the message names what was given.
            if (!terminator) return "--terminator " + args[i] + ": one of crlf, cr, lf";
            o.terminator = *terminator;
        } else if (a == "--tries") {
            if (!number(args[++i], 1, 100, o.tries))
                return "--tries " + args[i] + ": a number from 1 to 100";
        } else if (a == "--xon") {
            o.xon = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--yes" && download) {
            o.yes = true;
        } else if (a == "--hardware-changed" && download) {
            o.hardwareChanged = true;
        } else if (a == "--also-newer" && download) {
            o.alsoNewer = true;
        } else if (a == "--start" && download) {
            o.start = true;
        } else if (a == "--answers-on-stdin" && download) {
            o.answersOnStdin = true;
        } else if (a == "--front-end" && download) {
            o.frontEnd = args[++i];
            if (o.frontEnd != "command line" && o.frontEnd != "station")
                return "--front-end " + o.frontEnd + ": \"command line\" or \"station\"";
        } else if (a == "--download-mode" && !download) {
            o.downloadMode = true;
        } else {
            return a + ": no such option";
        }
    }
    std::string note;
    // Resolved for every command, also when no --fleet-url was given; a note from the resolution
    // is a warning, not an error.
    o.fleetUrl = FleetUrlAtStartUp(o.fleetUrl, note);
    if (!note.empty()) std::cerr << "zx917-download: warning: " << note << "\n";
    if (o.port.empty()) return "--port is missing (a device such as /dev/ttyUSB0, or Com1)";
    if (download && o.file.empty()) return "--file is missing (the download file)";
    // The questions are put to the caller as JSON ask events, so answering them on standard input
    // needs the JSON stream.
    if (o.answersOnStdin && !o.json) return "--answers-on-stdin needs --json (the questions are its events)";
    return std::nullopt;
}

// Returns true when the argument is one of its two options, also when --trusted-keys lacks its
// value; then why holds the error and the caller returns it.
bool ParseTrustOption(const std::vector<std::string>& args, std::size_t& i, std::string& keys, bool& require,
                      std::optional<std::string>& why) {
    if (args[i] == "--require-signature") {
        require = true;
    } else if (args[i] == "--trusted-keys") {
        if (i + 1 >= args.size()) why = "--trusted-keys needs a value";
        else keys = args[++i];
    } else {
        return false;
    }
    return true;
}

// Names the command twice, in the prefix and in the --help hint, and always returns kExitUsage for
// the caller to return.
int UsageError(const std::string& command, const std::string& why) {
    std::cerr << "zx917-download " << command << ": " << why << " (see zx917-download " << command
              << " --help)\n";
    return kExitUsage;
}

}  // namespace zx917
