// The whole wizard by clicks and keys, with the real adapter, timers and message boxes,
// against zx917-sim; closing it while it waits.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>

#include <QRegularExpression>
#include <functional>
#include <optional>

#include "history/history_report.h"
#include "history/service_record.h"
#include "history/sha256.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::E2e;
using test::kPortMissing;
using test::kStep;
using test::ModalAnswerer;
using test::ProgramFolder;
using test::SimProcess;

// Does `act` once, from the event loop inside the transfer's wait, as soon as records are on
// their way.
void OnceTransferring(QTimer& timer, E2e& e, std::function<void()> act) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, &e, act = std::move(act)] {
        if (e.w().ProgressBar->value() <= 0) return;
        timer.stop();
        act();
    });
    timer.start(10);
}

TEST(E2e_Wizard, IdentifiesTheSimulatorAndShowsItsRevision) {
    gen::TempDir dir;
    SimProcess sim(dir.path(), {"--revision", "B.03.07"});
    ASSERT_TRUE(sim.ready());
    const std::string com1 = sim.link();
    ModalAnswerer answer;
    E2e e(com1);
    EXPECT_TRUE(e.w().isVisible());
    EXPECT_FALSE(e.program->port.portOpen());
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    EXPECT_EQ(e.w().settings->cboPort->currentText(), "Com1");
    EXPECT_TRUE(e.w().settings->cboPort->toolTip().contains(QString::fromStdString(sim.link())));
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    EXPECT_EQ(e.w().CurFirmInfo[2]->text(), "B.03.07");
    EXPECT_TRUE(e.program->port.portOpen());
    EXPECT_EQ(e.program->port.settings(), "38400,E,8,1");
    EXPECT_TRUE(answer.texts.empty());
    const std::string report = sim.stop();
    EXPECT_NE(report.find("\"command\": \"REVD X.XX.XX\""), std::string::npos);
    // The support trace: every byte with its settings, and the speed switch.
    e.program->trace->flush();
    QFile trace(QString::fromStdString(e.folder.dir.path() + "/trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(t.contains("TX [9600,n,8,1] *CLS\\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("-- switch to 38400,E,8,1"));
    EXPECT_TRUE(t.contains(QRegularExpression("RX \\[38400,E,8,1 hs3\\] [^\\n]*REV B\\.03\\.07")))
        << t.toStdString();
}

TEST(E2e_Wizard, SilentInstrumentBackOnPageZeroWithThePortClosed) {
    test::Pty silent;  // a line nobody answers on
    const std::string com1 = silent.path();
    ModalAnswerer answer;
    E2e e(com1, 20);  // 20 ms ticks: the 84 s of time-outs pass in under 2 s
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    e.click(e.w().CmdNext[1]);
    // The message comes before page 0 is shown again.
    ASSERT_TRUE(e.waitPage(0, kStep));
    EXPECT_EQ(answer.texts, std::vector<std::string>{kPortMissing});
    EXPECT_FALSE(e.program->port.portOpen());
    EXPECT_EQ(e.program->port.settings(), "9600,n,8,1");
    EXPECT_TRUE(e.w().settings->cboPort->isEnabledTo(e.w().Picture4[1]));
}

// Page 0 to page 5 by clicks and keys: the chooser reached from page 2, the name typed, Enter to
// check, Enter to open; the simulator holds every record byte for byte.
TEST(E2e_Wizard, WholeDownloadByClicksAndKeys) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(),
                   {"--revision", "A.01.02", "--expect", QString::fromStdString(file), "--once"});
    ASSERT_TRUE(sim.ready());
    const std::string com1 = sim.link();
    E2e e(com1);
    std::filesystem::copy_file(file, e.folder.dir.path() + "/HEX/new.hex");
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    answer.chooser = [](ui::FrmNewSel& c) {
        EXPECT_EQ(c.File->count(), 1);
        EXPECT_EQ(c.File->item(0)->text(), "NEW.HEX");
        if (!test::typeInto(c.FileName, "new.hex")) return c.reject();
        test::pressKey(&c, Qt::Key_Return);  // checks
        EXPECT_EQ(c.FirmRev2->text(), "A.02.00");
        EXPECT_EQ(QApplication::focusWidget(), c.OpenCom);
        test::pressKey(&c, Qt::Key_Return);  // "&Open" has the focus
    };
    e.click(e.w().CmdFirmSelect);
    ASSERT_TRUE(test::waitFor("the chosen file on page 2",
                               [&] { return e.w().CmdNext[2]->isEnabled(); }, kStep));
    EXPECT_EQ(e.w().NewFirmInfo[2]->text(), "A.02.00");
    EXPECT_EQ(e.w().NewFirmFile[2]->text(), "NEW.HEX");
    EXPECT_EQ(e.program->app.FilePath, e.folder.dir.path() + "/HEX/new.hex");
    e.click(e.w().CmdNext[2]);
    ASSERT_TRUE(e.waitPage(3, kStep));
    EXPECT_FALSE(e.w().RemTime[2]->text().isEmpty());
    answer.answers = {true};
    bool clipPlayed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { clipPlayed |= e.w().Animation1->playing(); });
    watch.start(50);
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(5, 60000));
    EXPECT_TRUE(clipPlayed);
    EXPECT_FALSE(e.w().Animation1->playing());
    EXPECT_EQ(answer.texts, std::vector<std::string>{"OK to start the download?"});
    EXPECT_EQ(e.w().ProgressBar->maximum(), static_cast<int>(std::filesystem::file_size(file)));
    const std::string report = sim.stop();
    EXPECT_NE(report.find("\"verdict\": \"success\""), std::string::npos) << report;
    e.click(e.w().CmdNext[5]);
    ASSERT_TRUE(test::waitFor("the program's end", [&] { return e.ended == 1; }, kStep));
    EXPECT_EQ(answer.texts.back(), "OK to exit the download program?");
    EXPECT_FALSE(e.program->port.portOpen());

    // The service record holds the wizard's download; one by the command line joins it.
    const std::string record = e.folder.dir.path() + "/history.sqlite";
    std::filesystem::create_directory(dir.path() + "/cli");
    SimProcess cliSim(dir.path() + "/cli", {"--revision", "A.01.02"});
    ASSERT_TRUE(cliSim.ready());
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZX917_HISTORY", QString::fromStdString(record));
    cli.setProcessEnvironment(env);
    cli.start(QString::fromStdString(test::kBuildDir + "/tools/zx917-download"),
              {"download", "--port", QString::fromStdString(cliSim.link()), "--file",
               QString::fromStdString(file), "--yes"});
    ASSERT_TRUE(cli.waitForFinished(kStep));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    std::string error;
    const auto rows = ServiceRecord::Read(record, {}, error);
    ASSERT_TRUE(rows && rows->size() == 2) << error;
    const std::string sha = Sha256OfFile(file).value_or("?");
    for (const Attempt& a : *rows) {
        EXPECT_EQ(a.outcome, "success");
        EXPECT_EQ(a.identity, "Quorvex,ZX917,SN0001234567,FW----------A.01.02");
        EXPECT_EQ(a.revisionBefore, "A.01.02");
        EXPECT_EQ(a.revisionAnnounced, "A.02.00");
        EXPECT_EQ(a.revisionConfirmed, "A.02.00");
        EXPECT_EQ(a.fileSha256, sha);
    }
    EXPECT_EQ((*rows)[1].frontEnd, "wizard");
    EXPECT_EQ((*rows)[1].filePath, e.folder.dir.path() + "/HEX/new.hex");
    EXPECT_EQ((*rows)[0].frontEnd, "command line");
}

// The chooser as an engineer uses it: the name typed, Enter to check, Enter on "&Open" when the
// check accepted the file, else Cancel.
std::function<void(ui::FrmNewSel&)> typeAndOpen(const QString& name) {
    return [name](ui::FrmNewSel& c) {
        if (!test::typeInto(c.FileName, name)) return c.reject();
        test::pressKey(&c, Qt::Key_Return);  // checks; a refusal's message is answered meanwhile
        if (!c.OpenCom->isEnabled()) return c.reject();
        test::pressKey(&c, Qt::Key_Return);  // "&Open" has the focus
    };
}

// What the two front ends must agree on in a row of the service record.
struct RowFacts {
    std::string outcome, identity, before, announced, confirmed, fileName, sha;
    int64_t fileSize = 0;
    bool recordsSent = false;
    bool operator==(const RowFacts&) const = default;
    friend void PrintTo(const RowFacts& r, std::ostream* os) {
        *os << r.outcome << " | " << r.identity << " | " << r.before << " -> " << r.announced
            << " -> " << r.confirmed << " | " << r.fileName << " " << r.fileSize << " "
            << r.sha.substr(0, 8) << " | records " << r.recordsSent;
    }
};

std::vector<RowFacts> rowsOf(const std::string& record) {
    std::string error;
    const auto rows = ServiceRecord::Read(record, {}, error);
    EXPECT_TRUE(rows) << error;
    std::vector<RowFacts> out;
    for (const Attempt& a : rows.value_or(std::vector<Attempt>{})) {
        out.push_back({a.outcome, a.identity, a.revisionBefore, a.revisionAnnounced,
                       a.revisionConfirmed, a.fileName, a.fileSha256, a.fileSize,
                       a.recordsSent > 0});
    }
    return out;
}

// The same engineer's story told to the wizard and to zx917-download: the service record holds
// the same row for each, from the identification to the end of the attempt.
TEST(E2e_OneRoad, BothFrontEndsRecordTheSameAttempts) {
    enum class Story { Silent, RefusedFile, DeclinedNewer, DeclinedStart, Success };
    struct Case {
        const char* name;
        Story story;
        const char* instrument;  // the instrument's revision
        std::string outcome;
        int exitStatus;  // the command line's
    };
    const Case cases[] = {
        {"a silent instrument", Story::Silent, "A.01.02", "failed", 4},
        {"a file cut short refused", Story::RefusedFile, "A.01.02", "cancelled", 5},
        {"the newer-or-equal question declined", Story::DeclinedNewer, "A.02.00", "cancelled", 6},
        {"the start declined", Story::DeclinedStart, "A.01.02", "cancelled", 6},
        {"a download confirmed", Story::Success, "A.01.02", "success", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir dir;
        const bool cut = c.story == Story::RefusedFile;
        const std::string file =
            cut ? test::MakeCutDownloadFile(dir.path() + "/NEW.HEX", "A.02.00")
                : test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        const int tickMs = c.story == Story::Silent ? 20 : 1000;

        // The wizard.
        std::vector<RowFacts> wizard;
        {
            std::filesystem::create_directory(dir.path() + "/w");
            test::Pty silent;
            std::optional<SimProcess> sim;
            if (c.story != Story::Silent) sim.emplace(dir.path() + "/w", QStringList{"--revision", c.instrument});
            ModalAnswerer answer;
            E2e e(sim ? sim->link() : silent.path(), tickMs);
            std::filesystem::copy_file(file, e.folder.dir.path() + "/HEX/NEW.HEX");
            e.click(e.w().CmdNext[0]);
            ASSERT_TRUE(e.waitPage(1, kStep));
            e.click(e.w().CmdNext[1]);
            if (c.story == Story::Silent) {
                ASSERT_TRUE(e.waitPage(0, kStep));
            } else {
                ASSERT_TRUE(e.waitPage(2, kStep));
                answer.chooser = typeAndOpen("NEW.HEX");
                e.click(e.w().CmdFirmSelect);
                ASSERT_TRUE(test::waitFor("the chooser left", [&] {
                    return !answer.chooser && QApplication::activeModalWidget() == nullptr;
                }, kStep));
                EXPECT_EQ(e.w().CmdNext[2]->isEnabled(), !cut);
                if (c.story == Story::DeclinedNewer) answer.answers = {false};
                if (c.story == Story::DeclinedStart) answer.answers = {false};
                if (c.story == Story::Success) answer.answers = {true};
                if (!cut) e.click(e.w().CmdNext[2]);
                const int page = c.story == Story::DeclinedNewer || cut ? 2
                                 : c.story == Story::DeclinedStart ? 3
                                                                   : 5;
                if (c.story == Story::DeclinedStart || c.story == Story::Success) {
                    ASSERT_TRUE(e.waitPage(3, kStep));
                    e.click(e.w().CmdNext[3]);
                }
                ASSERT_TRUE(test::waitFor("the questions answered", [&] {
                    return answer.answers.empty() && QApplication::activeModalWidget() == nullptr;
                }, kStep));
                ASSERT_TRUE(e.waitPage(page, 60000));
                if (page != 5) {  // the engineer gives up: Cancel, and OK to quit
                    answer.answers = {true};
                    e.click(e.w().CmdExit[page]);
                    ASSERT_TRUE(test::waitFor("the program's end", [&] { return e.ended == 1; }, kStep));
                }
            }
            wizard = rowsOf(e.folder.dir.path() + "/history.sqlite");
            if (cut) {
                EXPECT_EQ(sim->stop().find("\"command\": \"OPEN\""), std::string::npos);
            }
        }

        // The command line, told the same.
        std::vector<RowFacts> cli;
        {
            std::filesystem::create_directory(dir.path() + "/c");
            test::Pty silent;
            std::optional<SimProcess> sim;
            if (c.story != Story::Silent) sim.emplace(dir.path() + "/c", QStringList{"--revision", c.instrument});
            const std::string record = dir.path() + "/c/history.sqlite";
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZX917_HISTORY", QString::fromStdString(record));
            env.insert("ZX917_TICK_MS", QString::number(tickMs));
            run.setProcessEnvironment(env);
            QStringList args = {"download", "--port",
                                QString::fromStdString(sim ? sim->link() : silent.path()),
                                "--file", QString::fromStdString(file)};
            // Without a terminal every question is answered Cancel; --yes answers OK.
            if (c.story != Story::DeclinedNewer && c.story != Story::DeclinedStart) args << "--yes";
            run.start(QString::fromStdString(test::kBuildDir + "/tools/zx917-download-fasttick"), args);
            ASSERT_TRUE(run.waitForFinished(60000));
            EXPECT_EQ(run.exitCode(), c.exitStatus);
            cli = rowsOf(record);
            // A file refused is never announced, opened or sent.
            if (cut) {
                EXPECT_EQ(sim->stop().find("\"command\": \"OPEN\""), std::string::npos);
            }
        }
        ASSERT_EQ(wizard.size(), 1u);
        EXPECT_EQ(wizard, cli);
        EXPECT_EQ(wizard.front().outcome, c.outcome);
        EXPECT_EQ(wizard.front().fileName.empty(), cut || c.story == Story::Silent);
    }
}

// The system's list of ports changes while the instrument is identified (another adapter
// plugged in sorts first): the run stays on the device it opened, through the speed switch.
TEST(E2e_OneRoad, ChangedPortListDoesNotMoveARun) {
    gen::TempDir dir;
    SimProcess sim(dir.path(), {"--revision", "B.03.07"});
    ASSERT_TRUE(sim.ready());
    ModalAnswerer answer;
    auto plugged = std::make_shared<bool>(false);
    PortSources ports;
    ports.variable = [](const char*) -> const char* { return nullptr; };
    ports.list = [plugged, link = sim.link()] {
        std::vector<SystemPort> listed = {{"com1", link, "the instrument", true}};
        if (*plugged) listed.insert(listed.begin(), {"ttyACM9", "/dev/ttyACM9", "new", true});
        return listed;
    };
    E2e e(ports, 1000);
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    QTimer plug;  // as soon as the identification has opened the port
    QObject::connect(&plug, &QTimer::timeout, [&] {
        if (e.program->port.portOpen()) *plugged = true;
    });
    plug.start(1);
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    EXPECT_TRUE(*plugged);
    EXPECT_EQ(e.w().CurFirmInfo[2]->text(), "B.03.07");
    EXPECT_EQ(e.program->port.device(), sim.link());
    EXPECT_EQ(e.program->port.settings(), "38400,E,8,1");
    const std::string report = sim.stop();
    EXPECT_NE(report.find("\"command\": \"REVD X.XX.XX\""), std::string::npos) << report;
}

// The file chosen and checked in the chooser is overwritten before Execute: "Could not read
// file." after "OK to start the download?", page 2, and the instrument hears nothing of it. A
// file cut short in its last section is refused by the chooser itself.
TEST(E2e_OneRoad, FileChangedAfterItsCheckOrCutShortIsNeverSent) {
    gen::TempDir dir;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    test::MakeCutDownloadFile(dir.path() + "/CUT.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--revision", "A.01.02"});
    ASSERT_TRUE(sim.ready());
    ModalAnswerer answer;
    E2e e(sim.link());
    for (const char* f : {"NEW.HEX", "CUT.HEX"})
        std::filesystem::copy_file(dir.path() + "/" + f, e.folder.dir.path() + "/HEX/" + f);
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    answer.chooser = typeAndOpen("CUT.HEX");
    e.click(e.w().CmdFirmSelect);
    ASSERT_TRUE(test::waitFor("the chooser left", [&] {
        return !answer.chooser && QApplication::activeModalWidget() == nullptr;
    }, kStep));
    EXPECT_FALSE(e.w().CmdNext[2]->isEnabled());
    EXPECT_EQ(answer.texts, std::vector<std::string>{"This is not the download file."});

    answer.chooser = typeAndOpen("NEW.HEX");
    e.click(e.w().CmdFirmSelect);
    ASSERT_TRUE(test::waitFor("the file chosen", [&] { return e.w().CmdNext[2]->isEnabled(); }, kStep));
    e.click(e.w().CmdNext[2]);
    ASSERT_TRUE(e.waitPage(3, kStep));
    // Another release copied over the same name.
    std::filesystem::copy_file(test::MakeDownloadFile(dir.path() + "/OTHER.HEX", "A.03.00"),
                               e.folder.dir.path() + "/HEX/NEW.HEX",
                               std::filesystem::copy_options::overwrite_existing);
    answer.answers = {true};
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    EXPECT_EQ(answer.texts, (std::vector<std::string>{"This is not the download file.",
                                                      "OK to start the download?",
                                                      "Could not read file."}));
    const std::string report = sim.stop();
    EXPECT_EQ(report.find("\"command\": \"OPEN\""), std::string::npos) << report;
    EXPECT_EQ(report.find("REVD A.0"), std::string::npos) << report;
}

// A failed attempt ends when its run ends: the time "Download failed." stays open is not part
// of its duration.
TEST(E2e_OneRoad, AttemptEndsBeforeItsMessageIsRead) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--expect", QString::fromStdString(file), "--fault", "abort:DL:40",
                                "--line-rate"});
    ASSERT_TRUE(sim.ready());
    E2e e(sim.link());
    ASSERT_TRUE(e.toPage3(file));
    answer.answers = {true};
    QElapsedTimer t;
    t.start();
    // Once the transfer runs (watched from the event loop, inside its wait), the engineer
    // reads every message for three seconds.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (e.w().currentPage() == 4) answer.answerAfterMs = 3000;
    });
    watch.start(5);
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(0, 60000));
    const auto total = t.elapsed();
    std::string error;
    const auto rows = ServiceRecord::Read(e.folder.dir.path() + "/history.sqlite", {}, error);
    ASSERT_TRUE(rows && rows->size() == 1) << error;
    EXPECT_EQ(rows->front().outcome, "aborted_by_instrument");
    EXPECT_GE(total, 3000);
    EXPECT_LT(rows->front().durationMs, total - 2500) << "the box's time was counted";
}

// A test of the test support: a chooser answer that sends Return to the main window (where
// the keys go when they are sent before the chooser is active) opens a second chooser inside the
// first. The answerer fails the test within seconds, naming the dialog, and closes both.
TEST(E2e_Support, UnexpectedChooserFailsAtOnceInsteadOfHanging) {
    gen::TempDir dir;
    SimProcess sim(dir.path(), {"--revision", "A.01.02"});
    ASSERT_TRUE(sim.ready());
    const std::string com1 = sim.link();
    ModalAnswerer answer;
    E2e e(com1);
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1, kStep));
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2, kStep));
    ui::FrmMain* w = &e.w();
    QElapsedTimer t;
    t.start();
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        answer.chooser = [w](ui::FrmNewSel&) {
            QTest::keyClick(w->CmdFirmSelect, Qt::Key_Return);  // the wrong window
        };
        e.click(w->CmdFirmSelect);
        EXPECT_TRUE(test::waitFor("both choosers closed", [&] {
            return !answer.unexpected.empty() && QApplication::activeModalWidget() == nullptr;
        }, 10000));
    }
    EXPECT_LT(t.elapsed(), 10000);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message())
                  .find("unexpected file chooser \"Open\": a second file chooser while one is open"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
    EXPECT_EQ(e.w().currentPage(), 2);
    EXPECT_FALSE(e.w().CmdNext[2]->isEnabled());  // nothing was chosen
}

TEST(E2e_Wizard, AbortMidTransferEndsOnPageZero) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(),
                   {"--expect", QString::fromStdString(file), "--fault", "abort:DL:40"});
    ASSERT_TRUE(sim.ready());
    const std::string com1 = sim.link();
    E2e e(com1);
    ASSERT_TRUE(e.toPage3(file));
    answer.answers = {true};
    bool transferShown = false;  // the click waits inside: watch from the event loop
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { transferShown |= e.w().currentPage() == 4; });
    watch.start(5);
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(0, 60000));
    EXPECT_TRUE(transferShown);
    EXPECT_EQ(answer.texts,
              (std::vector<std::string>{"OK to start the download?", "Download failed."}));
    EXPECT_FALSE(e.program->port.portOpen());
    EXPECT_FALSE(e.w().Animation1->playing());
    const std::string report = sim.stop();
    EXPECT_NE(report.find("\"verdict\": \"failure\""), std::string::npos);
}

// The adapter pulled in the middle of the transfer: "Download failed." and page 0, within the
// time-out of the record on the line, with nothing reported as done.
TEST(E2e_Wizard, PulledAdapterMidTransferEndsOnPageZero) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--expect", QString::fromStdString(file), "--line-rate"});
    ASSERT_TRUE(sim.ready());
    const std::string com1 = sim.link();
    E2e e(com1);
    ASSERT_TRUE(e.toPage3(file));
    answer.answers = {true};
    QElapsedTimer pulledAt;
    QTimer puller;
    OnceTransferring(puller, e, [&] {
        sim.pull();
        pulledAt.start();
    });
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(0, 60000));
    ASSERT_TRUE(pulledAt.isValid());
    EXPECT_LE(pulledAt.elapsed(), 21000);  // within the record's own give-up, 21 s
    EXPECT_EQ(answer.texts,
              (std::vector<std::string>{"OK to start the download?", "Download failed."}));
    EXPECT_FALSE(e.program->port.portOpen());
    EXPECT_EQ(e.program->port.settings(), "9600,n,8,1");
}

// The window closed during the transfer asks "OK to quit the download?" first, as Cancel does:
// OK ends the program there (the test only counts the end) and the service record says the
// engineer stopped it; Cancel lets the download finish.
TEST(E2e_Wizard, ClosedMidTransferAsksFirst) {
    struct Case {
        const char* name;
        bool quit;
        std::string outcome;
        int page;
    };
    const Case cases[] = {
        {"OK to quit", true, "cancelled", 0},
        {"Cancel keeps the download going", false, "success", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::TempDir dir;
        ModalAnswerer answer;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        SimProcess sim(dir.path(), {"--expect", QString::fromStdString(file), "--line-rate"});
        ASSERT_TRUE(sim.ready());
        // 20 ms ticks: the transfer left running after the close gives up at once.
        E2e e(sim.link(), 20);
        ASSERT_TRUE(e.toPage3(file));
        answer.answers = {true, c.quit};
        QTimer closer;
        OnceTransferring(closer, e, [&] { e.w().close(); });
        e.click(e.w().CmdNext[3]);
        ASSERT_TRUE(test::waitFor("the download's end",
                                  [&] { return e.w().currentPage() == c.page; }, 60000));
        EXPECT_EQ(e.ended, c.quit ? 1 : 0);
        ASSERT_GE(answer.texts.size(), 2u);
        EXPECT_EQ(answer.texts[1], "OK to quit the download?");
        std::string error;
        const auto rows = ServiceRecord::Read(e.folder.dir.path() + "/history.sqlite", {}, error);
        ASSERT_TRUE(rows && rows->size() == 1) << error;
        EXPECT_EQ(rows->front().outcome, c.outcome);
        EXPECT_EQ(rows->front().frontEnd, "wizard");
        EXPECT_GT(rows->front().recordsSent, 0) << HistoryJson(*rows);
        const std::string report = sim.stop();
        EXPECT_EQ(report.find("\"verdict\": \"success\"") != std::string::npos, !c.quit);
    }
}

// A logout's SIGTERM in the middle of a transfer ends the program through the unload step,
// without the question: the attempt is recorded as cancelled, the port closed.
TEST(E2e_Wizard, SigtermMidTransferEndsRecordedAsCancelled) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--expect", QString::fromStdString(file), "--line-rate"});
    ASSERT_TRUE(sim.ready());
    E2e e(sim.link(), 20);
    ASSERT_TRUE(e.toPage3(file));
    answer.answers = {true};
    QTimer stopper;
    OnceTransferring(stopper, e, [] { ::raise(SIGTERM); });
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(test::waitFor("the end", [&] { return e.ended == 1; }, kStep));
    EXPECT_EQ(e.program->exitStatus, 128 + SIGTERM);
    // No "OK to quit the download?" (the test's end of the process returns, so the transfer
    // then fails on the closed port).
    ASSERT_GE(answer.texts.size(), 2u);
    EXPECT_EQ(answer.texts[1], "Download failed.");
    ASSERT_TRUE(test::waitFor("page 0", [&] { return e.w().currentPage() == 0; }, kStep));
    std::string error;
    const auto rows = ServiceRecord::Read(e.folder.dir.path() + "/history.sqlite", {}, error);
    ASSERT_TRUE(rows && rows->size() == 1) << error;
    EXPECT_EQ(rows->front().outcome, "cancelled");
    EXPECT_GT(rows->front().recordsSent, 0);
}

// Closing the window while the program waits for the instrument ends the process at once:
// long before the identification's 84 s of time-outs would have returned.
TEST(E2e_WizardDeathTest, ClosingWhileWaitingEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::Pty silent;
    QElapsedTimer t;
    t.start();
    EXPECT_EXIT(
        {
            ui::ProgramOptions o;
            test::ProgramFolder folder;
            o.programFolder = folder.dir.path();
            o.comSources = test::Com1Is(silent.path());
            ui::Program program(o);  // the real end of the process
            program.Main();
            auto* w = program.window.get();
            QTimer::singleShot(0, [w] { QTest::mouseClick(w->CmdNext[0], Qt::LeftButton); });
            (void)test::waitFor("page 1", [w] { return w->currentPage() == 1; }, kStep);
            // Closed once the identification waits for an answer that never comes: the check
            // runs from the event loop, inside the wait of the click's handler.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&program, w] {
                if (program.port.portOpen() && program.app.ScriptStep != 9) w->close();
            });
            closer.start(20);
            QTimer::singleShot(0, [w] { QTest::mouseClick(w->CmdNext[1], Qt::LeftButton); });
            QTest::qWait(60000);
            std::exit(3);  // not reached when closing ended the process
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_LT(t.elapsed(), 60000);
}

}  // namespace
}  // namespace zx917
