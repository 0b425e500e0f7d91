// One copy at a time: a second start of the program calls the running window to the front and
// ends; a copy that crashed blocks nothing, neither its lock nor its socket.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "ui_e2e/e2e_support.h"

namespace zx917 {
namespace {

using test::kStep;

// True while another process holds the lock file.
bool lockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    return held;
}

// How often the trace holds this line.
int said(const std::string& trace, const std::string& line) {
    std::ifstream in(trace);
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l.find(line) != std::string::npos;
    return n;
}

TEST(E2e_Instance, OneCopyAtATimeAndACrashedOneBlocksNothing) {
    gen::TempDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("ZX917_COM1", "/nonexistent");
    auto start = [&](QProcess& p, const std::string& trace) {
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(test::kProgramDir + "/ZX917A"),
                trace.empty() ? QStringList{} : QStringList{"--trace", QString::fromStdString(trace)});
        return p.waitForStarted(kStep);
    };
    // The first copy; killed after its round, the next one takes over its lock and socket.
    for (const std::string name : {"first", "after the crash"}) {
        SCOPED_TRACE(name);
        const std::string trace = runtime.path() + "/" + name + ".txt";
        QProcess first, second;
        ASSERT_TRUE(start(first, trace));
        ASSERT_TRUE(test::waitFor("the lock held", [&] { return lockHeld(runtime.path() + "/ZX917A.lock"); }, kStep));
        ASSERT_TRUE(test::waitFor("the copy listening", [&] {
            return said(trace, "a second start calls this window to the front") == 1; }, kStep));
        ASSERT_TRUE(start(second, ""));
        ASSERT_TRUE(second.waitForFinished(kStep));
        EXPECT_EQ(std::make_tuple(second.exitStatus(), second.exitCode()), std::make_tuple(QProcess::NormalExit, 0));
        EXPECT_TRUE(test::waitFor("the first called to the front", [&] {
            return said(trace, "a second start: the window comes to the front") == 1; }, kStep));
        EXPECT_EQ(first.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        first.waitForFinished(kStep);
        EXPECT_TRUE(std::filesystem::exists(runtime.path() + "/ZX917A.socket"));  // left behind
    }
}

}  // namespace
}  // namespace zx917
