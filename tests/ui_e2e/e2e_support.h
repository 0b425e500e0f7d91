// End to end with the real program: the Qt serial adapter, real timers and real message boxes,
// offscreen, against zx917-sim on a pseudo-terminal.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "support/active_window.h"
#include "support/chosen.h"
#include "support/pty.h"
#include "ui/wizard/program.h"

namespace zx917::test {

inline const std::string kBuildDir = ZX917_BUILD_DIR;
inline const std::string kProgramDir = ZX917_PROGRAM_DIR;
// The longest a step of the page flow may take on a loaded machine.
inline constexpr int kStep = 30000;
// The longest a window test may run: under ctest's 180 s, so that it says what it waited for.
inline constexpr int kTestCeilingMs = 120000;

// What the test waits for now, for the watchdog's message.
inline std::string& currentWait() {
    static std::string what = "the test to start";
    return what;
}

// Turns the event loop until the condition holds or the time is up; says what it waited for.
inline ::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& done, int ms) {
    currentWait() = what;
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    if (done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gave up after " << ms << " ms waiting for " << what
                                         << " (modal window: " << describeWindow(QApplication::activeModalWidget()) << ")";
}

// zx917-sim on a pseudo-terminal, linked at DIR/com1, reporting to DIR/report.json.
class SimProcess {
public:
    SimProcess(const std::string& dir, const QStringList& args) : link_(dir + "/com1"), report_(dir + "/report.json") {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QString::fromStdString(kBuildDir + "/tools/zx917-sim"),
                    QStringList{"--link", QString::fromStdString(link_), "--report", QString::fromStdString(report_)} + args);
        EXPECT_TRUE(waitFor("the simulator's link " + link_, [this] { return ready(); }, 30000));
    }
    ~SimProcess() { stop(); }
    bool ready() const { return std::filesystem::exists(link_); }
    const std::string& link() const { return link_; }
    // Ends the simulator and returns its report.
    std::string stop() {
        if (proc_.state() != QProcess::NotRunning) proc_.terminate(), proc_.waitForFinished(5000);
        QFile f(QString::fromStdString(report_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

private:
    std::string link_, report_;
    QProcess proc_;
};

// Answers the modal windows as an engineer would, by clicks, and notes their texts. A modal the
// test did not ask for fails the test at once and is closed, so that nothing waits for an answer
// that never comes; past kTestCeilingMs the process ends, saying what the test waited for (a wait
// nested in a dialog's own loop cannot return to the test).
class ModalAnswerer {
public:
    ModalAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
        started_.start();
    }
    std::deque<bool> answers;  // questions: OK when true; a question beyond them is a failure
    std::function<void(ui::FrmNewSel&)> chooser;  // the next file chooser's handling, once
    std::vector<std::string> texts;               // every message box's text
    int answerAfterMs = 0;                        // how long a box stays open before its answer

private:
    // Runs on the timer; what it starts runs from the event loop, so the timer keeps turning in
    // the dialogs' own loops.
    void look() {
        if (started_.elapsed() > kTestCeilingMs) {
            ADD_FAILURE() << "gave up after " << kTestCeilingMs / 1000 << " s waiting for " << currentWait()
                          << " (modal window: " << describeWindow(QApplication::activeModalWidget()) << ")";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == seen_) return;
        seen_ = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto* c = dynamic_cast<ui::FrmNewSel*>(modal);
        const bool question = box != nullptr && box->button(QMessageBox::Cancel) != nullptr;
        if ((box == nullptr && (c == nullptr || !chooser)) || (question && answers.empty())) {
            ADD_FAILURE() << "unexpected " << describeWindow(modal) << "; it is closed";
            if (auto* d = qobject_cast<QDialog*>(modal)) return d->reject();
            return (void)modal->close();
        }
        if (c != nullptr) {
            return QTimer::singleShot(0, c, [c, act = std::exchange(chooser, {})] {
                if (const auto active = activate(c)) act(*c);
                else { ADD_FAILURE() << active.message(); c->reject(); }
            });
        }
        texts.push_back(box->text().toStdString());
        const bool ok = !question || answers.front();
        if (question) answers.pop_front();
        // A click on the button: the answer does not depend on which button is the default.
        QAbstractButton* button = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        QPointer<QAbstractButton> b(button != nullptr ? button : box->buttons().value(0));
        QTimer::singleShot(answerAfterMs, box, [b] { if (b) QTest::mouseClick(b, Qt::LeftButton); });
    }

    QTimer timer_;
    QElapsedTimer started_;
    QPointer<QWidget> seen_;  // a new box may come at the address of one gone
};

// "Com1" is this device and there is no "Com2", with no variable of the process touched.
inline PortSources Com1Is(const std::string& device) {
    PortSources s;
    s.list = [device] { return std::vector<SystemPort>{{"com1", device, "test line", true}}; };
    return s;
}

// A download file of our records made by zx917-mkfile; returns its path. Cut: its last record
// runs into the end marker, so only a walk of every record finds the fault.
inline std::string MakeDownloadFile(const std::string& path, const char* revision, bool cut = false) {
    QProcess::execute(QString::fromStdString(kBuildDir + "/tools/zx917-mkfile"),
                      {"--revision", revision, "--bytes", "12000", QString::fromStdString(path)});
    if (cut) {
        gen::Bytes b = *ReadWholeFile(path);
        b.erase(b.end() - 10, b.end() - 7);  // before "[EOF]\r\n"
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return path;
}

// The real program on a program folder with our help file and clip, a trace and a service
// record of its own.
struct E2e {
    explicit E2e(const std::string& com1, int tickMs = 1000) : E2e(Com1Is(com1), tickMs) {}
    E2e(const PortSources& ports, int tickMs) {
        for (const char* f : {"ZX917A.HLP", "Filemove.avi"})
            std::filesystem::copy_file(kProgramDir + "/" + f, folder.path() + "/" + f);
        program = std::make_unique<ui::Program>(ui::ProgramOptions{.programFolder = folder.path(), .userDataFolder = {}, .traceFile = folder.path() + "/trace.txt",
            .historyPath = folder.path() + "/history.sqlite", .tickMs = tickMs, .comSources = ports, .frontSocket = {}, .trust = {}});
        program->endProcess = [this] { ++ended; };
        program->Main();
    }
    ui::FrmMain& w() { return *program->window; }
    // A click; the handler may wait for the instrument, so it runs from the event loop.
    void click(QPushButton* b) { QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); }); }
    ::testing::AssertionResult waitPage(int page, int ms = kStep) {
        return waitFor("page " + std::to_string(page), [&] { return w().currentPage() == page; }, ms);
    }
    // Identified, the file chosen as "&Open" leaves it (A.02.00), page 3 shown.
    ::testing::AssertionResult toPage3(const std::string& file) {
        for (int page : {0, 1}) {
            click(w().CmdNext[page]);
            if (auto r = waitPage(page + 1); !r) return r;
        }
        w().TakeChoice({.opened = ChosenAs(file, "NEW.HEX", "A.02.00", *ReadWholeFile(file))});
        click(w().CmdNext[2]);
        return waitPage(3);
    }

    gen::TempDir folder;  // the program folder
    std::unique_ptr<ui::Program> program;
    int ended = 0;
};

}  // namespace zx917::test
