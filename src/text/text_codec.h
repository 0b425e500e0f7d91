// Text conversions in one place: the instrument's and the download file's single-byte text
// (Latin-1) and the UTF-8 of terminals, reports and the file system; message line breaks;
// JSON and CSV quoting; the fillers of revision fields. No toolkit.
#pragma once

#include <string>
#include <string_view>

namespace zx917 {

// UTF-8 and code points; a byte that is not valid UTF-8 becomes U+FFFD.
inline constexpr char32_t kReplacementChar = 0xFFFD;
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
// Bytes that should be UTF-8 (a name, a path): as they are where valid, U+FFFD where not.
std::string ValidUtf8(std::string_view bytes);

// Single-byte text (the instrument's answers, revisions) as UTF-8, one character a byte.
std::string Latin1ToUtf8(std::string_view latin1);

// Message texts break their lines with CR LF; terminals and widgets want LF.
std::string CrLfToLf(std::string_view text);

// A JSON string, quotes included, of UTF-8 text: the quote, the backslash and every control
// character escaped; invalid UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view utf8);

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// The text without its NUL, space and underscore characters: a revision field as shown.
std::string StripFillers(std::string_view text);

// The text without these characters at its start and end (blanks, tabs and line ends by default).
std::string Trimmed(std::string_view text, std::string_view strip = " \t\r\n");

}  // namespace zx917
