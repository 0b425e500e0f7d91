// Whole downloads against the in-process instrument, and every way one can fail.
#include <gtest/gtest.h>

#include <fstream>

#include "firmware/progress.h"
#include "support/firmware_rig.h"

namespace zx917 {
namespace {

using gen::Bytes;
using test::FirmwareRig;

// The records the instrument must hold per area, from the file's sections.
std::map<std::string, std::vector<Bytes>> expectedAreas(const gen::FileLayout& layout,
                                                        bool amps = true) {
    // Section i's records are expected in area areas[i], so the file's first section lands in P2
    // and its fourth in P1; index 2, P4, is the one that depends on the AMPS flag.
    const char* areas[] = {"P2", "P3", "P4", "P1"};
    std::map<std::string, std::vector<Bytes>> out;
    for (int i = 0; i < 4; ++i) {
        // With amps false, P4 gets no entry at all, so any P4 area the instrument holds makes the
        // map comparison fail.
        if (i == 2 && !amps) continue;
        // Records are compared as whole lists per area, so a dropped, repeated or reordered record
        // fails as well as a changed byte.
        out[areas[i]] = layout.sections[i].records;
    }
    return out;
}

// The state every download must leave behind unless the line hung up: 9600,n,8,1 without
// handshaking, timer1 stopped and the file closed.
void expectUserPortAndQuietTimers(const FirmwareRig& r) {
    EXPECT_EQ(r.world.port.settings(), "9600,n,8,1");
    EXPECT_EQ(r.world.port.handshaking(), 0);
    EXPECT_FALSE(r.world.timer1.enabled());
    EXPECT_FALSE(r.world.file.isOpen());
}

// Each case gets its own rig, so no port, clock or instrument state carries from one case into the
// next.
TEST(Download_Success, FilesArriveByteExactInTheirAreas) {
    struct Case {
        const char* name;
        gen::FileLayout layout;
        InstrumentOptions options;
        bool amps;
    };
    gen::FileLayout intel;
    intel.sections = gen::StandardSections(6);
    gen::FileLayout srec;
    srec.sections = gen::StandardSections(4, true, 24);
    gen::FileLayout single = intel;
    // Section 1, area P3, is cut down to its end record alone, which gives the one-record case.
    single.sections[1].records = {gen::IntelEnd()};
    gen::FileLayout bigRecords;
    bigRecords.sections = gen::StandardSections(2, false, 250);
    InstrumentOptions noAmps;
    noAmps.ampsFlag = '0';
    InstrumentOptions noisy;
    noisy.noise = true;
    InstrumentOptions restartTwice;
    Fault f;
    // The parse result is not checked here; the failure table below asserts it.
    ParseFault("restart:P3:3:2", f);
    restartTwice.faults = {f};
    const Case cases[] = {
        {"Intel HEX", intel, {}, true},
        {"S-records", srec, {}, true},
        {"AMPS left out", intel, noAmps, false},
        {"section of one record", single, {}, true},
        {"255-byte records", bigRecords, {}, true},
        {"noise between answers", intel, noisy, true},
        {"two restarts granted", intel, restartTwice, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRig r(c.options);
        r.choose(gen::Build(c.layout));
        EXPECT_TRUE(r.download());
        // Page 5 ends a successful download; the failure tests expect page 0.
        EXPECT_EQ(r.view.pages.back(), 5);
        EXPECT_TRUE(r.dialogs.shown.empty());
        EXPECT_TRUE(r.world.instrument->confirmed());
        // No revision is passed to choose here, yet every case must end with the instrument on
        // A.02.00.
        EXPECT_EQ(r.world.instrument->revision(), "A.02.00");
        EXPECT_EQ(r.world.instrument->areas(), expectedAreas(c.layout, c.amps));
        // The remaining time must count down to 00:00, not stop at the last estimate.
        EXPECT_EQ(r.view.remTime4, "00:00");
        EXPECT_EQ(r.world.sendsOf("REBOOT").size(), 1u);
        // REBOOT is written once and nothing follows it on the line.
        EXPECT_EQ(r.world.port.sent.back().text(), "REBOOT\n");
        expectUserPortAndQuietTimers(r);
        // With the AMPS flag at '0', not even the area select SP4 may be written.
        if (!c.amps) {
            EXPECT_TRUE(r.world.sendsOf("SP4").empty());
        }
    }
}

TEST(Download_Success, ByteCountStepsBackAfterARestart) {
    InstrumentOptions o;
    Fault f;
    ParseFault("restart:P2:4:1", f);
    o.faults = {f};
    FirmwareRig r(o);
    gen::FileLayout layout;
    layout.sections = gen::StandardSections(6);
    r.choose(gen::Build(layout));
    ASSERT_TRUE(r.download());
    const auto& v = r.view.progressValues;
    bool steppedBack = false;
    // Only a drop to a value above zero counts, so a reset of the count to 0 is not taken for the
    // step back after the restart.
    for (std::size_t i = 1; i < v.size(); ++i) steppedBack |= v[i] < v[i - 1] && v[i] > 0;
    EXPECT_TRUE(steppedBack);
    EXPECT_EQ(r.world.sendsOf("\r\nRESTART:P2\r\n").size(), 1u);
    EXPECT_EQ(r.world.sendsOf("SP2").size(), 1u);  // no second select after a restart
    // The shown count is a file position: it never reaches the length (end marker unread).
    EXPECT_LT(v.back(), r.view.progressMax);
    // The bar's maximum is the length of the built file in bytes.
    EXPECT_EQ(r.view.progressMax, static_cast<int32_t>(gen::Build(layout).size()));
}

TEST(Download_Failure, EveryFaultEndsWithTheMessageOnPageZero) {
    struct Case {
        const char* name;
        std::string fault;  // instrument fault, or empty
        InstrumentOptions options;
        // Ceiling on simulated time in seconds; the time-out cases need more, e.g. 970 s for a
        // silent OPEN.
        int64_t maxSeconds;
    };
    InstrumentOptions wrongRevc;
    wrongRevc.wrongRevc = true;
    const Case cases[] = {
        {"third restart in one area", "restart:P3:2:3", {}, 60},
        {"abort at OPEN", "abort:OPEN", {}, 60},
        {"abort at a record", "abort:DL:5", {}, 60},
        {"abort at the last record", "abort:DLE:2", {}, 60},
        {"abort at EP", "abort:EP:3", {}, 60},
        {"abort at CLOSE", "abort:CLOSE", {}, 60},
        {"abort at REVC", "abort:REVC", {}, 60},
        {"silent at OPEN", "silent:OPEN", {}, 970},
        {"silent at SP3", "silent:SP3", {}, 60},
        {"silent at a record", "silent:DL:5", {}, 60},
        {"silent at a last record", "silent:DLE:1", {}, 200},
        {"silent at EP", "silent:EP", {}, 60},
        {"silent at CLOSE", "silent:CLOSE", {}, 60},
        {"silent at REVC", "silent:REVC", {}, 60},
        {"silent at REBOOT", "silent:REBOOT", {}, 120},
        {"erase refused", "refuse:EP:2", {}, 60},
        {"record garbled", "garble:DL:3", {}, 60},
        {"DSR while a record waits", "dsr:DL:4", {}, 60},
        {"line hangs up", "hangup:DL:6", {}, 60},
        {"wrong revision on REVC", "", wrongRevc, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentOptions o = c.options;
        if (!c.fault.empty()) {
            Fault f;
            // An ASSERT inside the loop ends the whole test, so one unparsable fault spec also
            // skips every case after it.
            ASSERT_TRUE(ParseFault(c.fault, f));
            o.faults = {f};
        }
        FirmwareRig r(o);
        gen::FileLayout layout;
        layout.sections = gen::StandardSections(6);
        r.choose(gen::Build(layout));
        EXPECT_FALSE(r.download());
        // Exactly one dialog, the critical message, whatever the fault was.
        const std::vector<test::FakeDialogs::Shown> want = {{"critical", "Download failed."}};
        EXPECT_EQ(r.dialogs.shown, want);
        EXPECT_EQ(r.view.pages.back(), 0);
        EXPECT_FALSE(r.world.instrument->confirmed());
        // The animation is started once and stopped once.
        EXPECT_EQ(r.view.animation, (std::vector<bool>{true, false}));
        // The clock counts milliseconds, hence the factor 1000.
        EXPECT_LE(r.world.clock.now(), c.maxSeconds * 1000);
        // The hang-up case is left out of the port check.
        if (c.fault != "hangup:DL:6") expectUserPortAndQuietTimers(r);
    }
}

// The instrument asks to restart an area while the line is stopped by its flow control.
TEST(Download_Failure, RestartOnAHeldLineEndsWithTheMessage) {
    FirmwareRig r;
    gen::FileLayout layout;
    layout.sections = gen::StandardSections(6);
    r.choose(gen::Build(layout));
    // Identification and preparation run before the hook is installed, so their writes are never
    // counted as records.
    ASSERT_TRUE(r.ops.ReadCurrentRevision());
    ASSERT_TRUE(r.PrepareDownload());
    auto& port = r.world.port;
    int records = 0;
    port.onSent = [&](const test::Sent& s) {
        // Only writes made while ScriptStage is 4 and whose third byte is 0x3A, the ASCII colon,
        // count as records.
        if (r.world.app.ScriptStage != 4 || s.bytes.size() < 3 || s.bytes[2] != 0x3A) return;
        if (++records != 3) return;
        port.lineHeld = true;  // the third record stays queued
        // The restart request arrives while the third record is still held on the line.
        port.inject("RESTART:P2\r\n", 1);
    };
    // The 30 s ceiling is measured from here, so it covers only the transfer.
    const int64_t from = r.world.clock.now();
    EXPECT_FALSE(r.StartDownload());
    EXPECT_EQ(r.dialogs.shown.back().text, "Download failed.");
    EXPECT_EQ(r.view.pages.back(), 0);
    EXPECT_LE(r.world.clock.now() - from, 30000);
    // The hold is released before the port state is checked.
    port.lineHeld = false;
    expectUserPortAndQuietTimers(r);
}

// Damaged files: the check before the estimate reads every record, so nothing of such a file
// reaches the instrument; the transfer itself still ends cleanly on bytes it cannot read.
TEST(Download_Failure, BadFileContentIsNeverSent) {
    struct Case {
        const char* name;
        std::function<void(gen::FileLayout&)> spoil;
        bool transferCannotRead;  // the transfer's own reading stops at it too
    };
    const Case cases[] = {
        {"sections out of order",
         [](gen::FileLayout& s) { std::swap(s.sections[0], s.sections[1]); }, true},
        {"record cut by the end marker",
         [](gen::FileLayout& s) { s.sections[3].records.pop_back(); }, true},
        {"record length below 6",
         [](gen::FileLayout& s) {
             // The record is replaced by five bytes: 0x3A followed by four zeros.
             s.sections[1].records[2] = {0x3A, 0x00, 0x00, 0x00, 0x00};
         },
         true},
        {"marker missing", [](gen::FileLayout& s) { s.sections[2].marker = "[AMP]"; }, true},
        {"a record's checksum wrong", [](gen::FileLayout& s) { s.sections[1].records[1][5] ^= 1; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::FileLayout layout;
        layout.sections = gen::StandardSections(4);
        c.spoil(layout);
        // The same damaged bytes go through the full download first and then straight into the
        // transfer.
        const gen::Bytes bad = gen::Build(layout);
        {
            // The full path runs the file check first: a beep, the critical message, a return to
            // page 2, and neither REVD nor OPEN written.
            FirmwareRig r;
            r.choose(bad);
            EXPECT_FALSE(r.download());
            const std::vector<test::FakeDialogs::Shown> want = {
                {"beep", ""}, {"critical", "This is not the download file."}};
            EXPECT_EQ(r.dialogs.shown, want);
            EXPECT_EQ(r.view.pages.back(), 2);
            EXPECT_TRUE(r.world.sendsOf("REVD A.02.00").empty());
            EXPECT_TRUE(r.world.sendsOf("OPEN").empty());
            EXPECT_TRUE(r.world.instrument->areas().empty());
        }
        // The second rig skips the check by calling TransferFirmware directly after
        // identification; the checksum case is left out because the transfer reads past it.
        if (c.transferCannotRead) {
            FirmwareRig r;
            ASSERT_TRUE(r.ops.ReadCurrentRevision());
            r.ops.TransferFirmware(std::make_shared<const FileBytes>(bad));
            // StepResult false and no CLOSE mean the transfer stopped on its own reading, before
            // closing anything on the instrument.
            EXPECT_FALSE(r.world.app.StepResult);
            EXPECT_TRUE(r.world.sendsOf("CLOSE").empty());
            expectUserPortAndQuietTimers(r);
        }
    }
}

// The file on disk after its check: removed, replaced by another download file, or changed in
// one byte (a copy or a sync over the same name). Before the estimate or before the start, it is
// "Could not read file." on page 2, and nothing of it goes on the line.
TEST(Download_Failure, FileChangedAfterItsCheckIsNeverSent) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool beforeEstimate;  // changed before the estimate, else between it and the start
        std::string message = "Could not read file.";  // or the check's own
    };
    const auto removed = [](const std::string& path) { std::remove(path.c_str()); };
    const auto replaced = [](const std::string& path) {
        // The chosen file is overwritten with a valid download file for another revision, so the
        // change must be caught as a change, not as a bad file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(
            reinterpret_cast<const char*>(test::DownloadFile("B.09.00", 2).data()),
            test::DownloadFile("B.09.00", 2).size());
    };
    const auto oneByte = [](const std::string& path) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        // One byte at offset 200 is overwritten in place, keeping the file's length.
        f.seekp(200);
        f.put('\x55');
    };
    // A replaced file gives "Could not read file." even before the estimate; only the one-byte
    // change before the estimate is reported by the content check.
    const Case cases[] = {
        {"removed before the start", removed, false},
        {"replaced before the start", replaced, false},
        {"one byte changed before the start", oneByte, false},
        {"replaced before the estimate", replaced, true},
        {"one byte changed before the estimate", oneByte, true, "This is not the download file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRig r;
        gen::FileLayout layout;
        layout.sections = gen::StandardSections(2);
        r.choose(gen::Build(layout));
        ASSERT_TRUE(r.ops.ReadCurrentRevision());
        // The count is taken after identification, so only what preparing or starting writes is
        // compared against it.
        const auto sentBefore = r.world.port.sent.size();
        if (c.beforeEstimate) {
            c.change(r.chosen.path);
            EXPECT_FALSE(r.PrepareDownload());
        } else {
            ASSERT_TRUE(r.PrepareDownload());
            c.change(r.chosen.path);
            EXPECT_FALSE(r.StartDownload());
        }
        const std::vector<test::FakeDialogs::Shown> want = {{"beep", ""}, {"critical", c.message}};
        EXPECT_EQ(r.dialogs.shown, want);
        EXPECT_EQ(r.view.pages.back(), 2);
        EXPECT_EQ(r.world.port.sent.size(), sentBefore);
        EXPECT_TRUE(r.world.instrument->areas().empty());
    }
}

TEST(Download_Progress, ProgrammingClimbsBy255UpToTheMaximum) {
    InstrumentOptions o;
    // A 3000 ms programming delay per area leaves time for the label to climb in ticks.
    o.programDelayMs = 3000;
    FirmwareRig r(o);
    gen::FileLayout layout;
    layout.sections = gen::StandardSections(300);
    r.choose(gen::Build(layout));
    ASSERT_TRUE(r.download());
    // While an area is programmed the label climbs 255 a tick, never past the bar's maximum.
    int climbs = 0;
    const auto& labels = r.view.byteLabels;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        // std::stoi reads the leading digits and stops at "Byte", so "510Byte" gives 510.
        const int a = std::stoi(labels[i - 1]);
        const int b = std::stoi(labels[i]);
        // Only steps of exactly 255 count as climbs.
        climbs += b - a == 255;
        EXPECT_LE(b, r.view.progressMax);
    }
    // About 29 ticks in each 3 s programming delay; the last area starts too near the end.
    EXPECT_GE(climbs, 3 * 25);
    EXPECT_EQ(labels.front(), "0Byte");
}

TEST(Progress_Format, EstimatesAndRemainingTimes) {
    struct Case {
        int32_t fileLength;
        int32_t bytesDone;
        const char* text;
    };
    // Remaining time falls as bytes are done: 1000000 bytes estimate 11:00 (660 s), 370000 done
    // leaves 07:55 (475 s), all done leaves 02:40; an empty file also estimates 02:40.
    const Case cases[] = {
        {1000000, 0, "11:00"}, {1000, 0, "02:40"},          {3000, 0, "02:42"},
        {0, 0, "02:40"},       {1000000, 1000000, "02:40"}, {1000000, 370000, "07:55"},
        {0, 330000, "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRemainingTime(EstimateSeconds(c.fileLength), c.bytesDone), c.text)
            << c.fileLength << " " << c.bytesDone;
    }
    // Minutes are not capped at two digits: 6000 s shows as 100:00.
    EXPECT_EQ(FormatRemainingTime(6000, 0), "100:00");
    EXPECT_EQ(FormatRemainingTime(185, 0), "03:05");
    // 754 s is 12 minutes and 34 seconds.
    EXPECT_EQ(FormatRemainingTime(754, 0), "12:34");
    EXPECT_EQ(ByteLabel(12345), "12345Byte");
    EXPECT_EQ(ByteLabel(0), "0Byte");
}

}  // namespace
}  // namespace zx917
