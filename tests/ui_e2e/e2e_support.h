// End to end with the real program: the Qt serial adapter, real timers and real message boxes,
// offscreen, against zx917-sim on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "common/download_files.h"
#include "support/active_window.h"
#include "support/chosen.h"
#include "support/pty.h"
#include "ui/chooser/frm_new_sel.h"
#include "ui/wizard/program.h"

namespace zx917::test {

inline const std::string kBuildDir = ZX917_BUILD_DIR;
inline const std::string kProgramDir = ZX917_PROGRAM_DIR;

// What the test waits for now, for the watchdog's message.
inline std::string& currentWait() {
    static std::string what = "the test to start";
    return what;
}

// Turns the event loop until the condition holds or the time is up; says what it waited for
// when it gives up.
inline ::testing::AssertionResult waitFor(const std::string& what,
                                          const std::function<bool()>& done, int ms) {
    currentWait() = what;
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    if (done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "gave up after " << ms << " ms waiting for " << what
           << " (modal window: " << describeWindow(QApplication::activeModalWidget()) << ")";
}

// zx917-sim on a pseudo-terminal, linked at DIR/com1.
class SimProcess {
public:
    SimProcess(const std::string& dir, const QStringList& args) : link_(dir + "/com1") {
        report_ = dir + "/report.json";
        QStringList all = {"--link", QString::fromStdString(link_), "--report",
                           QString::fromStdString(report_)};
        all << args;
        proc_.setProgram(QString::fromStdString(kBuildDir + "/tools/zx917-sim"));
        proc_.setArguments(all);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
        EXPECT_TRUE(waitFor("the simulator's link " + link_,
                            [this] { return std::filesystem::exists(link_); }, 30000));
    }
    ~SimProcess() { stop(); }
    bool ready() const { return std::filesystem::exists(link_); }
    // The instrument's side of the line goes at once, as when the adapter is pulled.
    void pull() {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    const std::string& link() const { return link_; }
    // Ends the simulator and returns its report.
    std::string stop() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            proc_.waitForFinished(5000);
        }
        QFile f(QString::fromStdString(report_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

private:
    std::string link_, report_;
    QProcess proc_;
};

// The longest an end-to-end window test may run: well under ctest's limit of 180 s, so that a
// test that cannot go on says what it waited for instead of being killed without a word.
inline constexpr int kTestCeilingMs = 120000;

// Answers the modal windows as an engineer would, and notes what they said. A modal that the
// test did not ask for (a question beyond the answers given, a chooser nobody expects, a second
// chooser inside the first, any other dialog) fails the test at once and is closed, so that
// nothing waits for an answer that never comes. Past kTestCeilingMs the test ends, saying what
// it waited for: a wait nested in a dialog's own event loop cannot return to the test.
class ModalAnswerer {
public:
    ModalAnswerer() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
        started_.start();
        currentWait() = "the test to start";
    }
    std::deque<bool> answers;  // questions: OK when true; a question beyond them is a failure
    // The next questions are answered with the Enter key, to the box's focus widget, as an
    // engineer hurrying through does: what they answer is the box's default.
    int enterKeys = 0;
    // What to do in the next file chooser, once it is the active window; one chooser each time
    // it is set.
    std::function<void(ui::FrmNewSel&)> chooser;
    std::vector<std::string> texts;       // every message box's text
    int answerAfterMs = 0;                // how long a box stays open before it is answered
    std::vector<std::string> unexpected;  // the modals that were closed as unexpected

private:
    // Runs on the timer; what it starts runs from the event loop, so that this timer keeps
    // turning in the dialogs' own loops (a timer's slot is never entered twice).
    void look() {
        if (started_.elapsed() > kTestCeilingMs) giveUp();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == seen_) return;
        seen_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answerBox(box);
        } else if (auto* c = dynamic_cast<ui::FrmNewSel*>(modal)) {
            answerChooser(c);
        } else {
            reject(modal, "nobody expects it");
        }
    }

    void answerBox(QMessageBox* box) {
        const bool question = box->button(QMessageBox::Cancel) != nullptr;
        if (question && enterKeys > 0) {
            --enterKeys;
            texts.push_back(box->text().toStdString());
            QPointer<QMessageBox> b(box);
            QTimer::singleShot(answerAfterMs, box, [b] {
                if (b) pressKey(b, Qt::Key_Return);
            });
            return;
        }
        if (question && answers.empty()) {
            reject(box, "a question beyond the answers given");
            return;
        }
        texts.push_back(box->text().toStdString());
        bool ok = true;
        if (question) {
            ok = answers.front();
            answers.pop_front();
        }
        // A click on the button: the answer does not depend on which button is the default.
        QAbstractButton* button = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        if (button == nullptr) button = box->buttons().value(0);
        QPointer<QAbstractButton> b(button);
        QTimer::singleShot(answerAfterMs, box, [b] {
            if (b) QTest::mouseClick(b, Qt::LeftButton);
        });
    }

    void answerChooser(ui::FrmNewSel* c) {
        if (chooserOpen_ != nullptr && chooserOpen_->isVisible()) {
            // One failure for the pair: the inner one first, so that both loops can end.
            reject(c, "a second file chooser while one is open; both are closed");
            chooserOpen_->reject();
            return;
        }
        if (!chooser) {
            reject(c, "nobody expects a file chooser");
            return;
        }
        chooserOpen_ = c;
        QTimer::singleShot(0, c, [c, act = std::exchange(chooser, {})] {
            if (const auto active = activate(c); !active) {
                ADD_FAILURE() << active.message();
                c->reject();
                return;
            }
            act(*c);
        });
    }

    void reject(QWidget* modal, const std::string& why) {
        const std::string what = describeWindow(modal) + ": " + why;
        unexpected.push_back(what);
        ADD_FAILURE() << "unexpected " << what << "; it is closed";
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }

    [[noreturn]] void giveUp() {
        ADD_FAILURE() << "gave up after " << kTestCeilingMs / 1000 << " s waiting for "
                      << currentWait() << " (modal window: "
                      << describeWindow(QApplication::activeModalWidget()) << ")";
        std::fflush(nullptr);
        std::_Exit(1);
    }

    QTimer timer_;
    QElapsedTimer started_;
    QPointer<QWidget> seen_;  // a new box may come at the address of one gone
    QPointer<ui::FrmNewSel> chooserOpen_;
};

// A program folder with our help file and clip, and the download file in "HEX".
struct ProgramFolder {
    ProgramFolder() {
        for (const char* f : {"ZX917A.HLP", "Filemove.avi"})
            std::filesystem::copy_file(kProgramDir + "/" + f, dir.path() + "/" + f);
    }
    gen::TempDir dir;
};

// "Com1" is this device and there is no "Com2": the ports as a test names them, with no variable
// of the process touched.
inline PortSources Com1Is(const std::string& device) {
    PortSources s;
    s.variable = [](const char*) -> const char* { return nullptr; };
    s.list = [device] { return std::vector<SystemPort>{{"com1", device, "test line", true}}; };
    return s;
}

// The bytes of a file, as a check reads them.
inline gen::Bytes FileContent(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? *bytes : gen::Bytes{};
}

// A download file of our records made by zx917-mkfile; returns its path.
inline std::string MakeDownloadFile(const std::string& path, const char* revision) {
    QProcess::execute(QString::fromStdString(kBuildDir + "/tools/zx917-mkfile"),
                      {"--revision", revision, "--bytes", "12000", QString::fromStdString(path)});
    return path;
}

// A download file whose last section is cut short: its header, end marker and every section
// but the last are in order, so only a walk of every record finds the fault.
inline std::string MakeCutDownloadFile(const std::string& path, const char* revision) {
    MakeDownloadFile(path, revision);
    gen::Bytes bytes = FileContent(path);
    const std::string end = "[EOF]\r\n";
    // The last record of the last section ends right before the end marker: take its last
    // three bytes away, so the record runs into the marker.
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(end.size()) - 3,
                bytes.end() - static_cast<std::ptrdiff_t>(end.size()));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The longest a step of the page flow may take on a loaded machine; waits end as soon as their
// condition holds.
inline constexpr int kStep = 30000;

const std::string kPortMissing =
    "Communication port does not exist,\npossibly because of wrong Comm Port setting\nor "
    "RS-232C cable not connected.\nCheck Comm Port setting and cable connection.";

struct E2e {
    // com1: the device "Com1" stands for.
    explicit E2e(const std::string& com1, int tickMs = 1000, const std::string& history = {})
        : E2e(Com1Is(com1), tickMs, history) {}
    // history: the service record; one in the program folder when empty.
    E2e(const PortSources& ports, int tickMs, const std::string& history = {}) {
        ui::ProgramOptions o;
        o.programFolder = folder.dir.path();
        o.traceFile = folder.dir.path() + "/trace.txt";
        o.historyPath = history.empty() ? folder.dir.path() + "/history.sqlite" : history;
        o.tickMs = tickMs;
        o.comSources = ports;
        program = std::make_unique<ui::Program>(o);
        program->endProcess = [this] { ++ended; };
        program->Main();
    }
    ui::FrmMain& w() { return *program->window; }
    // A click; the handler may wait for the instrument, so it runs from the event loop.
    void click(QPushButton* b) {
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }
    ::testing::AssertionResult waitPage(int page, int ms) {
        return test::waitFor("page " + std::to_string(page),
                             [&] { return w().currentPage() == page; }, ms);
    }
    // Identified, the file chosen as "&Open" leaves it (A.02.00), page 3 shown.
    ::testing::AssertionResult toPage3(const std::string& file) {
        click(w().CmdNext[0]);
        if (auto r = waitPage(1, kStep); !r) return r;
        click(w().CmdNext[1]);
        if (auto r = waitPage(2, kStep); !r) return r;
        w().session().choose(ChosenAs(file, "NEW.HEX", "A.02.00", FileContent(file)));
        w().CmdNext[2]->setEnabled(true);
        click(w().CmdNext[2]);
        return waitPage(3, kStep);
    }

    ProgramFolder folder;
    std::unique_ptr<ui::Program> program;
    int ended = 0;
};

}  // namespace zx917::test
