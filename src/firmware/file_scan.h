// Walks the sections and records of a download file the way the transfer reads them, with each
// record's own checksum (Intel HEX and S-record): what a file must pass before it is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/file_slot.h"

namespace zx917 {

struct SectionScan {
    std::string name;
    int64_t records = 0;
    int64_t bytes = 0;  // what goes on the line: length bytes and record
};

struct FileScan {
    bool ok = false;
    std::vector<SectionScan> sections;
    std::string error;   // what went wrong, for a person
    int64_t offset = 0;  // file offset (from 0) of the failure
    std::string section;
};

// From the open file's first byte: every section's marker, in the order the transfer sends
// them, and every record of it up to its last. The file is left at the end of the last section.
FileScan ScanDownloadFile(FileSlot& file, bool verifyChecksums);
FileScan ScanDownloadFile(const std::string& path, bool verifyChecksums);

// True when the record (length bytes included) carries a valid Intel HEX or S-record checksum.
bool RecordChecksumOk(std::span<const uint8_t> record);

}  // namespace zx917
