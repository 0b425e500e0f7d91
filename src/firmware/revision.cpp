/*
 * Turns revision texts into numbers for ordering and counts how many single-byte code page bytes a
 * text takes. The ordering uses only the numeric part after the first two characters, and the
 * hardware check uses only the first character.
 */
#include "firmware/revision.h"

namespace zx917 {

double RevisionNumber(std::string_view revision) {
    // Skips the letter and separator at the front, as in A.01.02; a text of two characters or
    // fewer gives 0.
    if (revision.size() <= 2) return 0.0;
    double value = 0.0;
    double scale = 0.0;  // 0 before the decimal point, then 0.1, 0.01, ...
    for (const char c : revision.substr(2)) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        // Only the first point starts the fraction: for A.01.02 the digits give 1, then 1 + 0.0 +
        // 0.02 = 1.02. Any later point or other character ends the number.
        if (c == '.' && scale == 0.0) {
            scale = 0.1;
            continue;
        }
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        if (scale == 0.0) {
            value = value * 10 + digit;
        } else {
            value += digit * scale;
            scale /= 10;
        }
    }
    return value;
}

int AnsiByteLength(std::u32string_view text) {
    int n = 0;
    for (const char32_t c : text) n += (c >= 0x10 && c <= 0xFF) ? 1 : 2;
    return n;
}

int AnsiByteLengthUtf8(std::string_view s) {
    return AnsiByteLength(DecodeUtf8(s));
}

bool CurrentIsNewerOrEqual(const Rev7& current, const Rev7& selected) {
    return RevisionNumber(current) >= RevisionNumber(selected);
}

bool NeedsHardwareChange(const Rev7& current, const Rev7& fileRevision) {
    // An unknown current revision never asks for a hardware change.
    return !(current == kUnknownRevision) && current[0] != fileRevision[0];
}

}  // namespace zx917
