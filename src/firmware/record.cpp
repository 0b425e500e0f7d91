/*
 * Reads download file sections. A marker line is searched for with a wildcard pattern. Then
 * length-prefixed records are taken one at a time, and the first bytes of each give a kind text
 * that recognises the Intel HEX and S-record end records.
 */
#include "firmware/record.h"

#include "link/wildcard.h"

namespace zx917 {

bool FindSectionMarker(FileSlot& file, const char* markerPattern) {
    std::string line;
    while (file.readLine(line)) {
        if (WildcardMatch(line, markerPattern)) return true;
    }
    return false;
}

std::span<const uint8_t> ReadRecord(FileSlot& file) {
    const auto length = file.take(2);
    if (length.size() < 2) return {};
    // The length is big-endian, so bytes 0x01 0x02 give N = 258 and the view returned spans 260
    // bytes.
    const std::size_t n = length[0] * 256u + length[1];
    // An out-of-range N and a file that ends inside the record both give the same empty view as a
    // file that ends at the length bytes.
    if (n < kMinRecordLength || n > kMaxRecordLength || file.take(n).size() < n) return {};
    return {length.data(), n + 2};
}

std::string RecordKindText(std::span<const uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string kind;
    // Starts after the two length bytes and stops before index 8, so at most six record bytes are
    // rendered.
    for (std::size_t i = 2; i < bytes.size() && i < 8; ++i) {
        const uint8_t b = bytes[i];
        if (b == 0x3A) {
            kind += ':';
        } else if (b == 0x53) {
            kind += 'S';
        } else {
            // A byte below 16 gets a single digit: 0x05 gives 5, while 0x1A gives 1A.
            if (b >= 16) kind += kHex[b >> 4];
            kind += kHex[b & 15];
        }
    }
    return kind;
}

bool IsLastRecordKind(const std::string& kind) {
    return kind.starts_with(":0001") || kind.starts_with("S7") || kind.starts_with("S8");
}

}  // namespace zx917
