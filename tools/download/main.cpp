// zx917-download: the download program's operations from the command line.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/identity.h"
#include "download/commands.h"
#include "download/run_contract.h"

namespace {

// The top-level text: printed on stdout when no command is given or help is asked for, and on
// stderr after the error for an unknown command.
constexpr const char* kUsage = R"(usage: zx917-download COMMAND [OPTIONS]
       zx917-download COMMAND --help     the help of one command

Commands:
  check FILE...         check download files as the file chooser does
  identify --port DEV   identify the instrument and read its current revision
  download --port DEV --file FILE
                        identify, check the file and send it to the instrument
  doctor [--port DEV]   the serial ports, their adapters and what would stop a download
  history               the service record of every download
  report ID --pdf FILE  one attempt as a one-page service report for the customer
  sync                  deliver the service record to the organisation's (PostgreSQL)
  --help                show this text
  --version             show the version

DEV is a device (/dev/ttyUSB0, a /dev/serial/by-id/ name) or Com1 or Com2, which mean what
they mean in the wizard: $ZX917_COM1 and $ZX917_COM2, else the first and second port the
system lists, USB adapters first.
)";

// Options of the port commands, appended to both the identify and download texts so both describe
// them alike.
constexpr const char* kPortOptions = R"(  --port DEV            the port: a device, or Com1 or Com2
  --settings S          the line settings, as on the wizard's settings page (9600,n,8,1)
  --terminator T        crlf, cr or lf: the line end of the instrument's queries (crlf)
  --xon                 Xon/Xoff handshaking
  --trace FILE          every byte on the line with its time, direction and line settings,
                        and every time-out, resend, abort and restart, for support
  --tries N             identify up to N times, closing and reopening the port in between
                        (the instrument switched on late)
  --json                one JSON object per line on stdout: start, identified, message (a
                        message's text and detail), ask (a question put on standard input),
                        question (which one, the answer), progress (at most ten a second),
                        resend, restart, end (outcome, exit status, revision confirmed)
)";

// Signature options, shared by the check and download texts.
constexpr const char* kSignatureOptions = R"(  --trusted-keys DIR    the minisign public keys (*.pub) trusted, in place of those in
                        /etc/zx917/trusted-keys and /usr/share/zx917/trusted-keys (else
                        $ZX917_TRUSTED_KEYS)
  --require-signature   refuse a file without a signature (else $ZX917_SIGNATURES=require,
                        else "signatures = require" in /etc/zx917/policy.conf)
)";

// Each command's help, keyed by the command name. main also uses these keys to tell a known
// command from an unknown one, so every command needs an entry here. std::map keeps the keys in
// alphabetical order, which is the order --help prints them in. The identify and download texts
// end with kExitStatusHelp, while the others carry their own exit status lines.
const std::map<std::string, std::string> kCommandUsage = {
    {"check", std::string(R"(usage: zx917-download check [--json] [--trusted-keys DIR] [--require-signature] FILE...

Checks each download file as the file chooser does: the header, the end marker, every record
of every section with its checksum (Intel HEX and S-record), and the signature beside it
(FILE.minisig) against the trusted keys. Prints the revision, the length, the signature and
what each section sends, or where the file is damaged.
  --json                one JSON object per file on stdout
)") + kSignatureOptions + R"(
Exit status: 0 when every file passed, 5 when one was refused, 2 usage.
)"},
    {"identify", std::string(R"(usage: zx917-download identify --port DEV [OPTIONS]

Identifies the instrument and prints its current firmware revision. The instrument is left as
it was found: the identification does not enter the download mode (the identity answer
carries the revision).
  --download-mode       the wizard's whole identification: enter the download mode and read
                        the revision and the AMPS flag; the instrument then stays in its
                        download mode until it is switched off and on
)") + kPortOptions + "\n" +
                     zx917::kExitStatusHelp},
    {"download", std::string(R"(usage: zx917-download download --port DEV --file FILE [OPTIONS]

The wizard's road: the identification, the file's check with the hardware-change question,
the newer-or-equal warning, the estimate, "OK to start the download?", and the transfer with
its progress. Every attempt is kept in the service record.
  --file FILE           the download file
  --yes                 answer every question with OK; without it and without a terminal,
                        every question is answered Cancel
  --hardware-changed    answer OK to "Did you change the hardware?" (firmware for another
                        hardware generation than the instrument's)
  --also-newer          answer OK to "The Current Firmware Revision is newer. OK to
                        continue?" (the instrument at the file's revision or newer)
  --start               answer OK to "OK to start the download?"
  --answers-on-stdin    with --json: any other question is an "ask" event, answered by a line
                        on standard input (OK, anything else Cancel), for a program that puts
                        it to the engineer its own way
  --sha256 HEX          the file's SHA-256 as its check found it: a file that no longer has
                        it is refused before the port is opened (the station pins its file)
  --front-end NAME      who ran it, for the service record: "command line" (the default) or
                        "station"
  --history FILE        the service record (else $ZX917_HISTORY, else
                        $XDG_DATA_HOME/zx917/history.sqlite)
  --fleet-url URL       the organisation's record the attempt then goes to (else $ZX917_FLEET,
                        else url = in /etc/zx917/fleet.conf); a libpq connection string
  --operator NAME       who runs it (a production line's operator), kept in the record
)") + kSignatureOptions + kPortOptions + "\n" +
                     zx917::kExitStatusHelp},
    {"doctor", R"(usage: zx917-download doctor [--port DEV] [--json]

Every serial port the system lists (USB adapters first, as the wizard's Com1 and Com2 take
them) with its adapter and whatever would stop a download, each with its fix: the device
missing, no permission (or a group not yet active in this login), another program holding
the port, ModemManager or brltty in the way. With --port, that one port.
  --json                one JSON object per port on stdout

Exit status: 0 when nothing stands in the way (with --port), 3 when something does, 2 usage.
)"},
    {"history",
     R"(usage: zx917-download history [--limit N | --all] [--instrument TEXT] [--since DATE]
                             [--json | --csv] [--history FILE]
       zx917-download history --verify [--history FILE]
       zx917-download history --summary [--since DATE] [--instrument TEXT] [--json]
       zx917-download history --fleet [--fleet-url URL] [the same filters] [--json | --csv]
       zx917-download history --verify --fleet [--fleet-url URL]

The service record of every download, by the wizard, by this command and by the station,
newest first (20 unless --limit or --all): when, which instrument, from which revision to
which, which file (SHA-256), and the outcome. --instrument keeps the attempts whose identity
holds TEXT, in any case; --since those started on or after DATE (2026-12-01, UTC). The table
shows outcomes in words; JSON and CSV show them as tokens (success, failed,
aborted_by_instrument, port_lost, cancelled, interrupted, and running for an attempt whose
program still runs). In CSV a cell that begins with =, +, -, @, a tab or a carriage return
gets a leading apostrophe, so that a spreadsheet shows it as text and never as a formula.
--verify walks the hash chain that ties every row to the one before: it names the first row
that does not match and exits 1, or says the record is whole and exits 0.
The record is --history FILE, else $ZX917_HISTORY, else $XDG_DATA_HOME/zx917/history.sqlite
(~/.local/share/zx917/...). It stays when the package is removed.
--summary counts the attempts (every one since DATE: a shift) by outcome, by failure reason,
the most frequent first, and by operator.
--fleet reads the whole organisation's record instead: every machine's delivered attempts,
each with its host; with --verify it checks each machine's chain there and names every
attempt missing or altered on the server. The fleet is --fleet-url URL (a libpq connection
string), else $ZX917_FLEET, else url = in /etc/zx917/fleet.conf. Exit status 7 when it cannot
be reached or is not this program's.
)"},
    {"sync",
     R"(usage: zx917-download sync [--fleet-url URL] [--history FILE]

Delivers the service record's attempts that have ended to the organisation's record in
PostgreSQL, each exactly once: a row the server holds is never changed, and one whose hash
there differs from the row's here is a conflict, reported and never overwritten. Prints how
many were delivered, already there, in conflict and still waiting. The fleet is
--fleet-url URL (a libpq connection string; credentials by libpq's own means: ~/.pgpass, a
service file, peer or certificate), else $ZX917_FLEET, else url = in /etc/zx917/fleet.conf.
Exit status: 0 when nothing is waiting, 7 when the fleet cannot be reached or is not this
program's, 1 when the local record could not be read or written, 2 usage.
)"},
    {"report",
     R"(usage: zx917-download report ID (--pdf FILE | --html FILE) [OPTIONS]

One attempt of the service record (its id, as history --json shows it) as a one-page report
for the customer: the result in words (with the reason for a failure), the instrument's model,
serial number and firmware before and after, the file's name, size and SHA-256, the times in
local time, the engineer, a line for the signature, and in its footer the attempt's id and
record hash. An attempt whose row fails the record's hash chain gets no report.
  --pdf FILE            write the report as PDF
  --html FILE           write the report as HTML
  --engineer NAME       the engineer's name (else the full name of the account that ran it)
  --customer NAME       the customer's name (else a line to write it on)
  --site NAME           where the instrument stands (else a line to write it on)
  --history FILE        the service record (else $ZX917_HISTORY, else
                        $XDG_DATA_HOME/zx917/history.sqlite)
)"},
};

}  // namespace

// Dispatches to one command with the remaining arguments and returns that command's status as the
// process's exit status.
int main(int argc, char** argv) {
    // argv[0], the program name, is left out; args holds only what the user typed.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help without a command is accepted in three spellings, but only as the first argument.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // The exit status table follows the general usage, the same table the identify and
        // download texts end with.
        std::cout << kUsage << "\n" << zx917::kExitStatusHelp;
        // Every command's own options too, for the manual page made from this text.
        if (!args.empty()) {
            // Printed in map order: check, doctor, download, history, identify, report, sync.
            for (const auto& [name, text] : kCommandUsage) std::cout << "\nCommand " << name << ":\n  " << text;
        }
        // An empty command line exits 2 after the usage, since a command was expected; an explicit
        // request for help exits 0.
        return args.empty() ? zx917::kExitUsage : zx917::kExitSuccess;
    }
    // --version counts only as the first argument; after a command it reaches that command's own
    // parser.
    if (args[0] == "--version") {
        std::cout << "zx917-download " << zx917::kVersion << "\n";
        return 0;
    }
    // The command is copied before the erase below, which would invalidate a reference to args[0].
    const std::string command = args[0];
    // The command runners see only their own options, starting at index 0.
    args.erase(args.begin());
    // One lookup both validates the command and keeps its help text for the --help check below.
    const auto usage = kCommandUsage.find(command);
    // An unknown command prints the usage to stderr, not stdout, and exits 2.
    if (usage == kCommandUsage.end()) {
        std::cerr << "zx917-download: unknown command '" << command << "'\n" << kUsage;
        return zx917::kExitUsage;
    }
    // --help or -h anywhere among the options shows the command's text and exits 0 before any
    // parsing, even where it stands as another option's value, as in --file --help.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            // The text goes to stdout, and the command itself never runs.
            std::cout << usage->second;
            return zx917::kExitSuccess;
        }
    }
    // Commands are matched by name in turn; only names present in kCommandUsage get this far.
    if (command == "check") return zx917::RunCheckCommand(args);
    if (command == "identify") return zx917::RunIdentifyCommand(args);
    if (command == "download") return zx917::RunDownloadCommand(args);
    if (command == "doctor") return zx917::RunDoctorCommand(args);
    if (command == "report") return zx917::RunReportCommand(args);
    if (command == "sync") return zx917::RunSyncCommand(args);
    // history is the fall-through: every other key of kCommandUsage is matched above, so a command
    // added to the map needs its own line here or it runs history.
    return zx917::RunHistoryCommand(args);
}
