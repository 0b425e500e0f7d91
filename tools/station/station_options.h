// The station's command line: the file, the ports, the line settings as zx917-download takes
// them, and whether it starts at once or waits for instruments by itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zx917::station {

struct StationOptions {
    std::string file;                // --file: checked as the chooser checks it
    std::vector<std::string> ports;  // --port DEV, each ticked
    // --slot NAME=DEV: a named slot bound to a device (a hub's socket, /dev/serial/by-path/...),
    // ticked, shown by its name.
    std::vector<std::pair<std::string, std::string>> namedSlots;
    std::string settings = "9600,n,8,1";
    std::string terminator = "crlf";  // crlf, cr or lf, as zx917-download takes it
    bool xon = false;
    bool start = false;      // --start: every ticked port at once
    bool autoMode = false;   // --auto: idle ports asked for an instrument every few seconds
    bool alsoNewer = false;  // --also-newer: instruments at the file's revision or newer too
    std::string history;     // --history FILE: the service record; the default when empty
    std::string trustedKeys;        // --trusted-keys DIR: the keys trusted in place of the site's
    bool requireSignature = false;  // --require-signature: unsigned files refused
    std::string operatorName;       // --operator NAME, else asked once at start; in every attempt
    std::string labels;             // --labels DIR: a label PDF for each unit that passed
    double labelWidthMm = 62, labelHeightMm = 29;  // --label-size WxH
    std::string printer;            // --print PRINTER: each label to that CUPS printer too
    std::string workOrder;          // --work-order FILE: only these serial numbers, each once
    std::string batchReport;        // --batch-report FILE.csv: a line per attempt of the batch
};

// Nothing when the arguments (without the program's name) are right; else what is wrong,
// naming the option.
std::optional<std::string> ParseStationOptions(const std::vector<std::string>& args,
                                               StationOptions& options);

inline constexpr const char* kStationUsage = R"(usage: zx917-station [OPTIONS]

Brings a batch of ZX917 instruments to the same firmware at once: one row per serial port, each
download in a process of its own (zx917-download), each with its progress and verdict. Every
attempt goes into the service record with the front end "station".
  --file FILE      the download file, checked as the wizard's file chooser checks it
  --slot NAME=DEV  a slot: a name for a port (a hub's socket: /dev/serial/by-path/... keeps
                   the slot when a cable is replaced), ticked; the slots come first, by name
  --port DEV       a port to use (ticked); may be given more than once. The serial ports the
                   system lists are shown too, unticked, USB adapters first
  --settings S     the line settings, as on the wizard's settings page (9600,n,8,1)
  --terminator T   crlf, cr or lf: the line end of the instrument's queries (crlf)
  --xon            Xon/Xoff handshaking
  --start          start every ticked port at once
  --auto           automatic mode: every idle ticked port is asked for an instrument every
                   few seconds; a new serial number starts its download by itself
  --also-newer     also download into instruments at the file's revision or newer
  --history FILE   the service record (else $ZX917_HISTORY, else
                   $XDG_DATA_HOME/zx917/history.sqlite)
  --trusted-keys DIR     the minisign public keys (*.pub) trusted, in place of those in
                         /etc/zx917/trusted-keys and /usr/share/zx917/trusted-keys (else
                         $ZX917_TRUSTED_KEYS)
  --work-order FILE      only the serial numbers listed (one a line, or a CSV with a serial
                         column), each once: an instrument is identified before it is flashed
  --batch-report FILE    the batch as CSV, a line per attempt (time, port, serial number,
                         state, result, seconds, file, attempt, operator), kept up to date
  --labels DIR           after each success, a one-label PDF there: the serial number, the new
                         revision, the date and the attempt, as text and as a QR code
  --label-size WxH       the label in millimetres (62x29)
  --print PRINTER        each label to that CUPS printer too
  --operator NAME        who runs the station, kept with every attempt; else asked at start
                         (a badge scanner may type it, ending with Enter)
  --require-signature    refuse a file without a signature (else ZX917_SIGNATURES=require,
                         else "signatures = require" in /etc/zx917/policy.conf)
  --help           show this text
  --version        show the version
)";

}  // namespace zx917::station
