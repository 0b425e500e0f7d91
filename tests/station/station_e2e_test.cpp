// The station offscreen against zx917-sim instruments on pseudo-terminals: each row's download
// is a real zx917-download process; the rows end each with its own verdict, and the service
// record holds each attempt with the front end "station".
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

#include "history/service_record.h"
#include "station/station_window.h"
#include "support/fake_dialogs.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using station::RowState;
using station::StationWindow;
using test::kStep;
using test::SimProcess;

// An instrument with its own serial number, on a pseudo-terminal in its own folder.
struct Instrument {
    Instrument(const std::string& root, int n, QStringList more = {}) {
        dir = root + "/sim" + std::to_string(n);
        std::filesystem::create_directory(dir);
        QStringList args = {"--revision", "A.01.02", "--identity",
                            QString("Quorvex,ZX917,SN%1,FW").arg(1000 + n)};
        args << more;
        sim.emplace(dir, args);
    }
    std::string link() const { return sim->link(); }
    std::string dir;
    std::optional<SimProcess> sim;
};

struct Station {
    // tool: the download program the runs start, when not the build's zx917-download.
    Station(station::StationOptions o, bool fastTicks = false, std::deque<bool> answers = {},
            QString tool = {}) {
        InitMessages(texts);
        dialogs.answers = std::move(answers);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (tool.isEmpty()) tool = QString::fromStdString(test::kBuildDir + "/tools/zx917-download");
        if (fastTicks) {
            // The test build of the download program: a silent instrument's 84 s pass in seconds.
            tool += "-fasttick";
            env.insert("ZX917_TICK_MS", "40");
        }
        window = std::make_unique<StationWindow>(station::StationParts{
            .options = std::move(o),
            .downloadTool = tool,
            .runEnvironment = env,
            .dialogs = dialogs,
            .systemPorts = [] { return std::vector<SystemPort>{}; },
            .pollMs = 300,
            .cancelGrace = std::chrono::milliseconds(500)});
        window->show();
    }
    ::testing::AssertionResult allEnded(int ms) {
        return test::waitFor("every row's verdict", [&] {
            if (!window->quiet()) return false;
            for (int i = 0; i < window->rows(); ++i) {
                if (window->row(i).state == RowState::Waiting ||
                    !station::Idle(window->row(i).state))
                    return false;
            }
            return true;
        }, ms);
    }
    test::FakeDialogs dialogs;
    TextTables texts;
    std::unique_ptr<StationWindow> window;
};

// A batch of this file started at once, recorded in the folder's own service record.
station::StationOptions startedBatch(const gen::TempDir& dir, const std::string& file) {
    station::StationOptions o;
    o.file = file;
    o.start = true;
    o.history = dir.path() + "/history.sqlite";
    return o;
}

std::vector<Attempt> record(const std::string& path) {
    std::string error;
    const auto rows = ServiceRecord::Read(path, {}, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(std::vector<Attempt>{});
}

// The questions a run would ask are the station's: the hardware question once for the batch,
// the newer-or-equal rule by its tick box; never a blanket yes.
TEST(E2e_Station, QuestionsAnsweredByTheStationsSettings) {
    struct Case {
        const char* name;
        const char* instrument;  // two instruments at this revision
        bool alsoNewer;
        std::deque<bool> answers;  // the engineer's, to the station's own boxes
        RowState state;
        std::string result;  // the start of each row's verdict
        int hardwareQuestions;
    };
    const Case cases[] = {
        {"other hardware, confirmed once for both", "B.01.00", false, {true}, RowState::Done,
         "done: A.02.00 confirmed", 1},
        {"other hardware, not confirmed", "B.01.00", false, {false}, RowState::Skipped,
         "skipped: the firmware needs other hardware", 1},
        {"at the file's revision", "A.02.00", false, {}, RowState::Skipped,
         "skipped: the instrument is at A.02.00, the file's revision or newer", 0},
        {"at the file's revision, also those ticked", "A.02.00", true, {}, RowState::Done,
         "done: A.02.00 confirmed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir dir;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        station::StationOptions o = startedBatch(dir, file);
        o.alsoNewer = c.alsoNewer;
        std::vector<std::unique_ptr<Instrument>> units;
        for (int n = 1; n <= 2; ++n) {
            units.push_back(std::make_unique<Instrument>(
                dir.path(), n, QStringList{"--revision", c.instrument}));
            o.ports.push_back(units.back()->link());
        }
        Station s(o, false, c.answers);
        ASSERT_TRUE(s.allEnded(120000));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s.window->row(i).state, c.state) << s.window->row(i).result;
            EXPECT_TRUE(s.window->row(i).result.starts_with(c.result)) << s.window->row(i).result;
        }
        const auto asked = std::count(s.dialogs.cancelDefaults.begin(), s.dialogs.cancelDefaults.end(),
                                      s.texts.MessageTable[kMsgHardwareChange]);
        EXPECT_EQ(asked, c.hardwareQuestions);
        for (const Attempt& a : record(o.history)) {
            EXPECT_EQ(a.outcome, c.state == RowState::Done ? "success" : "cancelled");
        }
    }
}

// Four instruments at once: a silent one and an aborting one fail alone, each with its reason;
// the two good ones hold every record, and the service record holds each attempt as the
// station's.
TEST(E2e_Station, FourAtOnceEachWithItsOwnVerdict) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    test::Pty silent;  // a line nobody answers on
    Instrument aborting(dir.path(), 2, {"--fault", "abort:DL:5:1"});
    Instrument good(dir.path(), 3, {"--expect", QString::fromStdString(file)});
    Instrument good2(dir.path(), 4, {"--expect", QString::fromStdString(file)});
    station::StationOptions o = startedBatch(dir, file);
    // The last by a stable name, as a cable's /dev/serial/by-id/ name: its column shows its end.
    const std::string byId = dir.path() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0";
    std::filesystem::create_directories(dir.path() + "/serial/by-id");
    std::filesystem::create_symlink(good2.link(), byId);
    o.ports = {silent.path(), aborting.link(), good.link(), byId};
    Station s(o, true);
    ASSERT_EQ(s.window->rows(), 4);
    auto* table = s.window->findChild<QTableWidget*>();
    ASSERT_TRUE(test::waitFor("the port's name given way at its start", [&] {
        const QString shown = table->item(3, 0)->text();
        return shown.startsWith(QChar(0x2026)) && shown.endsWith("UART_A1B2C3D4-if00-port0");
    }, kStep)) << table->item(3, 0)->text().toStdString() << " in " << table->columnWidth(0) << " px";
    EXPECT_EQ(table->item(3, 0)->toolTip().toStdString(), byId);
    ASSERT_TRUE(s.allEnded(120000));
    EXPECT_EQ(s.window->row(0).state, RowState::Failed);
    EXPECT_EQ(s.window->row(0).result, "failed: the instrument did not answer");
    EXPECT_EQ(s.window->row(1).state, RowState::Failed);
    EXPECT_TRUE(s.window->row(1).result.starts_with("failed: aborted by instrument")) << s.window->row(1).result;
    for (Instrument* u : {&good, &good2}) {
        const int i = u == &good ? 2 : 3;
        EXPECT_EQ(s.window->row(i).state, RowState::Done) << s.window->row(i).result;
        EXPECT_EQ(s.window->row(i).serial, "SN" + std::to_string(1001 + i));
        EXPECT_NE(u->sim->stop().find("\"verdict\": \"success\""), std::string::npos);
    }
    std::vector<std::string> outcomes;
    for (const Attempt& a : record(o.history)) {
        outcomes.push_back(a.outcome);
        EXPECT_EQ(a.frontEnd, "station");
    }
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"aborted_by_instrument", "failed", "success", "success"}));
    EXPECT_TRUE(s.window->summaryText().startsWith("Done 2, failed 2, skipped 0")) << s.window->summaryText().toStdString();
    EXPECT_TRUE(s.dialogs.shown.empty());
}

TEST(E2e_Station, AutomaticModeFindsEachNewInstrument) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    std::filesystem::create_directory(dir.path() + "/sim1");
    station::StationOptions o;
    o.file = file;
    o.autoMode = true;
    o.history = dir.path() + "/history.sqlite";
    o.ports = {dir.path() + "/sim1/com1"};  // nothing plugged in yet
    Station s(o);
    EXPECT_EQ(s.window->row(0).state, RowState::Waiting);  // asked again until one answers
    QElapsedTimer batch;  // from before the first instrument is there
    batch.start();
    // Plug in, wait for green; unplug, plug in the next.
    for (const QString serial : {"SN1001", "SN2002"}) {
        SCOPED_TRACE(serial.toStdString());
        std::filesystem::remove_all(dir.path() + "/sim1");
        Instrument unit(dir.path(), 1, {"--identity", "Quorvex,ZX917," + serial + ",FW"});
        ASSERT_TRUE(test::waitFor("the instrument done", [&] {
            return s.window->row(0).state == RowState::Done &&
                   s.window->row(0).serial == serial.toStdString();
        }, 60000));
        unit.sim->stop();  // unplugged
    }
    EXPECT_EQ(record(o.history).size(), 2u);  // each instrument once, no click
    // Both counted, and the batch timed from its first start, not from the last instrument's.
    const QString summary = s.window->summaryText();
    EXPECT_TRUE(summary.startsWith("Done 2, failed 0, skipped 0 (2 instruments)")) << summary.toStdString();
    const QStringList mmss = summary.section("Total time ", 1).chopped(1).split(':');
    ASSERT_EQ(mmss.size(), 2) << summary.toStdString();
    EXPECT_GE(mmss[0].toInt() * 60 + mmss[1].toInt(), (batch.elapsed() - 1500) / 1000) << summary.toStdString();
}

// Instruments at the line's real rate and a 60 KB file: transfers long enough to act in.
struct LineRateBatch {
    LineRateBatch(const gen::TempDir& dir, int count) {
        const std::string file = dir.path() + "/BIG.HEX";
        QProcess::execute(QString::fromStdString(test::kBuildDir + "/tools/zx917-mkfile"),
                          {"--revision", "A.02.00", "--bytes", "60000", QString::fromStdString(file)});
        options = startedBatch(dir, file);
        for (int n = 1; n <= count; ++n) {
            units.push_back(std::make_unique<Instrument>(dir.path(), n, QStringList{"--line-rate"}));
            options.ports.push_back(units.back()->link());
        }
    }
    std::vector<std::unique_ptr<Instrument>> units;
    station::StationOptions options;
};

TEST(E2e_Station, CancelOneRowTheOthersGoOn) {
    gen::TempDir dir;
    LineRateBatch b(dir, 3);
    station::StationOptions& o = b.options;
    Station s(o);
    ASSERT_TRUE(test::waitFor("row 2 in its transfer", [&] {
        return s.window->row(1).state == RowState::Transferring && s.window->row(1).bytes > 0;
    }, kStep));
    auto* cancel = s.window->findChild<QPushButton*>("cancel1");
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(test::waitFor("its Cancel enabled", [&] { return cancel->isEnabled(); }, kStep));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(s.allEnded(180000));
    EXPECT_EQ(s.window->row(0).state, RowState::Done) << s.window->row(0).result;
    EXPECT_EQ(s.window->row(1).state, RowState::Cancelled) << s.window->row(1).result;
    EXPECT_EQ(s.window->row(2).state, RowState::Done) << s.window->row(2).result;
    int cancelled = 0, success = 0;
    for (const Attempt& a : record(o.history)) {
        cancelled += a.outcome == "cancelled";
        success += a.outcome == "success";
    }
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(success, 2);
}

// Closing the window during transfers asks first; No keeps them going, OK ends each as
// cancelled before the window goes.
TEST(E2e_Station, ClosingDuringTransfersAsksThenCancelsEach) {
    gen::TempDir dir;
    LineRateBatch b(dir, 2);
    station::StationOptions& o = b.options;
    Station s(o, false, {false, true});
    ASSERT_TRUE(test::waitFor("both in their transfer", [&] {
        return s.window->row(0).bytes > 0 && s.window->row(1).bytes > 0;
    }, kStep));
    s.window->close();  // No: the transfers go on
    const auto before = s.window->row(0).bytes;
    ASSERT_TRUE(test::waitFor("more bytes after No", [&] { return s.window->row(0).bytes > before; }, kStep));
    EXPECT_TRUE(s.window->isVisible());
    EXPECT_EQ(s.window->row(0).state, RowState::Transferring);
    s.window->close();  // OK: each run ends as cancelled, then the window goes
    ASSERT_TRUE(test::waitFor("the window gone", [&] { return !s.window->isVisible(); }, kStep));
    EXPECT_TRUE(s.window->quiet());
    const std::vector<test::FakeDialogs::Shown> asked = {
        {"question", "OK to quit the download?"}, {"question", "OK to quit the download?"}};
    EXPECT_EQ(s.dialogs.shown, asked);
    const auto rows = record(o.history);
    ASSERT_EQ(rows.size(), 2u);
    for (const Attempt& a : rows) {
        EXPECT_EQ(a.outcome, "cancelled");
        EXPECT_GT(a.recordsSent, 0);
    }
}

}  // namespace
}  // namespace zx917

namespace zx917 {
namespace {

// Runs that cannot go on: a download program that cannot be started, one that does not stop
// when it is cancelled (ended by force after the grace), a file replaced by another release
// after the station checked it (refused, nothing sent), and a damaged file (never accepted).
TEST(E2e_Station, RunsThatCannotGoOn) {
    enum class What { NoProgram, Hung, Replaced, Damaged };
    const std::pair<What, const char*> cases[] = {{What::NoProgram, "no program"}, {What::Hung, "hung run"},
                                                  {What::Replaced, "file replaced"}, {What::Damaged, "damaged file"}};
    for (const auto& [what, name] : cases) {
        SCOPED_TRACE(name);
        gen::TempDir dir;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        if (what == What::Damaged) test::MakeDownloadFile(file, "A.02.00", true);
        Instrument unit(dir.path(), 1);
        station::StationOptions o;
        o.file = file;
        o.history = dir.path() + "/history.sqlite";
        o.ports = {unit.link()};
        QString tool;
        if (what == What::NoProgram) tool = QString::fromStdString(dir.path() + "/missing");
        if (what == What::Hung) {
            // Says it is transferring, then ignores Ctrl-C and never ends by itself.
            tool = QString::fromStdString(dir.write("hung", std::string(
                "#!/bin/sh\ntrap '' INT\n"
                "echo '{\"event\": \"start\"}'\n"
                "echo '{\"event\": \"progress\", \"bytes\": 10, \"total\": 100, \"records\": 1}'\n"
                "exec sleep 600\n")));
            std::filesystem::permissions(tool.toStdString(), std::filesystem::perms::owner_all);
        }
        Station s(o, false, {}, tool);
        auto* start = s.window->findChild<QPushButton*>("startButton");
        if (what == What::Damaged) {
            EXPECT_EQ(s.dialogs.shown, (std::vector<test::FakeDialogs::Shown>{{"beep", ""}, {"critical", "This is not the download file."}}));
            EXPECT_FALSE(start->isEnabled());
            continue;
        }
        if (what == What::Replaced) test::MakeDownloadFile(file, "A.03.00");
        QTest::mouseClick(start, Qt::LeftButton);
        if (what == What::Hung) {
            auto* cancel = s.window->findChild<QPushButton*>("cancel0");
            ASSERT_TRUE(test::waitFor("the hung run's Cancel", [&] { return cancel->isEnabled(); }, kStep));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        ASSERT_TRUE(s.allEnded(kStep));
        const auto& row = s.window->row(0);
        const std::map<What, std::pair<RowState, std::string>> want = {
            {What::NoProgram, {RowState::Failed, "the download program ended unexpectedly: cannot start"}},
            {What::Hung, {RowState::Cancelled, "cancelled: the download program did not stop and was ended"}},
            {What::Replaced, {RowState::Failed, "failed: the download file was refused: Could not read file."}}};
        EXPECT_EQ(row.state, want.at(what).first) << row.result;
        EXPECT_TRUE(row.result.starts_with(want.at(what).second)) << row.result;
        EXPECT_EQ(unit.sim->stop().find("\"command\""), std::string::npos) << "the instrument heard something";
    }
}

}  // namespace
}  // namespace zx917
