// zx917-download check: the download-file check of the file chooser, plus a walk of every
// record with its checksum, for each file given.
#include <iostream>

#include "app/app_state.h"
#include "app/file_slot.h"
#include "app/texts.h"
#include "download/commands.h"
#include "download/run_contract.h"
#include "download/json_events.h"
#include "download/options.h"
#include "firmware/download_file.h"
#include "firmware/file_scan.h"
#include "firmware/revision.h"
#include "terminal_dialogs.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

// Runs the file chooser's own check through terminal dialogs and, only if the file passes, scans
// every record with its checksum (ScanDownloadFile with true). It returns true only when both the
// check and the scan succeed, and it reports one Check event per file in JSON mode, or a
// plain-text block otherwise.
bool checkOne(const std::string& path, const TextTables& texts, const SignatureTrust& trust, JsonEvents& json) {
    TerminalDialogs dialogs;
    // In JSON mode the dialogs are quieted, so the file's outcome is reported only through the
    // JSON event.
    dialogs.setQuiet(json.on());
    if (!json.on()) std::cout << path << ":\n";
    const auto checked = CheckDownloadFile({dialogs, texts, trust}, path);
    // A rejected file is never scanned: its message, with CR LF turned into LF, and its detail are
    // the whole report.
    if (!checked) {
        if (!json.on()) std::cout << "  rejected: " << CrLfToLf(dialogs.lastMessage()) << "\n  " << dialogs.lastDetail() << "\n";
        json.send(RunEvent::Check, {{"file", path}, {"ok", false}, {"error", CrLfToLf(dialogs.lastMessage())},
                            {"detail", dialogs.lastDetail()}});
        return false;
    }
    const FileScan scan = ScanDownloadFile(path, true);
    if (json.on()) {
        int64_t records = 0;
        // The JSON record count is summed over all sections: sections of 10 and 5 records report
        // 15.
        for (const SectionScan& s : scan.sections) records += s.records;
        json.send(RunEvent::Check, {{"file", path},
                            {"ok", scan.ok},
                            {"revision", Latin1ToUtf8(StripFillers(checked->revision.str()))},
                            {"length", int64_t{checked->length}},
                            {"signature", JsonEvents::signature(checked->signature)},
                            {"records", records},
                            {"error", scan.ok ? std::string() : scan.error},
                            {"section", scan.section},
                            {"offset", scan.offset}});
        // JSON mode ends here; the plain-text report below is never printed alongside it.
        return scan.ok;
    }
    std::cout << "  revision: " << Latin1ToUtf8(StripFillers(checked->revision.str())) << "\n";
    std::cout << "  length: " << checked->length << " bytes\n";
    std::cout << "  signature: " << checked->signature.words() << "\n";
    for (const SectionScan& s : scan.sections) {
        std::cout << "  " << s.name << ": " << s.records << " records, " << s.bytes << " bytes\n";
    }
    // A scan failure is printed in the report on stdout and again on stderr with the path, so it
    // shows even when stdout is discarded.
    if (!scan.ok) {
        std::cout << "  read failure in section " << scan.section << " at offset " << scan.offset
                  << ": " << scan.error << "\n";
        std::cerr << path << ": " << scan.error << " (section " << scan.section << ", offset "
                  << scan.offset << ")\n";
    }
    return scan.ok;
}

}  // namespace

// Arguments are offered to ParseTrustOption first; a bad value it reports, or any other unknown
// "--" word, stops the command with a usage error before anything is checked.
int RunCheckCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool json = false, require = false;
    std::string keys;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> bad;
        if (ParseTrustOption(args, i, keys, require, bad)) {
            if (bad) return UsageError("check", *bad);
        } else if (a == "--json") {
            json = true;
        } else if (a.starts_with("--")) {
            return UsageError("check", a + ": no such option");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return UsageError("check", "no file given");
    TextTables texts;
    InitMessages(texts);
    std::string note;
    // A trust note is only a warning; the command goes on checking.
    const SignatureTrust trust = TrustAtStartUp(keys, require, note);
    if (!note.empty()) std::cerr << "zx917-download: warning: " << note << "\n";
    JsonEvents events(json);
    bool all = true;
    // checkOne is called before "&& all", so every file is still checked after a failure: with a
    // bad A and a good B, both are checked and the command returns kExitRefused.
    for (const std::string& f : files) all = checkOne(f, texts, trust, events) && all;
    return all ? kExitSuccess : kExitRefused;
}

}  // namespace zx917
