/*
 * Appends a "match" object and a "verdict" to the instrument's JSON report. For each section in
 * SectionTable, it compares the records the instrument accepted with those read from the download
 * file after the section's marker. The verdict is success only when the file opened, every area
 * matched and the instrument confirmed the new revision.
 */
#include "sim/expect.h"

#include "app/file_slot.h"
#include "firmware/download_file.h"
#include "firmware/record.h"

namespace zx917 {

std::string AddExpectation(const std::string& report, const Instrument& inst,
                           const std::string& downloadFile) {
    FileSlot file;
    const bool opened = file.open(downloadFile);
    std::string match;
    bool all = opened;
    for (const Section& s : SectionTable) {
        const std::string area = std::string("P") + s.area.select[2];
        std::vector<std::vector<uint8_t>> want;
        if (opened && FindSectionMarker(file, s.marker)) {
            for (auto rec = ReadRecord(file); !rec.empty(); rec = ReadRecord(file)) {
                // The two length bytes are dropped to compare like with like, as the instrument
                // stores bodies only.
                want.emplace_back(rec.begin() + 2, rec.end());
                if (IsLastRecordKind(RecordKindText(rec))) break;
            }
        }
        const auto it = inst.areas().find(area);
        // A missing P4 counts as matching when the amps flag is '0', which leaves that section
        // out.
        const bool skipped = it == inst.areas().end() && area == "P4" && inst.ampsFlag() == '0';
        const bool ok = skipped || (it != inst.areas().end() && it->second == want);
        all = all && ok;
        match += (match.empty() ? "" : ", ") + ("\"" + area + "\": ") + (ok ? "true" : "false");
    }
    const bool success = all && inst.confirmed();
    // The report is cut at its last closing brace and trailing spaces, then closed again with the
    // two new keys.
    std::string out = report.substr(0, report.rfind('}'));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out + ",\n  \"match\": {" + match + "},\n  \"verdict\": \"" +
           (success ? "success" : "failure") + "\"\n}\n";
}

}  // namespace zx917
