// The options of the commands that talk to the instrument (identify, download), read with a
// word for each one that is wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "link/qt/port_list.h"

namespace zx917 {

enum class PortCommand { Identify, Download };

struct PortOptions {
    std::string port, settings = kDefaultSettings, terminator = kDefaultTerminator, trace, file;
    std::string history;  // the service record; $ZX917_HISTORY or the default when empty
    bool xon = false;
    bool yes = false;
    // One question each, answered OK beforehand by a front end that asked the engineer its
    // own way (the station): firmware for other hardware, the instrument at the file's
    // revision or newer, "OK to start the download?". Any other question keeps its answer.
    bool hardwareChanged = false, alsoNewer = false, start = false;
    // The other questions are put on standard output (an "ask" event) and answered by a line
    // on standard input: OK, or anything else for Cancel.
    bool answersOnStdin = false;
    std::string frontEnd = "command line";  // as the service record names who ran it
    // The SHA-256 the file must have: a front end that checked the file itself (the station)
    // pins it, so a file replaced since that check is refused before the port is opened.
    std::string sha256;
    bool json = false;
    bool downloadMode = false;  // identify: also enter the download mode (the AMPS flag)
    int tries = 1;  // identifications, as an engineer pressing Next again after a failure
    // download: --trusted-keys DIR in place of the site's and the shipped keys;
    // --require-signature: an unsigned file is refused.
    std::string trustedKeys;
    bool requireSignature = false;
    // The organisation's record each attempt goes to: --fleet-url, else ZX917_FLEET, else
    // /etc/zx917/fleet.conf, read as the command starts; none when empty.
    std::string fleetUrl;
    std::string operatorName;  // download: --operator NAME, into the record
    // What "Com1" and "Com2" stand for: the variables ZX917_COM<n>, read once as the command starts.
    PortSources comSources = PortSourcesFromEnvironment();
};

// Nothing when the options are right; else what is wrong, naming the option.
std::optional<std::string> ParsePortOptions(const std::vector<std::string>& args,
                                            PortCommand command, PortOptions& options);

// --trusted-keys DIR and --require-signature at args[i] (moving i past a value); false for any
// other argument, or with why set when the folder is not given.
bool ParseTrustOption(const std::vector<std::string>& args, std::size_t& i, std::string& keys, bool& require,
                      std::optional<std::string>& why);

// Says what is wrong on stderr and returns the usage exit status.
int UsageError(const std::string& command, const std::string& why);

}  // namespace zx917
