// The download file: its four sections, and the check that a file is a download file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/file_slot.h"
#include "app/texts.h"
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
    AppState& app;
    FileSlot& file;
    Dialogs& dialogs;
    const TextTables& texts;
};

// True when the file is a download file and the user did not refuse the hardware change.
// An ask flag of 1 asks the hardware-change question; any other value never asks.
bool CheckDownloadFile(const FileCheckParts& parts, const std::string& path, int16_t ask);

// A file that the accepting check passed: the bytes it read, which are the bytes that go on
// the line, and the revision of its header.
struct CheckedFile {
    std::shared_ptr<const FileBytes> bytes;
    Rev7 revision;
};

// The check that accepts a file for a download (the chooser's, the command line's, the one
// before the estimate): CheckDownloadFile's on the bytes read once, and, before the
// hardware-change question, every record of every section read and its checksum verified, as
// the transfer will read them. A file cut short or with a damaged record is "This is not the
// download file." and nothing of it is ever sent. Nothing when the file is refused.
std::optional<CheckedFile> AcceptDownloadFile(const FileCheckParts& parts, const std::string& path,
                                              int16_t ask);

// Checks the header tags of the open file and rewinds it. Nothing on a read failure.
std::optional<bool> CheckFileHeader(const FileCheckParts& parts);

}  // namespace zx917
