// One copy at a time: a second start of the program brings the running window to the front and
// ends; a copy that crashed blocks nothing, neither its lock nor its socket.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "ui/wizard/front_call.h"
#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::E2e;
using test::kStep;
using test::ModalAnswerer;

// True while another process holds the lock file.
bool lockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// How many times a trace says a second start called the window to the front.
int frontCalls(const std::string& trace) {
    std::ifstream in(trace);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find("a second start: the window comes to the front") != std::string::npos;
    return n;
}

// True once the trace says the copy listens for a second start.
bool listening(const std::string& trace) {
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.find("a second start calls this window to the front") != std::string::npos;
}

TEST(E2e_Instance, OneCopyAtATime) {
    gen::TempDir runtime;
    const std::string lock = runtime.path() + "/ZX917A.lock";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("ZX917_COM1", "/nonexistent");
    const QString exe = QString::fromStdString(test::kProgramDir + "/ZX917A");
    auto start = [&](QProcess& p, const std::string& trace) {
        p.setProcessEnvironment(env);
        p.setProgram(exe);
        if (!trace.empty()) p.setArguments({"--trace", QString::fromStdString(trace)});
        p.start();
        return p.waitForStarted(kStep);
    };
    auto secondStart = [&] {
        QProcess second;
        ASSERT_TRUE(start(second, ""));
        ASSERT_TRUE(second.waitForFinished(kStep));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAll().isEmpty());
    };
    const std::string trace1 = runtime.path() + "/first.txt";
    QProcess first;
    ASSERT_TRUE(start(first, trace1));
    ASSERT_TRUE(test::waitFor("the lock held", [&] { return lockHeld(lock); }, kStep));
    ASSERT_TRUE(test::waitFor("the first listening", [&] { return listening(trace1); }, kStep));
    secondStart();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(test::waitFor("the first called to the front",
                              [&] { return frontCalls(trace1) == 1; }, kStep));
    // A copy that crashed leaves nothing that blocks the next start: its lock goes with it, its
    // socket is taken over.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished(kStep);
    ASSERT_TRUE(std::filesystem::exists(runtime.path() + "/ZX917A.socket"));
    const std::string trace3 = runtime.path() + "/third.txt";
    QProcess third;
    ASSERT_TRUE(start(third, trace3));
    ASSERT_TRUE(test::waitFor("the lock held", [&] { return lockHeld(lock); }, kStep));
    ASSERT_TRUE(test::waitFor("the third listening", [&] { return listening(trace3); }, kStep));
    secondStart();
    EXPECT_TRUE(test::waitFor("the third called to the front",
                              [&] { return frontCalls(trace3) == 1; }, kStep));
    EXPECT_EQ(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished(kStep);
}

// The window behind another comes to the front, and with it a box the engineer must answer.
TEST(E2e_Instance, CalledToTheFrontOverAnotherWindow) {
    gen::TempDir dir;
    ModalAnswerer answer;
    E2e e("/nonexistent");
    const std::string socket = dir.path() + "/ZX917A.socket";
    std::ofstream(socket) << "left by a copy that crashed";
    ui::FrontCall front;
    int calls = 0;
    ASSERT_TRUE(front.listen(socket, [&] {
        ++calls;
        e.w().bringToFront();
    }));
    QWidget other;
    other.setWindowTitle("another program");
    other.show();
    ASSERT_TRUE(test::activate(&other));
    ASSERT_TRUE(ui::FrontCall::call(socket));
    EXPECT_TRUE(test::waitFor("the wizard in front", [&] {
        return calls == 1 && QApplication::activeWindow() == &e.w();
    }, kStep));
    // Nobody listening: the caller does not wait long.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ui::FrontCall::call(dir.path() + "/nobody.socket", 500));
    EXPECT_LT(t.elapsed(), 2000);
}

}  // namespace
}  // namespace zx917
