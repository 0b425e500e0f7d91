/*
 * Checks the records of a download file on the way to accepting it. The walk goes through the
 * sections in SectionTable order, finding each marker and then reading records until a last-kind
 * record ends the section. The first failure stops the walk and records its section, offset and
 * reason, and ok is set only after every section passes. The path overload only opens the file and
 * passes it to the FileSlot overload.
 */
#include "firmware/file_scan.h"

#include "firmware/download_file.h"
#include "firmware/record.h"

namespace zx917 {

// Bytes 0 and 1 are the length bytes, and byte 2 selects the format: 0x3A is Intel HEX and 0x53 is
// S-record. Any other value fails.
bool RecordChecksumOk(std::span<const uint8_t> record) {
    if (record.size() < 3) return false;
    unsigned sum = 0;
    if (record[2] == 0x3A) {
        // count, address (2), type, data, checksum: the two's-complement sum is 0.
        const std::size_t body = record.size() - 3;
        // The count plus 5 (address 2, type and checksum, with the count byte itself) must equal
        // the bytes after the first three. For example, a count of 2 needs a body of 7.
        if (body < 5 || record[3] + 5u != body) return false;
        for (std::size_t i = 3; i < record.size(); ++i) sum += record[i];
        return (sum & 0xFF) == 0;
    }
    if (record[2] == 0x53) {
        // type, count, address, data, checksum: the ones'-complement sum of count..data.
        if (record.size() < 6 || record[3] > 9) return false;
        const std::size_t body = record.size() - 4;
        if (record[4] + 1u != body) return false;
        for (std::size_t i = 4; i < record.size(); ++i) sum += record[i];
        return (sum & 0xFF) == 0xFF;
    }
    return false;
}

FileScan ScanDownloadFile(const std::string& path, bool verifyChecksums) {
    FileSlot file;
    if (!file.open(path)) {
        FileScan scan;
        scan.error = "could not open the file";
        return scan;
    }
    return ScanDownloadFile(file, verifyChecksums);
}

FileScan ScanDownloadFile(FileSlot& file, bool verifyChecksums) {
    FileScan scan;
    if (!file.seek(1)) {
        scan.error = "could not open the file";
        return scan;
    }
    for (const Section& s : SectionTable) {
        std::string name(s.tag);
        // Each tag ends in a colon, so "MPU:" is reported as "MPU".
        name.pop_back();  // drop the colon
        scan.section = name;
        if (!FindSectionMarker(file, s.marker)) {
            scan.error = "no [" + name + "] marker line";
            scan.offset = file.bytesRead();
            return scan;
        }
        SectionScan sec{name};
        for (;;) {
            // The offset is taken before the read, so a failure points at the start of the bad
            // record.
            const int64_t at = file.bytesRead();
            const auto record = ReadRecord(file);
            if (record.empty()) {
                scan.error = "record cut short or length out of range";
                scan.offset = at;
                return scan;
            }
            if (verifyChecksums && !RecordChecksumOk(record)) {
                scan.error = "record checksum does not match";
                scan.offset = at;
                return scan;
            }
            ++sec.records;
            sec.bytes += static_cast<int64_t>(record.size());
            // The last record is counted before the break, and the next marker search goes on from
            // here.
            if (IsLastRecordKind(RecordKindText(record))) break;
        }
        scan.sections.push_back(sec);
    }
    scan.ok = true;
    // On success, section is left empty. On failure, it still names the section that failed.
    scan.section.clear();
    return scan;
}

}  // namespace zx917
