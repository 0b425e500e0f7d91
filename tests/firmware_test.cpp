// The download road against the in-process instrument in simulated time: the identification
// and where it leaves the port, whole downloads byte for byte, every way one can fail, files
// that are bad or change after their check, and the progress shown.
#include <gtest/gtest.h>

#include <fstream>

#include "firmware/progress.h"
#include "support/firmware_rig.h"

namespace zx917 {
namespace {

using gen::Bytes;
using test::FirmwareRig;
using Shown = test::FakeDialogs::Shown;

gen::FileLayout standard(int records) {
    gen::FileLayout layout;
    layout.sections = gen::StandardSections(records);
    return layout;
}

// An instrument as the default one, but for what `set` changes.
InstrumentOptions instrument(const std::function<void(InstrumentOptions&)>& set) {
    InstrumentOptions o;
    return set(o), o;
}

InstrumentOptions withFault(const std::string& fault) {
    InstrumentOptions o;
    EXPECT_TRUE(fault.empty() || ParseFault(fault, o.faults.emplace_back())) << fault;
    return o;
}

void expectUserPortAndQuietTimers(const FirmwareRig& r) {
    EXPECT_EQ(std::make_tuple(r.world.port.settings(), r.world.port.handshaking(), r.world.timer1.enabled()),
              std::make_tuple(std::string("9600,n,8,1"), int16_t{0}, false));
}

TEST(Identify_Outcomes, StagesRevisionAndPortSettings) {
    // seconds: simulated time, when it is set by time-outs
    struct Case { const char* name; InstrumentOptions options; bool instrument, ok; std::string label, portAfter; bool maintenanceSent; int64_t seconds; };
    // Error query 9 s, identity 21 s, download mode 54 s.
    const Case cases[] = {
        {"stage 0 succeeds", instrument([](auto& o) { o.revision = "B.01.07"; }), true, true, "B.01.07", "38400,E,8,1", true, -1},
        {"identity only", instrument([](auto& o) { o.idnOnly = true; }), true, true, "A.01.02", "9600,n,8,1", false, 9},
        {"no download mode", instrument([](auto& o) { o.noDownloadMode = true; }), true, false, "", "9600,n,8,1", true, 54},
        {"nothing answers", {}, false, false, "?.??.??", "9600,n,8,1", true, 84},
        {"AMPS flag 0", instrument([](auto& o) { o.ampsFlag = '0'; }), true, true, "A.01.02", "38400,E,8,1", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRig r(c.options, c.instrument);
        EXPECT_EQ(r.ops.ReadCurrentRevision(), c.ok);
        EXPECT_EQ(std::make_tuple(r.view.currentRevision, r.world.port.settings(), !r.world.sendsOf("MAINTENANCE:DOWNLOAD").empty()),
                  std::make_tuple(c.label, c.portAfter, c.maintenanceSent));
        EXPECT_EQ(r.view.enabledHistory, (std::vector<bool>{false, true}));
        EXPECT_TRUE(c.seconds < 0 || (r.world.clock.now() >= c.seconds * 1000 && r.world.clock.now() <= c.seconds * 1000 + 500)) << r.world.clock.now();
        EXPECT_EQ(r.dialogs.shown, (c.ok ? std::vector<Shown>{} : std::vector<Shown>{{"critical", r.texts.MessageTable[kMsgPortMissing]}}));
        EXPECT_TRUE(!c.ok || !c.maintenanceSent || r.world.app.AmpsSectionFlag == std::string(1, c.options.ampsFlag));
    }
}

// Whatever the instrument did, the way back puts the engineer's own settings on the port; an
// instrument heard only at the flipped parity keeps that parity, as the page writes it.
TEST(Identify_PortBack, UsersSettingsAfterEveryFailure) {
    // instrument: nothing: no instrument; after: PortSettings and the port's text at the end
    struct Case { const char* name; std::string user; int16_t handshaking; std::optional<InstrumentOptions> instrument; bool download, ok; std::string after; };
    const Case cases[] = {
        {"silent at 9600,e,8,1", "9600,e,8,1", 0, std::nullopt, false, false, "9600,e,8,1"},
        {"silent at 19200,o,7,2 XON", "19200,o,7,2", 1, std::nullopt, false, false, "19200,o,7,2"},
        {"silent at 9600,E,8,1", "9600,E,8,1", 0, std::nullopt, false, false, "9600,E,8,1"},
        {"answers odd to a user at even", "9600,e,8,1", 0, instrument([](auto& o) { o.userLine = LineSettings{9600, 'o', 8, "1"}; }), true, true, "9600,o,8,1"},
        {"answers even to a user at odd", "19200,o,8,1", 1, instrument([](auto& o) { o.userLine = LineSettings{19200, 'e', 8, "1"}; }), true, true, "19200,e,8,1"},
        // Not in the download mode: "REVD" is never answered.
        {"identity only", "19200,e,7,1", 1, instrument([](auto& o) { o.userLine = LineSettings{19200, 'e', 7, "1"}; o.idnOnly = true; }), true, false, "19200,e,7,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRig r(c.instrument.value_or(InstrumentOptions{}), c.instrument.has_value());
        auto& port = r.world.port;
        port.setPortOpen(false), port.setSettings(c.user), port.setHandshaking(c.handshaking), port.setPortOpen(true);
        r.choose(gen::Build(standard(2)));
        EXPECT_EQ(c.download ? r.download() : r.ops.ReadCurrentRevision(), c.ok);
        EXPECT_TRUE(!c.download || (r.world.instrument->confirmed() == c.ok && r.view.pages.back() == (c.ok ? 5 : 0)));
        EXPECT_EQ(std::make_tuple(port.settings(), r.world.app.PortSettings, port.handshaking(), r.world.app.SpeedSwitchPending),
                  std::make_tuple(c.after, c.after, c.handshaking, int16_t{0}));
    }
}

// A write of "MAINTENANCE:DOWNLOAD" that fails (an adapter pulled) leaves no speed switch
// behind for the next identification.
TEST(Identify_PortBack, SecondIdentificationAfterAFailedWrite) {
    FirmwareRig r;
    auto& port = r.world.port;
    port.failWritesOf = "MAINTENANCE:DOWNLOAD";
    EXPECT_FALSE(r.ops.ReadCurrentRevision());
    EXPECT_EQ(std::make_tuple(port.settings(), r.world.app.SpeedSwitchPending), std::make_tuple(std::string("9600,n,8,1"), int16_t{0}));
    port.failWritesOf.clear();
    const std::size_t before = port.sent.size();
    EXPECT_TRUE(r.ops.ReadCurrentRevision());
    EXPECT_EQ(r.view.currentRevision, "A.01.02");
    for (std::size_t i = before; i < port.sent.size(); ++i) {
        const bool downloadSpeed = i > before && port.sent[i - 1].text().starts_with("MAINT");
        EXPECT_EQ(port.sent[i].settings, downloadSpeed ? "38400,E,8,1" : "9600,n,8,1") << port.sent[i].text();
    }
    EXPECT_EQ(r.world.app.PortSettings, "9600,n,8,1");
}

// The records the instrument must hold per area, from the file's sections.
std::map<std::string, std::vector<Bytes>> expectedAreas(const gen::FileLayout& layout, bool amps) {
    const char* areas[] = {"P2", "P3", "P4", "P1"};
    std::map<std::string, std::vector<Bytes>> out;
    for (int i = 0; i < 4; ++i) if (i != 2 || amps) out[areas[i]] = layout.sections[i].records;
    return out;
}

TEST(Download_Success, FilesArriveByteExactInTheirAreas) {
    gen::FileLayout srec, single = standard(6), big;
    srec.sections = gen::StandardSections(4, true, 24);
    single.sections[1].records = {gen::IntelEnd()};
    big.sections = gen::StandardSections(2, false, 250);
    const std::tuple<const char*, gen::FileLayout, InstrumentOptions> cases[] = {
        {"Intel HEX", standard(6), {}},
        {"S-records", srec, {}},
        {"AMPS left out", standard(6), instrument([](auto& o) { o.ampsFlag = '0'; })},
        {"section of one record", single, {}},
        {"255-byte records", big, {}},
        {"noise between answers", standard(6), instrument([](auto& o) { o.noise = true; })},
        {"two restarts granted", standard(6), withFault("restart:P3:3:2")},
    };
    for (const auto& [name, layout, options] : cases) {
        SCOPED_TRACE(name);
        FirmwareRig r(options);
        r.choose(gen::Build(layout));
        EXPECT_TRUE(r.download());
        EXPECT_EQ(std::make_tuple(r.view.pages.back(), r.dialogs.shown.size(), r.world.instrument->confirmed(), r.world.instrument->revision()),
                  std::make_tuple(5, std::size_t{0}, true, std::string("A.02.00")));
        EXPECT_EQ(r.world.instrument->areas(), expectedAreas(layout, options.ampsFlag != '0'));
        EXPECT_EQ(std::make_tuple(r.view.remTime4, r.world.sendsOf("REBOOT").size(), r.world.port.sent.back().text(), r.world.sendsOf("SP4").empty()),
                  std::make_tuple(std::string("00:00"), std::size_t{1}, std::string("REBOOT\n"), options.ampsFlag == '0'));
        expectUserPortAndQuietTimers(r);
    }
}

// After a restart the file position steps back, and after an area's programming climb it is
// behind the count shown: the display holds until the position passes it, never stepping back.
TEST(Download_Success, ProgressNeverStepsBack) {
    FirmwareRig r(withFault("restart:P2:4:1"));
    r.choose(gen::Build(standard(6)));
    ASSERT_TRUE(r.download());
    const auto& v = r.view.progressValues;
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    for (std::size_t i = 1; i < r.view.byteLabels.size(); ++i)
        EXPECT_LE(std::stoi(r.view.byteLabels[i - 1]), std::stoi(r.view.byteLabels[i]));
    EXPECT_EQ(r.world.sendsOf("\r\nRESTART:P2\r\n").size(), 1u);
    EXPECT_EQ(r.world.sendsOf("SP2").size(), 1u);  // no second select after a restart
    // The shown count is a file position: it never reaches the length (end marker unread).
    EXPECT_LT(v.back(), r.view.progressMax);
    EXPECT_EQ(r.view.progressMax, static_cast<int32_t>(gen::Build(standard(6)).size()));
    EXPECT_EQ(r.view.remTime4, "00:00");
}

TEST(Download_Failure, EveryFaultEndsWithTheMessageOnPageZero) {
    const std::tuple<std::string, int64_t, std::string> cases[] = {
        // the instrument's fault, its ceiling in s, the start of the reason given
        {"restart:P3:2:3", 60, "The instrument asked a third time to restart a memory area"},
        {"abort:OPEN", 60, "The instrument asked to abort the download"},
        {"abort:DL:5", 60, "The instrument asked to abort the download"},
        {"abort:DLE:2", 60, "The instrument asked to abort"}, {"abort:EP:3", 60, "The instrument asked to abort"},
        {"abort:CLOSE", 60, "The instrument asked to abort"}, {"abort:REVC", 60, "The instrument asked to abort"},
        {"silent:OPEN", 970, "The instrument did not answer \"OPEN\", also when it was sent again."},
        {"silent:SP3", 60, "The instrument did not answer \"SP3\""},
        {"silent:DL:5", 60, "The instrument did not answer \"DL\""},
        {"silent:DLE:1", 200, "The instrument did not answer \"DLE\""},
        {"silent:EP", 60, "The instrument did not answer \"EP\""}, {"silent:CLOSE", 60, "The instrument did not answer \"CLOSE\""},
        {"silent:REVC", 60, "The instrument did not answer \"REVC\""},
        {"silent:REBOOT", 120, "The instrument did not answer \"REBOOT\""},
        {"refuse:EP:2", 60, "The instrument did not answer \"EP\""},
        {"garble:DL:3", 60, "The instrument did not answer \"DL\""},
        {"dsr:DL:4", 60, "The instrument restarted before it answered."},
        {"hangup:DL:6", 60, "The serial port failed"},
        {"wrong REVC", 60, "It confirmed "},
    };
    for (const auto& [fault, maxSeconds, reason] : cases) {
        SCOPED_TRACE(fault);
        InstrumentOptions o = withFault(fault == "wrong REVC" ? "" : fault);
        o.wrongRevc = fault == "wrong REVC";
        FirmwareRig r(o);
        r.choose(gen::Build(standard(6)));
        EXPECT_FALSE(r.download());
        EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"critical", "Download failed."}}));
        // The reason, and what the instrument is left in, below the message.
        ASSERT_EQ(r.dialogs.details.size(), 1u);
        EXPECT_NE(r.dialogs.details[0].find(reason), std::string::npos) << r.dialogs.details[0];
        EXPECT_NE(r.dialogs.details[0].find(fault.starts_with("silent:REBOOT") ? "download mode" : "The instrument "), std::string::npos);
        EXPECT_EQ(std::make_tuple(r.view.pages.back(), r.world.instrument->confirmed(), r.view.animation),
                  std::make_tuple(0, false, std::vector<bool>{true, false}));
        EXPECT_LE(r.world.clock.now(), maxSeconds * 1000);
        if (fault != "hangup:DL:6") expectUserPortAndQuietTimers(r);
    }
}

// The transfer's own reading ends cleanly on bytes it cannot read: no CLOSE, the port put back.
TEST(Download_Failure, TransferStopsAtBytesItCannotRead) {
    const std::function<void(gen::FileLayout&)> spoilings[] = {
        [](gen::FileLayout& s) { std::swap(s.sections[0], s.sections[1]); },        // sections out of order
        [](gen::FileLayout& s) { s.sections[3].records.pop_back(); },               // a record cut by the end marker
        [](gen::FileLayout& s) { s.sections[1].records[2] = {0x3A, 0, 0, 0, 0}; },  // a length below 6
        [](gen::FileLayout& s) { s.sections[2].marker = "[AMP]"; }};                // a marker missing
    for (const auto& spoil : spoilings) {
        gen::FileLayout layout = standard(4);
        spoil(layout);
        FirmwareRig t;
        ASSERT_TRUE(t.ops.ReadCurrentRevision());
        t.ops.TransferFirmware(std::make_shared<const FileBytes>(gen::Build(layout)));
        EXPECT_TRUE(!t.world.app.StepResult && t.world.sendsOf("CLOSE").empty());
        expectUserPortAndQuietTimers(t);
    }
}

// A record whose checksum is wrong is found before the estimate: refused on page 2, nothing sent.
TEST(Download_Failure, RecordWithAWrongChecksumIsNeverSent) {
    gen::FileLayout layout = standard(4);
    layout.sections[1].records[1][5] ^= 1;
    FirmwareRig r;
    r.choose(gen::Build(layout));
    EXPECT_FALSE(r.download());
    EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"beep", ""}, {"critical", "This is not the download file."}}));
    EXPECT_TRUE(r.world.sendsOf("OPEN").empty() && r.dialogs.details.at(0).find("checksum") != std::string::npos) << r.dialogs.details.at(0);
}

// The file on disk after its check: removed, replaced by another download file, or changed in
// one byte. Before the estimate or before the start, it is refused on page 2, and nothing of it
// goes on the line.
TEST(Download_Failure, FileChangedAfterItsCheckIsNeverSent) {
    const auto removed = [](const std::string& path) { std::remove(path.c_str()); };
    const auto replaced = [](const std::string& path) {
        const Bytes other = test::DownloadFile("B.09.00", 2);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    };
    const auto oneByte = [](const std::string& path) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(200);
        f.put('\x55');
    };
    const std::tuple<const char*, std::function<void(const std::string&)>, bool, std::string> cases[] = {
        {"removed before the start", removed, false, "Could not read file."},
        {"replaced before the start", replaced, false, "Could not read file."},
        {"one byte changed before the start", oneByte, false, "Could not read file."},
        {"replaced before the estimate", replaced, true, "Could not read file."},
        {"one byte changed before the estimate", oneByte, true, "This is not the download file."},
    };
    for (const auto& [name, change, beforeEstimate, message] : cases) {
        SCOPED_TRACE(name);
        FirmwareRig r;
        r.choose(gen::Build(standard(2)));
        ASSERT_TRUE(r.ops.ReadCurrentRevision());
        const auto sentBefore = r.world.port.sent.size();
        if (!beforeEstimate) {
            ASSERT_TRUE(r.PrepareDownload());
        }
        change(r.chosen.path);
        EXPECT_FALSE(beforeEstimate ? r.PrepareDownload() : r.StartDownload());
        EXPECT_EQ(r.dialogs.shown, (std::vector<Shown>{{"beep", ""}, {"critical", message}}));
        EXPECT_EQ(std::make_tuple(r.view.pages.back(), r.world.port.sent.size(), r.world.instrument->areas().size()),
                  std::make_tuple(2, sentBefore, std::size_t{0}));
    }
}

TEST(Progress_Format, EstimatesAndRemainingTimes) {
    const std::tuple<int32_t, int32_t, const char*> cases[] = {  // file length, bytes done, shown
        {1000000, 0, "11:00"}, {1000, 0, "02:40"}, {3000, 0, "02:42"}, {0, 0, "02:40"},
        {1000000, 1000000, "02:40"}, {1000000, 370000, "07:55"}, {0, 330000, "00:00"}};
    for (const auto& [length, done, text] : cases)
        EXPECT_EQ(FormatRemainingTime(EstimateSeconds(length), done), text) << length << " " << done;
    EXPECT_EQ(FormatRemainingTime(6000, 0), "100:00");
    EXPECT_EQ(FormatRemainingTime(754, 0), "12:34");
    EXPECT_EQ(ByteLabel(12345), "12345Byte");
    // The estimate shown on page 3 comes from the chosen file; a bad file goes back to page 2.
    FirmwareRig r;
    r.choose(gen::Build(standard(2)), "A.02.00");
    EXPECT_TRUE(r.PrepareDownload());
    EXPECT_EQ(r.ops.EstimatedTime, 160);
    EXPECT_EQ(r.view.remTime2, "02:40");
    r.choose(Bytes{'x'});
    EXPECT_FALSE(r.PrepareDownload());
    EXPECT_EQ(r.view.pages.back(), 2);
}

}  // namespace
}  // namespace zx917
