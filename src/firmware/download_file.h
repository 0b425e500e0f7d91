// The download file: its four sections, and the check that a file is a download file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs.h"
#include "app/file_slot.h"
#include "app/texts.h"
#include "firmware/chosen_file.h"
#include "link/command_script.h"

namespace zx917 {

// A section of the file: its header tag and marker line, and the memory area of the command
// script that receives it.
struct Section {
    const char* tag;     // header tag
    const char* marker;  // pattern of the section's marker line
    const Area& area;    // stage, select command and answers
};

inline constexpr std::array<Section, 4> SectionTable = {{
    {"MDSP:", "*[[]MDSP*", kAreas[0]},
    {"CDMA:", "*[[]CDMA*", kAreas[1]},
    {"AMPS:", "*[[]AMPS*", kAreas[2]},
    {"MPU:", "*[[]MPU]*", kAreas[3]},
}};
inline constexpr int kAmpsSection = 2;
inline constexpr int kMinDownloadFileLength = 66;
inline constexpr const char* kEndMarkerPattern = "*EOF]*";

struct FileCheckParts {
    Dialogs& dialogs;
    const TextTables& texts;
    const SignatureTrust& trust;  // the keys and the policy the file's signature is held to
};

// The file read once and its header, revision and end marker checked; the value when it is a
// download file and the engineer did not refuse the hardware change. With the instrument's
// revision in `askAgainst`, a file for other hardware asks that question; without, never.
// Its signature beside it is checked as well: one that does not hold refuses the file, and so
// does none under the require policy. It writes nothing anywhere: the value is the result.
std::optional<CheckedFile> CheckDownloadFile(const FileCheckParts& parts, const std::string& path,
                                             const std::optional<Rev7>& askAgainst = std::nullopt);

// The check that accepts a file for a download (the chooser's, the command line's, the
// station's, the one before the estimate): CheckDownloadFile's, and, before the
// hardware-change question, every record of every section read and its checksum verified, as
// the transfer will read them. A file cut short or with a damaged record is "This is not the
// download file." and nothing of it is ever sent. Nothing when the file is refused.
std::optional<CheckedFile> AcceptDownloadFile(const FileCheckParts& parts, const std::string& path,
                                              const std::optional<Rev7>& askAgainst = std::nullopt);

}  // namespace zx917
