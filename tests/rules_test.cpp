// The rules without a window: wildcards, revision numbers, fillers and byte lengths, the text
// conversions and quoting, what the chooser's boxes take and list, and the settings page's
// probe, settings texts and terminators, and where the download folder goes.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "common/download_files.h"
#include "firmware/file_choice.h"
#include "firmware/revision.h"
#include "link/line_settings.h"
#include "link/port_probe.h"
#include "link/wildcard.h"
#include "support/sim_world.h"
#include "text/text_codec.h"

namespace zx917 {
namespace {

TEST(Wildcard_Rules, MatchesWholeTextCaseSensitive) {
    struct Case { const char* text; const char* pattern; bool match; };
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

TEST(Text_Rules, RevisionsFillersLengthsAndQuoting) {
    const std::pair<std::string, double> numbers[] = {
        {"A.01.02", 1.02}, {"B.02.10", 2.1}, {"?.??.??", 0.0}, {std::string(7, '\0'), 0.0}, {"X.XX.XX", 0.0},
        {"A. 3.50", 3.5}, {"A.1    ", 1.0}, {"AB", 0.0}, {"C.10.00", 10.0}, {"A.02.00", 2.0}};
    for (const auto& [text, value] : numbers) EXPECT_DOUBLE_EQ(RevisionNumber(text), value) << text;
    // The newer-or-equal warning compares the digits alone.
    const std::tuple<const char*, const char*, bool> newer[] = {{"A.02.00", "B.01.00", true}, {"B.01.00", "A.02.00", false}, {"A.01.02", "A.01.02", true}, {"?.??.??", "A.01.02", false}};
    for (const auto& [current, selected, warned] : newer) EXPECT_EQ(CurrentIsNewerOrEqual(Rev7(current), Rev7(selected)), warned) << current << " " << selected;
    // A double-byte character counts 2, a control character below 0x10 too.
    const std::pair<std::u32string, int> lengths[] = {{U"LONGNAME.HEX", 12}, {U"A\u00e9", 2}, {U"A\u65e5", 3}, {U"\x01", 2}};
    for (const auto& [text, n] : lengths) EXPECT_EQ(AnsiByteLength(text), n);
    const std::pair<std::string, int> utf8[] = {{"LONGNAME12.HEX", 14}, {"\xc3\xa9.HEX", 5}, {"\xe6\x97\xa5.HEX", 6}, {"\xff", 2}};
    for (const auto& [text, n] : utf8) EXPECT_EQ(AnsiByteLengthUtf8(text), n) << text;
    const std::tuple<const char*, std::string, std::string> conversions[] = {
        {"fillers", StripFillers(std::string("_A.01 02\0", 10)), "A.0102"},
        {"no fillers", StripFillers("A.01.02"), "A.01.02"},
        {"Latin-1 to UTF-8", Latin1ToUtf8("A\xE9\xFF"), "A\xC3\xA9\xC3\xBF"},
        {"invalid UTF-8 shown as U+FFFD", ValidUtf8("ok\xFF"), "ok\xEF\xBF\xBD"},
        {"CR LF to LF, a lone CR kept", CrLfToLf("a\r\nb\rc\n"), "a\nb\rc\n"},
        {"JSON: quote, backslash, controls and DEL", JsonString("\"\\\t\x01\x7F"), "\"\\\"\\\\\\u0009\\u0001\\u007f\""},
        {"JSON: UTF-8 passes, invalid bytes replaced", JsonString("\xC3\xA9\xFF"), "\"\xC3\xA9\xEF\xBF\xBD\""},
        {"CSV: plain", CsvField("ZX917"), "ZX917"},
        {"CSV: comma and quote quoted", CsvField("a,\"b\""), "\"a,\"\"b\"\"\""}, {"CSV: a line break quoted", CsvField("a\nb"), "\"a\nb\""},
    };
    for (const auto& [name, got, want] : conversions) EXPECT_EQ(got, want) << name;
}

// What the chooser's name and type boxes take from keys and pasted text.
TEST(FileChoice_Boxes, TextTakenAsTypingItWouldGive) {
    const std::tuple<bool, std::u32string, std::u32string, std::u32string> cases[] = {
        // the type box, the text before, the text proposed, the text taken
        {false, U"", U"a.hex", U"A.HEX"}, {false, U"", U"\u00e9t\u00e9.hex", U"\u00c9T\u00c9.HEX"},
        {false, U"", U"A B*.HEX/:\\", U"AB.HEX"}, {false, U"A.HE", U"A.HEx", U"A.HEX"},
        {false, U"A.HEX", U"*", U"A.HEX"}, {false, U"", U"A\t.\nHEX", U"A.HEX"},
        {true, U"", U"s* x", U"S*X"}, {true, U"", U"ABCDEFGHIJKLMN", U"ABCDEFGHIJKL"},
        {true, U"", U"A_B_C_DEFGHIJKLMNO", U"A_B_C_DEFGHIJKL"},  // underscores and spaces do not count
        {true, U"ABCDEFGHIJKL", U"ABCDEFGHIJKLZ", U"ABCDEFGHIJKL"}, {true, U"ABCDEFGHIJKL", U"ABCDEFGHIJKL_", U"ABCDEFGHIJKL"},
        {true, U"ABCDEFGHIJKL", U"ABCDEFGHIJK", U"ABCDEFGHIJK"}, {true, U"*.HX", U"*.HeX", U"*.HEX"},
        {true, U"ABCDEFGHIJKL", U"*.*", U"*.*"}, {true, U"ABCDEFGHIJ", U"ABCDEFGHIJ\u65e5Z", U"ABCDEFGHIJ\u65e5"},
    };
    for (const auto& [typeBox, previous, proposed, taken] : cases) {
        const auto got = typeBox ? RetFileText(previous, proposed) : FileNameText(previous, proposed);
        EXPECT_EQ(EncodeUtf8(got), EncodeUtf8(taken)) << EncodeUtf8(proposed);
    }
    // Enter and Backspace pass the key rules as they are.
    EXPECT_EQ(RetFileKey(U"ABCDEFGHIJKL", 8), 8u);
    EXPECT_EQ(RetFileKey(U"ABCDEFGHIJKL", 13), 13u);
    EXPECT_EQ(FileNameKey(13), 13u);
    EXPECT_FALSE(FileNameKey('*'));
    EXPECT_EQ(RetFileKey(U"", '*'), U'*');
}

// Which names a folder lists, how they are shown and ordered, and which real file a name opens.
TEST(FileChoice_List, PatternLengthCaseAndTheRealName) {
    using Listed = std::vector<std::pair<std::string, std::string>>;  // real name, shown
    const std::vector<std::string> folder = {"a.hex", "Readme", "LONGNAME12.HEX", "B.BIN"};
    const std::tuple<std::vector<std::string>, std::string, Listed> cases[] = {
        {folder, "*.HEX", {{"a.hex", "A.HEX"}, {"LONGNAME12.HEX", "LONGNAME12.HEX"}}},
        {folder, "*.*", {{"a.hex", "A.HEX"}, {"B.BIN", "B.BIN"}, {"LONGNAME12.HEX", "LONGNAME12.HEX"}}},
        {folder, "*", {{"a.hex", "A.HEX"}, {"B.BIN", "B.BIN"}, {"LONGNAME12.HEX", "LONGNAME12.HEX"}, {"Readme", "README"}}},
        {{"ZX917_A0210.HEX", "good_small.HEX", "file10.hex", "ZX917_A0209.HEX", "file9.hex"}, "*.HEX",
         {{"file9.hex", "FILE9.HEX"}, {"file10.hex", "FILE10.HEX"}, {"good_small.HEX", "GOOD_SMALL.HEX"},
          {"ZX917_A0209.HEX", "ZX917_A0209.HEX"}, {"ZX917_A0210.HEX", "ZX917_A0210.HEX"}}},
        {folder, "*.hex", {}},  // a lower-case pattern matches nothing
        {{"two.hex", "TWO.HEX", "Two.Hex"}, "*.HEX", {{"TWO.HEX", "TWO.HEX"}}},  // the exact name
        {{"two.hex", "Two.Hex"}, "*.HEX", {{"two.hex", "TWO.HEX"}}},  // else the first
        {{"\xc3\xa9.hex"}, "?.HEX", {{"\xc3\xa9.hex", "\xc3\x89.HEX"}}},
        {{"ABCDEFG\xc3\xa9.HEX"}, "*", {{"ABCDEFG\xc3\xa9.HEX", "ABCDEFG\xc3\x89.HEX"}}},
        {{"\xff.hex"}, "*.HEX", {{"\xff.hex", "\xef\xbf\xbd.HEX"}}},
        {{"F1.HEX", "FX.HEX"}, "F#.HEX", {{"F1.HEX", "F1.HEX"}}},
    };
    for (const auto& [names, pattern, listed] : cases) {
        Listed got;
        for (const ListedName& n : ListedFileNames(names, pattern)) got.emplace_back(n.name, n.shown);
        EXPECT_EQ(got, listed) << pattern << " over " << names.front();
    }
    // Numbers by value (leading zeros aside), letters without regard to case.
    EXPECT_TRUE(NaturalLess(U"A2", U"a10"));
    EXPECT_TRUE(NaturalLess(U"A0009", U"A10"));
    EXPECT_FALSE(NaturalLess(U"A10", U"A9"));
    EXPECT_TRUE(NaturalLess(U"ab", U"ABC"));
    EXPECT_FALSE(NaturalLess(U"abc", U"ABC"));
    EXPECT_EQ(SameNameRegardlessOfCase({"x.hex", "lower.hex"}, "LOWER.HEX"), "lower.hex");
    EXPECT_EQ(SameNameRegardlessOfCase({"\xff.hex"}, "\xef\xbf\xbd.HEX"), "\xff.hex");
    EXPECT_FALSE(SameNameRegardlessOfCase({"x.hex"}, "Y.HEX"));
}

// The settings page's port probe: the previous port, else the lowest present.
TEST(Settings_Rules, ProbeTextsAndTerminators) {
    const std::tuple<std::set<int16_t>, int16_t, std::vector<int16_t>, std::optional<std::size_t>, int16_t> probes[] = {
        // absent, previous, present, selected, the port number after
        {{1}, 1, {2}, 0, 2}, {{}, 2, {1, 2}, 1, 2}, {{}, 1, {1, 2}, 0, 1}, {{2}, 2, {1}, 0, 1},
        {{}, 5, {1, 2}, 0, 1}, {{1, 2}, 1, {}, std::nullopt, 2}};
    for (const auto& [absent, previous, present, selected, after] : probes) {
        test::SimWorld w({}, false);
        w.port.setPortOpen(false);
        w.port.setCommPort(previous);
        w.port.absent = absent;
        const PortProbe probe = ProbePorts(w.port, 2);
        EXPECT_EQ(probe.present, present);
        EXPECT_EQ(probe.selected, selected);
        EXPECT_EQ(w.port.commPort(), after);
        EXPECT_FALSE(w.port.portOpen());
    }
    // A settings text taken apart from the right to be shown; too short: nothing.
    const std::pair<std::string, std::string> texts[] = {
        {"19200,o,7,2", "19200 o 7 2"}, {"9600,E,8,1", "9600 E 8 1"}, {"4800,n,8,1.5", "4800 n 8 1.5"},
        {"115200,n,8,1", "115200 n 8 1"}, {"1,n,8,1", "1 n 8 1"}, {"1,n", ""}, {"", ""}, {"5,n,", ""}, {",n,8,1", ""}};
    for (const auto& [settings, fields] : texts) {
        const auto f = SettingsFieldsOf(settings);
        EXPECT_EQ(f ? f->speed + " " + f->parity + " " + f->dataBits + " " + f->stopBits : "", fields) << settings;
    }
    // The choice put back together, taken as typed (the port refuses what it cannot take).
    EXPECT_EQ(SettingsTextOf("  19200 ", "o", "7", "2"), "19200,o,7,2");
    EXPECT_EQ(SettingsTextOf("abc", "n", "8", "1"), "abc,n,8,1");
    EXPECT_EQ(SettingsTextOf("9600", "", "", ""), "9600,,,");
    for (const char* s : {"9600,n,8,1", "19200,o,7,2", "38400,e,7,1"}) {
        const auto f = SettingsFieldsOf(s);
        ASSERT_TRUE(f);
        EXPECT_EQ(SettingsTextOf(f->speed, f->parity, f->dataBits, f->stopBits), s);
    }
    const std::pair<std::string, std::size_t> items[] = {{"\n", 0}, {"\r", 1}, {"\r\n", 2}, {"", 2}, {"\n\r", 2}};
    for (const auto& [term, item] : items) EXPECT_EQ(TerminatorItem(term), item);
    EXPECT_EQ(TerminatorOf(0) + TerminatorOf(1) + TerminatorOf(2) + TerminatorOf(-1), "\n\r\r\n\r\n");
    for (std::size_t i = 0; i < kTerminatorItems.size(); ++i) EXPECT_EQ(TerminatorItem(TerminatorOf(static_cast<int>(i))), i);
}

// The download folder: beside the program where it may be made there, else in the user's own
// folder; never in the installed program's folder, whoever runs it (sudo too).
TEST(Startup_HexFolder, BesideTheProgramElseTheUsersOwn) {
    const std::tuple<std::vector<std::string>, const char*> cases[] = {  // the program folder's files, where HEX goes
        {std::vector<std::string>{}, "prog/HEX"}, {{"HEX"}, "prog/HEX"}, {{"ZX917A.installed"}, "data/HEX"}, {{"ZX917A.installed", "HEX/"}, "data/HEX"}};
    for (const auto& [files, chosen] : cases) {
        gen::TempDir d;
        std::filesystem::create_directories(d.path() + "/prog");
        for (const std::string& f : files) f.ends_with('/') ? (void)std::filesystem::create_directory(d.path() + "/prog/" + f) : (void)d.write("prog/" + f, std::string("x"));
        EXPECT_EQ(CreateHexFolder(d.path() + "/prog", d.path() + "/data"), d.path() + "/" + chosen) << files.size();
    }
}

}  // namespace
}  // namespace zx917
