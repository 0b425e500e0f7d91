// The whole wizard by clicks and keys, with the real adapter, timers and message boxes,
// against zx917-sim; closing it while it waits.
#include <signal.h>

#include <QRegularExpression>
#include <tuple>

#include "history/service_record.h"
#include "crypto/digests.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::E2e;
using test::kStep;
using test::ModalAnswerer;
using test::SimProcess;

// Does `act` once, from the event loop inside the transfer's wait, as soon as records are on
// their way.
void OnceTransferring(QTimer& timer, E2e& e, std::function<void()> act) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, &e, act = std::move(act)] {
        if (e.w().ProgressBar->value() > 0) timer.stop(), act();
    });
    timer.start(10);
}

// Page 0 to page 5 by clicks and keys: the identification through the real adapter (the speed
// switch in the support trace), the chooser reached from page 2, the name typed, Enter to
// check, Enter to open; the simulator holds every record byte for byte.
TEST(E2e_Wizard, WholeDownloadByClicksAndKeys) {
    gen::TempDir dir;
    ModalAnswerer answer;
    const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
    SimProcess sim(dir.path(), {"--revision", "A.01.02", "--expect", QString::fromStdString(file), "--once"});
    E2e e(sim.link());
    std::filesystem::copy_file(file, e.folder.path() + "/HEX/new.hex");
    EXPECT_FALSE(e.program->port.portOpen());
    e.click(e.w().CmdNext[0]);
    ASSERT_TRUE(e.waitPage(1));
    EXPECT_TRUE(e.w().settings->cboPort->currentText() == "Com1" && e.w().settings->cboPort->toolTip().contains(QString::fromStdString(sim.link())));
    e.click(e.w().CmdNext[1]);
    ASSERT_TRUE(e.waitPage(2));
    EXPECT_EQ(std::make_tuple(e.w().CurFirmInfo[2]->text(), e.program->port.settings()), std::make_tuple(QString("A.01.02"), std::string("38400,E,8,1")));
    e.program->trace->flush();
    QFile trace(QString::fromStdString(e.folder.path() + "/trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(t.contains("TX [9600,n,8,1] *CLS\\n") && t.contains("-- switch to 38400,E,8,1") &&
                t.contains(QRegularExpression("RX \\[38400,E,8,1 hs3\\] [^\\n]*REV A\\.01\\.02"))) << t.toStdString();
    answer.chooser = [](ui::FrmNewSel& c) {
        EXPECT_EQ(std::make_tuple(c.File->count(), c.File->item(0)->text()), std::make_tuple(1, QString("NEW.HEX")));
        if (!test::typeInto(c.FileName, "new.hex")) return c.reject();
        test::pressKey(&c, Qt::Key_Return);  // checks
        EXPECT_EQ(std::make_tuple(c.FirmRev2->text(), QApplication::focusWidget()), std::make_tuple(QString("A.02.00"), static_cast<QWidget*>(c.OpenCom)));
        test::pressKey(&c, Qt::Key_Return);  // "&Open" has the focus
    };
    e.click(e.w().CmdFirmSelect);
    ASSERT_TRUE(test::waitFor("the chosen file on page 2", [&] { return e.w().CmdNext[2]->isEnabled(); }, kStep));
    EXPECT_EQ(e.w().NewFirmInfo[2]->text() + " " + e.w().NewFirmFile[2]->text(), "A.02.00 NEW.HEX");
    e.click(e.w().CmdNext[2]);
    ASSERT_TRUE(e.waitPage(3));
    EXPECT_FALSE(e.w().RemTime[2]->text().isEmpty());
    answer.answers = {true};
    bool clipPlayed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { clipPlayed |= e.w().Animation1->playing(); });
    watch.start(50);
    e.click(e.w().CmdNext[3]);
    ASSERT_TRUE(e.waitPage(5, 60000));
    EXPECT_EQ(std::make_tuple(clipPlayed, e.w().Animation1->playing(), e.w().ProgressBar->maximum()),
              std::make_tuple(true, false, static_cast<int>(std::filesystem::file_size(file))));
    EXPECT_EQ(answer.texts, std::vector<std::string>{"OK to start the download?"});
    const std::string report = sim.stop();
    EXPECT_TRUE(report.find("\"verdict\": \"success\"") != std::string::npos && report.find("\"command\": \"REVD X.XX.XX\"") != std::string::npos) << report;
    e.click(e.w().CmdNext[5]);
    ASSERT_TRUE(test::waitFor("the program's end", [&] { return e.ended == 1; }, kStep));
    EXPECT_EQ(answer.texts.back(), "OK to exit the download program?");
    EXPECT_FALSE(e.program->port.portOpen());

    // The service record holds the attempt as the instrument confirmed it.
    std::string error;
    const auto rows = ServiceRecord::Read(e.folder.path() + "/history.sqlite", {}, error);
    ASSERT_TRUE(rows && rows->size() == 1) << error;
    const Attempt& a = rows->front();
    const std::string path = e.folder.path() + "/HEX/new.hex";
    EXPECT_EQ(std::tie(a.outcome, a.frontEnd, a.revisionBefore, a.revisionConfirmed, a.fileName, a.filePath),
              std::tie("success", "wizard", "A.01.02", "A.02.00", "new.hex", path));
    EXPECT_EQ(a.fileSha256, Sha256OfFile(file).value_or("?"));
}

// The ends of a transfer under way, each through the real adapter at the line rate: the
// instrument aborts (and the engineer reads the message slowly: its time is no part of the
// attempt), the window is closed (OK quits, Cancel lets it finish while the question is open), a
// logout's SIGTERM (no question). Each ends on its page with the port put back and the record
// saying what happened.
TEST(E2e_Wizard, EndsOfATransferUnderWay) {
    enum Act { None, Close, Term };
    const std::string failed = "Download failed.", quit = "OK to quit the download?";
    const std::tuple<Act, std::deque<bool>, int, int, int, std::string, std::string> cases[] = {
        // what happens, the answers, how long each box stays open, the page and whether the
        // program ended, the second box (the first: "OK to start the download?"), the outcome
        {None, {true}, 3000, 0, 0, failed, "aborted_by_instrument"},
        {Close, {true, true}, 0, 0, 1, quit, "cancelled"},
        {Close, {true, false}, 2500, 5, 0, quit, "success"},
        {Term, {true}, 0, 0, 1, failed, "cancelled"},
    };
    for (const auto& [act, answers, answerAfterMs, page, ended, second, outcome] : cases) {
        SCOPED_TRACE(outcome);
        gen::TempDir dir;
        ModalAnswerer answer;
        const std::string file = test::MakeDownloadFile(dir.path() + "/NEW.HEX", "A.02.00");
        SimProcess sim(dir.path(), QStringList{"--expect", QString::fromStdString(file), "--line-rate"} +
                                       (act == None ? QStringList{"--fault", "abort:DL:40"} : QStringList{}));
        E2e e(sim.link(), 20);
        ASSERT_TRUE(e.toPage3(file));
        answer.answers = answers;
        QTimer actor;
        OnceTransferring(actor, e, [&, act = act, after = answerAfterMs] {
            answer.answerAfterMs = after;
            if (act == Close) e.w().close();
            if (act == Term) ::raise(SIGTERM);
        });
        // While the question of a close is open, the records keep going at the line's pace.
        int64_t atQuestion = -1, atAnswer = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const bool open = answer.texts.size() >= 2 && QApplication::activeModalWidget() != nullptr;
            if (open && atQuestion < 0) atQuestion = e.w().ProgressBar->value();
            if (!open && atQuestion >= 0 && atAnswer < 0) atAnswer = e.w().ProgressBar->value();
        });
        watch.start(5);
        QElapsedTimer run;
        run.start();
        e.click(e.w().CmdNext[3]);
        ASSERT_TRUE(test::waitFor("the download's end", [&] {
            return e.w().currentPage() == page && e.ended == ended && !actor.isActive() && QApplication::activeModalWidget() == nullptr;
        }, 60000));
        const int64_t total = run.elapsed();
        if (act == Close && answerAfterMs > 0) {  // 2.5 s at the line rate: about 7 KB
            EXPECT_GE(atAnswer - atQuestion, 4000) << "from " << atQuestion << " to " << atAnswer;
        }
        ASSERT_GE(answer.texts.size(), 2u);
        EXPECT_EQ(answer.texts[1], second);
        EXPECT_TRUE(act != Term || e.program->exitStatus == 128 + SIGTERM) << e.program->exitStatus;
        EXPECT_EQ(std::make_tuple(e.program->port.portOpen(), e.w().Animation1->playing()), std::make_tuple(page == 5, false));
        EXPECT_TRUE(page == 5 || e.program->port.settings() == "9600,n,8,1") << e.program->port.settings();
        std::string error;
        const auto rows = ServiceRecord::Read(e.folder.path() + "/history.sqlite", {}, error);
        ASSERT_TRUE(rows && rows->size() == 1) << error;
        EXPECT_EQ(rows->front().outcome, outcome);
        EXPECT_GT(rows->front().recordsSent, 0);
        // The message read after the run is no part of the attempt.
        EXPECT_TRUE(act != None || rows->front().durationMs < total - answerAfterMs + 500) << rows->front().durationMs;
        EXPECT_EQ(sim.stop().find("\"verdict\": \"success\"") != std::string::npos, outcome == "success");
    }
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
            gen::TempDir folder;
            o.programFolder = folder.path();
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
