// Wildcard matching, revision numbers, filler stripping, byte lengths and the fixed field.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/texts.h"
#include "firmware/revision.h"
#include "link/wildcard.h"
#include "text/text_codec.h"

namespace zx917 {
namespace {

// The cases show the pattern rules: the whole text must match and case matters; '*' takes any run,
// even an empty one; '?' takes one character; '#' takes one digit; '[a-c]' takes a set or range
// and '[!a-c]' its complement; and "[[]" stands for a literal '['.
TEST(Wildcard_Rules, MatchesWholeTextCaseSensitive) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // For example, "abcbd" fails "a*bc" because the text must end with "bc".
    const Case cases[] = {
        {"DOWNLOAD READY", "DOWNLOAD READY*", true}, {"download ready", "DOWNLOAD READY*", false}, {"DOWNLOAD READ", "DOWNLOAD READY*", false},
        {"P2A", "P2A*", true}, {"P2AX", "P2A*", true}, {"xP2A", "P2A*", false},
        {"0,\"No error\"", "*,\"*", true}, {"0 No error", "*,\"*", false}, {"[MDSP]", "*[[]MDSP*", true},
        {"junk[MDSP] rev", "*[[]MDSP*", true}, {"MDSP]", "*[[]MDSP*", false}, {"[MPU]", "*[[]MPU]*", true},
        {"[MPU", "*[[]MPU]*", false}, {"EOF]", "*EOF]*", true}, {"OF]", "*EOF]*", false},
        {"A1", "?#", true}, {"AB", "?#", false}, {"A", "?#", false},
        {"b", "[a-c]", true}, {"d", "[a-c]", false}, {"d", "[!a-c]", true},
        {"b", "[!a-c]", false}, {"x", "[xyz]", true}, {"", "*", true},
        {"", "?", false}, {"abc", "a*c", true}, {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false}, {"A.HEX", "*.HEX", true}, {"A.hex", "*.HEX", false},
        {"README", "*.*", false}, {"[", "[", true}, {"RESTART:P2", "RESTART:*", true},
        {"xxABORTyy", "*ABORT*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    }
}

// The number is read from the third character onward, so the letter is ignored; a leading blank is
// allowed ("A. 3.50" reads as 3.5); no digits there, or a text shorter than three characters,
// reads as 0.
TEST(RevisionNumber_Values, ReadsNumberFromThirdCharacter) {
    struct Case {
        std::string text;
        double value;
    };
    // For example, "B.02.10" reads as 2.1.
    const Case cases[] = {
        {"A.01.02", 1.02}, {"B.02.10", 2.1}, {"?.??.??", 0.0}, {std::string(7, '\0'), 0.0},
        {"X.XX.XX", 0.0},  {"A. 3.50", 3.5}, {"A.1    ", 1.0}, {"AB", 0.0},
        {"C.10.00", 10.0}, {"A.02.00", 2.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RevisionNumber(c.text), c.value) << c.text;
    // The newer-or-equal warning compares the digits alone.
    EXPECT_TRUE(CurrentIsNewerOrEqual(Rev7("A.02.00"), Rev7("B.01.00")));
    // Here 1.00 is below 2.00, so the result is false even though 'B' comes after 'A'.
    EXPECT_FALSE(CurrentIsNewerOrEqual(Rev7("B.01.00"), Rev7("A.02.00")));
    EXPECT_TRUE(CurrentIsNewerOrEqual(Rev7("A.01.02"), Rev7("A.01.02")));
    // An unknown current revision reads as 0, which is below 1.02.
    EXPECT_FALSE(CurrentIsNewerOrEqual(Rev7("?.??.??"), Rev7("A.01.02")));
}

TEST(TextHelpers_Fillers, StripAndByteLength) {
    // Underscores, blanks and NULs are dropped: "_A.01 02" becomes "A.0102".
    EXPECT_EQ(StripFillers("_A.01 02"), "A.0102");
    EXPECT_EQ(StripFillers("A.01.02"), "A.01.02");
    EXPECT_EQ(StripFillers(std::string(7, '\0')), "");
    // Each character is counted at its width in a double-byte code page: ASCII and é count 1.
    EXPECT_EQ(AnsiByteLength(U"LONGNAME.HEX"), 12);
    EXPECT_EQ(AnsiByteLength(U"A\u00e9"), 2);
    EXPECT_EQ(AnsiByteLength(U"A\u65e5"), 3);  // a double-byte character counts 2
    EXPECT_EQ(AnsiByteLength(U"\x01"), 2);     // control characters below 0x10 count 2
    // The UTF-8 form decodes first: "é.HEX" counts 1 + 4 = 5, and a byte that is not valid UTF-8
    // counts 2.
    EXPECT_EQ(AnsiByteLengthUtf8("LONGNAME12.HEX"), 14);
    EXPECT_EQ(AnsiByteLengthUtf8("\xc3\xa9.HEX"), 5);
    EXPECT_EQ(AnsiByteLengthUtf8("\xe6\x97\xa5.HEX"), 6);
    EXPECT_EQ(AnsiByteLengthUtf8("\xff"), 2);
}

// The conversions between the instrument's single-byte text, UTF-8, and the reports' quoting.
TEST(Text_Codec, ConversionsAndQuoting) {
    // Each case holds a result already computed, so every conversion runs while the array is
    // built.
    struct Case {
        const char* name;
        std::string got, want;
    };
    // A CSV field is quoted only when it holds a comma, a quote or a line break, and any quote
    // inside it is doubled.
    const Case cases[] = {
        {"Latin-1 to UTF-8", Latin1ToUtf8("A\xE9\xFF"), "A\xC3\xA9\xC3\xBF"},
        {"invalid UTF-8 shown as U+FFFD", ValidUtf8("ok\xFF"), "ok\xEF\xBF\xBD"},
        {"CR LF to LF, a lone CR kept", CrLfToLf("a\r\nb\rc\n"), "a\nb\rc\n"},
        {"JSON: quote, backslash, controls and DEL", JsonString("\"\\\t\x01\x7F"),
         "\"\\\"\\\\\\u0009\\u0001\\u007f\""},
        {"JSON: UTF-8 passes, invalid bytes replaced", JsonString("\xC3\xA9\xFF"),
         "\"\xC3\xA9\xEF\xBF\xBD\""},
        {"CSV: plain", CsvField("ZX917"), "ZX917"},
        {"CSV: comma, quote and line break quoted", CsvField("a,\"b\"\n"), "\"a,\"\"b\"\"\n\""},
        {"fillers", StripFillers(std::string("_A.01 02\0", 10)), "A.0102"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace zx917
