// The download-file check: verdicts by content and path, the revision, the hardware question,
// and the record reader.
#include "firmware/download_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/texts.h"
#include "common/download_files.h"
#include "firmware/record.h"
#include "support/fake_dialogs.h"

namespace zx917 {
namespace {

using gen::Bytes;
using Shown = test::FakeDialogs::Shown;

// A seven-character revision line followed by the four section tags, each line ending in CR LF.
const std::string kHeader = "A.01.02\r\nMDSP:\r\nCDMA:\r\nAMPS:\r\nMPU:\r\n";  // 36 bytes

// The file is padded with 'x' up to total bytes and ends with the end marker. total must be at
// least the header and end sizes together, or the size_t subtraction wraps around.
std::string padded(const std::string& header, std::size_t total, const std::string& end = "[EOF]\r\n") {
    return header + std::string(total - header.size() - end.size(), 'x') + end;
}

// A fresh Check for each case starts with empty dialogs and a newly filled message table.
struct Check {
    Check() { InitMessages(texts); }
    auto operator()(const std::string& path, std::optional<Rev7> askAgainst = {}) { return CheckDownloadFile({dialogs, texts, trust}, path, askAgainst); }
    // A failure is always a beep followed by a critical box with that message's text, and nothing
    // else.
    std::vector<Shown> failure(int index) const { return {{"beep", ""}, {"critical", texts.MessageTable[index]}}; }
    test::FakeDialogs dialogs;
    SignatureTrust trust;
    TextTables texts;
};

TEST(CheckFile, VerdictsByContentAndPath) {
    const auto header = [](const std::string& first, const std::string& tags) { return first + "\r\n" + tags; };
    const std::string tags = "MDSP:\r\nCDMA:\r\nAMPS:\r\nMPU:\r\n";
    // 66 bytes, the 36-byte header plus 23 'x' plus the 7-byte end marker, is the smallest
    // accepted file; 65 is refused. Anything after the marker counts as not ending with it. A
    // revision is kept at seven characters: shorter ones are padded with spaces and longer ones
    // cut.
    const std::tuple<const char*, std::string, int, const char*, const char*> cases[] = {
        // the content, the message (-1: accepted), the revision read when accepted, why
        {"exactly 66 bytes", padded(kHeader, 66), -1, "A.01.02", ""},
        {"65 bytes", padded(kHeader, 65), kMsgNotDownloadFile, nullptr, "F.HEX is 65 bytes: a download file has at least 66"},
        {"empty", "", kMsgNotDownloadFile, nullptr, "F.HEX is empty"},
        {"byte after end marker", padded(kHeader, 80, "[EOF]\r\n\x1a"), kMsgNotDownloadFile, "A.01.02", "does not end with the end marker [EOF]"},
        {"second CR LF after end marker", padded(kHeader, 80, "[EOF]\r\n\r\n"), kMsgNotDownloadFile, "A.01.02", "does not end with the end marker"},
        {"no end marker", padded(kHeader, 80, "[END]\r\n"), kMsgNotDownloadFile, "A.01.02", "does not end with the end marker"},
        {"lower-case tag", padded(header("A.01.02", "mdsp:\r\nCDMA:\r\nAMPS:\r\nMPU:\r\n"), 80), kMsgNotDownloadFile, nullptr, "does not name the sections"},
        {"MPU tag missing", padded(header("A.01.02", "MDSP:\r\nCDMA:\r\nAMPS:\r\nMCU:\r\n"), 80), kMsgNotDownloadFile, nullptr, "does not name the sections"},
        {"comma in revision line", padded(header("A.01,02", tags), 80), kMsgNotDownloadFile, nullptr, "does not name the sections"},
        {"tags on one line", padded("A.01.02,MDSP:x,CDMA:y,AMPS:z,MPU:w\r\n", 80), -1, "A.01.02", ""},
        {"quoted revision", padded(header("\"B.02.10\"", tags), 80), -1, "B.02.10", ""},
        {"3-character revision", padded(header("A.1", tags), 80), -1, "A.1    ", ""},
        {"10-character revision", padded(header("A.01.02XYZ", tags), 80), -1, "A.01.02", ""},
        {"ends inside the header", "A.01.02\r\nMDSP:" + std::string(70, 'x'), kMsgCouldNotRead, nullptr, "its header cannot be read"},
        {"full file with sections", kHeader + "[MDSP]\r\n" + std::string(40, 'y') + "[EOF]\r\n", -1, "A.01.02", ""},
    };
    gen::TempDir dir;
    for (const auto& [name, content, message, revision, why] : cases) {
        SCOPED_TRACE(name);
        Check check;
        const auto checked = check(dir.write("F.HEX", content));
        // The file is accepted exactly when the case's message is -1. An accepted file shows no
        // dialog.
        EXPECT_EQ(checked.has_value(), message < 0);
        EXPECT_EQ(check.dialogs.shown, message < 0 ? std::vector<Shown>{} : check.failure(message));
        if (message >= 0) {
            // A refusal gives one detail text, and it must contain the case's reason.
            ASSERT_EQ(check.dialogs.details.size(), 1u);
            EXPECT_NE(check.dialogs.details[0].find(why), std::string::npos) << check.dialogs.details[0];
        }
        // Accepted: the revision of its header and its length, in the value.
        EXPECT_TRUE(!checked || (checked->revision.str() == revision && checked->length == static_cast<int32_t>(content.size()))) << checked->revision.str();
    }
    // A missing file, a folder, and wildcards (an exact path: no pattern) cannot be read.
    std::filesystem::create_directory(dir.path() + "/SUB.HEX");
    // The instrument's revision is passed, but each of these paths is refused as unreadable before
    // any hardware question. "*.HEX" is taken as a literal name and not expanded.
    for (const auto& [name, why] : std::vector<std::pair<std::string, std::string>>{
             {"NONE.HEX", "NONE.HEX does not exist"}, {"SUB.HEX", "SUB.HEX is a folder"}, {"*.HEX", "does not exist"}}) {
        Check check;
        EXPECT_FALSE(check(dir.path() + "/" + name, Rev7("A.01.02"))) << name;
        EXPECT_EQ(check.dialogs.shown, check.failure(kMsgCouldNotRead)) << name;
        EXPECT_NE(check.dialogs.details.at(0).find(why), std::string::npos) << check.dialogs.details[0];
    }
}

TEST(CheckFile, HardwareQuestionAskedOnlyWhenItApplies) {
    gen::TempDir dir;
    const std::string path = dir.write("A.HEX", padded(kHeader, 80));  // revision A.01.02
    const std::tuple<const char*, bool, bool, bool, bool> cases[] = {
        // the instrument's revision, whether the check may ask against it, the answer, asked, accepted
        {"B.01.00", true, true, true, true}, {"B.01.00", true, false, true, false}, {"B.01.00", false, false, false, true},
        {"?.??.??", true, false, false, true}, {"A.09.99", true, false, false, true}};
    for (const auto& [current, ask, answer, asked, ok] : cases) {
        SCOPED_TRACE(std::string(current) + (ask ? " asked" : ""));
        Check check;
        check.dialogs.answers = {answer};
        EXPECT_EQ(check(path, ask ? std::optional(Rev7(current)) : std::nullopt).has_value(), ok);
        const std::vector<Shown> question = {{"beep", ""}, {"question", check.texts.MessageTable[kMsgHardwareChange]}};
        EXPECT_EQ(check.dialogs.shown, asked ? question : std::vector<Shown>{});
    }
}

TEST(Record_Reader, LengthLimitsCutShortAndLastRecords) {
    gen::TempDir dir;
    // A record is a two-byte big-endian length n followed by have bytes of 0x3A. When accepted,
    // the size read is n + 2.
    auto rec = [](int n, int have) {
        Bytes b{static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
        b.resize(2 + have, 0x3A);
        return b;
    };
    // Lengths from 6 to 32767 are read: 6 gives 8 and 32767 gives 32769. 5 and 32768 are refused,
    // and so are a record cut short, a lone length byte and an empty file.
    const std::tuple<const char*, Bytes, std::size_t> cases[] = {  // the size read; 0: refused
        {"N 5", rec(5, 5), 0}, {"N 6", rec(6, 6), 8}, {"N 261", rec(0x105, 0x105), 263},
        {"N 32767", rec(32767, 32767), 32769}, {"N 32768", rec(32768, 32768), 0},
        {"cut short", rec(20, 19), 0}, {"one length byte", Bytes{0x00}, 0}, {"empty", Bytes{}, 0}};
    for (const auto& [name, bytes, size] : cases) {
        FileSlot f;
        // R.BIN is written over for each case and opened in a new FileSlot.
        ASSERT_TRUE(f.open(dir.write("R.BIN", bytes)));
        EXPECT_EQ(ReadRecord(f).size(), size) << name;
    }
    const std::tuple<Bytes, const char*, bool> kinds[] = {  // unframed record, kind text, last
        {{0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF}, ":0001FF", true}, {gen::IntelRecord(0, 0x1234, {1, 2}), ":2123401", false},
        {{0x53, 0x07, 0x05, 0x00, 0x00, 0x00}, "S75000", true}, {{0x53, 0x08, 0x04, 0x00, 0x00, 0x00}, "S84000", true},
        {{0x53, 0x09, 0x03, 0x00, 0x00, 0xFC}, "S9300FC", false}, {{0x53, 0x01, 0x13, 0x00, 0x00, 0x00}, "S113000", false},
        {{0x07, 0xFF, 0x10, 0x0A, 0x00, 0x00}, "7FF10A00", false}};
    // Each record is framed first, then turned into its kind text. That text then decides whether
    // the record is a last one, exactly as the table lists.
    for (const auto& [record, kind, last] : kinds) {
        EXPECT_EQ(RecordKindText(gen::Framed(record)), kind);
        EXPECT_EQ(IsLastRecordKind(kind), last) << kind;
    }
}

}  // namespace
}  // namespace zx917
