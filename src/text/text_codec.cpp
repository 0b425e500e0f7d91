/*
 * Converts text between UTF-8, code points and Latin-1, and formats it for JSON and CSV output and
 * for revision display. Decoding turns each malformed byte into one replacement character, and
 * encoding replaces surrogates and values above 0x10FFFF. ValidUtf8 chains the two, so later
 * stages such as JsonString see only valid sequences.
 */
#include "text/text_codec.h"

#include <cstdio>

namespace zx917 {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: C0–DF two, E0–EF three, F0–F7 four; a stray continuation
        // byte or F8–FF gives 0.
        const std::size_t len = b < 0x80         ? 1
                                : (b >> 5) == 6  ? 2
                                : (b >> 4) == 14 ? 3
                                : (b >> 3) == 30 ? 4
                                                 : 0;
        // Keeps the lead byte's payload bits; for C3 the mask is 0x1F, giving 3, and a following
        // A9 makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = len <= 1 ? b : (b & (0x7F >> len));
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            valid = (cont & 0xC0) == 0x80;
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out.push_back(kReplacementChar);
            // Advances one byte only, so a valid sequence that starts inside the bad one is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view bytes) {
    return EncodeUtf8(DecodeUtf8(bytes));
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::u32string text;
    // Each Latin-1 byte is its own code point, so 0xE9 becomes C3 A9.
    for (const char c : latin1) text.push_back(static_cast<unsigned char>(c));
    return EncodeUtf8(text);
}

std::string CrLfToLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows; a lone CR is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : ValidUtf8(utf8)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string CsvField(std::string_view text) {
    // Quoted only when a comma, quote, CR or LF is present; a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string StripFillers(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Removes NUL, space and underscore anywhere in the text, not only at its ends.
        if (c != '\0' && c != ' ' && c != '_') out.push_back(c);
    }
    return out;
}

std::string Trimmed(std::string_view text, std::string_view strip) {
    const std::size_t from = text.find_first_not_of(strip);
    // Text made only of stripped characters, or empty text, gives an empty string.
    if (from == std::string_view::npos) return {};
    return std::string(text.substr(from, text.find_last_not_of(strip) - from + 1));
}

}  // namespace zx917
