// The Qt serial adapter on a pseudo-terminal: the DSR poll through the modem-line seam, and the
// engine's DSR recovery through the real adapter, timers and event loop.
#include "link/qt/qt_serial_port.h"

#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <optional>
#include <vector>

#include "link/command_script.h"
#include "link/qt/qt_platform.h"
#include "link/qt/termios_settings.h"
#include "session/world.h"
#include "support/pty.h"

namespace zx917 {
namespace {

// Modem lines as a test sets them.
struct FakeLines {
    int bits = 0;
    int reads = 0;  // how often the port looked
    QtSerialPort::ModemLineReader reader() {
        return [this](int, int& out) { return ++reads, out = bits, true; };
    }
};

// A world on the real adapter, timers and event loop.
struct QtWorld : QtPlatform, World {
    QtWorld()
        : World(Platform{
              .port = port, .retry = retry, .rsRetry = rsRetry, .timer1 = timer1, .pump = pump}) {
        Start("/tmp");
    }
};

// Turns the event loop until the condition holds; false when it did not within the ceiling.
bool pumpUntil(const std::function<bool()>& done, int ceilingMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ceilingMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

TEST(QtSerialPort_Dsr, PollRaisesAndDropsThroughTheSeam) {
    test::Pty pty;
    QtSerialPort port;
    port.setDevice(pty.path());
    FakeLines lines;
    port.readModemLines = lines.reader();
    std::vector<std::pair<int16_t, bool>> events;
    port.setOnComm([&] { events.emplace_back(port.commEvent(), port.dsrHolding()); });
    ASSERT_TRUE(port.setPortOpen(true)) << port.errorText();
    EXPECT_FALSE(port.dsrHolding());

    lines.bits = TIOCM_DSR | TIOCM_CTS;
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
    // A change of another line alone raises nothing: the port looked twice since.
    lines.bits = TIOCM_DSR;
    const int looked = lines.reads;
    ASSERT_TRUE(pumpUntil([&] { return lines.reads >= looked + 2; }));
    EXPECT_EQ(events.size(), 1u);
    for (const int bits : {0, TIOCM_DSR}) {
        lines.bits = bits;
        ASSERT_TRUE(pumpUntil([&, n = events.size() + 1] { return events.size() == n; }));
    }
    EXPECT_EQ(events, (std::vector<std::pair<int16_t, bool>>{{kCommEvDsr, true}, {kCommEvDsr, false}, {kCommEvDsr, true}}));
    EXPECT_TRUE(port.pollingModemLines());
    port.setPortOpen(false);
    EXPECT_FALSE(port.pollingModemLines());  // a closed port polls nothing
}

// The settings read back after they are applied: a driver that keeps another parity or speed
// fails the change (nothing goes out at settings the instrument does not expect); a
// pseudo-terminal, which holds no parity, is noted and goes on.
TEST(QtSerialPort_Settings, ReadBackAfterEveryChange) {
    // driver: what the driver does to the settings asked; error, note: parts of each, empty: none
    struct Case { const char* name; const char* settings; bool pseudoTerminal; std::function<void(termios&)> driver; std::string error, note; };
    const auto keepsNoParity = [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD); };
    const auto keepsSpeed = [](termios& t) { ::cfsetospeed(&t, B9600), ::cfsetispeed(&t, B9600); };
    const Case cases[] = {
        {"taken", "9600,n,8,1", false, nullptr, "", ""},
        {"even parity ignored", "38400,E,8,1", false, keepsNoParity, "kept parity none", ""},
        {"the speed kept", "38400,E,8,1", false, keepsSpeed, "kept another speed", ""},
        {"a pseudo-terminal", "38400,E,8,1", true, keepsNoParity, "", "a pseudo-terminal: 38400,e,8,1 asked, the line holds parity none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Pty pty;
        QtSerialPort port;
        port.setDevice(pty.path());
        std::vector<std::string> notes;
        port.onNote = [&notes](const std::string& n) { notes.push_back(n); };
        ASSERT_TRUE(port.setPortOpen(true)) << port.errorText();
        notes.clear();
        port.termiosIo.pseudoTerminal = [&c](int) { return c.pseudoTerminal; };
        port.termiosIo.set = [&c](int fd, const termios* asked) {
            termios kept = *asked;
            if (c.driver) c.driver(kept);
            ::tcsetattr(fd, TCSANOW, &kept);
            return 0;
        };
        EXPECT_EQ(port.setSettings(c.settings), c.error.empty());
        // Refused: the reason, and the port keeps what it had.
        EXPECT_TRUE(c.error.empty() || (port.errorText().find(c.error) != std::string::npos && port.settings() != c.settings)) << port.errorText();
        EXPECT_TRUE(!c.error.empty() || notes == (c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note}));
    }
}

// The switch to the download speed on an adapter that ignores even parity ends the run: no
// command goes out at settings the instrument does not expect.
TEST(QtSerialPort_Settings, IgnoredParityEndsTheRunAtTheSpeedSwitch) {
    test::Pty pty;
    QtWorld w;
    w.port.setDevice(pty.path());
    w.port.termiosIo.pseudoTerminal = [](int) { return false; };
    w.port.termiosIo.set = [](int fd, const termios* asked) {
        termios kept = *asked;
        kept.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        return ::tcsetattr(fd, TCSANOW, &kept);
    };
    std::vector<std::string> events;
    w.engine.setTrace([&events](const std::string& e) { events.push_back(e); });
    ASSERT_TRUE(w.port.setPortOpen(true));
    w.engine.RunStage(kStageEnterDownload, 0);
    EXPECT_FALSE(w.app.StepResult);
    EXPECT_TRUE(w.engine.lineLog().portLost);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().find("kept parity none"), std::string::npos) << events.back();
    EXPECT_EQ(pty.readAll(), "MAINTENANCE:DOWNLOAD\n");  // and nothing after it
}

// A change of settings with bytes still queued: they leave first; what a held line keeps past
// the time the line needs is dropped, never sent at the new settings.
TEST(QtSerialPort_Settings, QueuedBytesLeaveBeforeTheSettingsChange) {
    // queued: in the kernel's queue at the change; drains: else the line is held
    struct Case { const char* name; int32_t queued; bool drains; std::vector<std::string> calls; };
    const Case cases[] = {
        {"nothing queued", 0, true, {"set"}},
        {"a record on its way", 300, true, {"set"}},
        {"a held line", 300, false, {"drop", "set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Pty pty;
        QtSerialPort port;
        port.setDevice(pty.path());
        ASSERT_TRUE(port.setPortOpen(true)) << port.errorText();
        ASSERT_TRUE(port.setSettings("38400,E,8,1"));
        std::vector<std::string> calls, notes;
        int32_t queue = c.queued;
        QElapsedTimer t;
        t.start();
        // 300 bytes of 11 bits take 86 ms at 38400 baud: the queue empties in that time or never.
        port.termiosIo.outQueue = [&](int) { return c.drains && t.elapsed() >= 80 ? 0 : queue; };
        port.termiosIo.dropOutput = [&](int) { calls.push_back("drop"), queue = 0; };
        port.termiosIo.set = [&](int fd, const termios* tio) { calls.push_back("set"); return ::tcsetattr(fd, TCSANOW, tio); };
        port.onNote = [&](const std::string& n) { notes.push_back(n); };
        ASSERT_TRUE(port.setSettings("9600,n,8,1"));
        EXPECT_EQ(std::make_tuple(calls, notes.size()), std::make_tuple(c.calls, c.drains ? 0u : 1u));
        // Never longer than the line needs, with a margin.
        EXPECT_TRUE(t.elapsed() < 1000 && (c.queued == 0 || !c.drains || t.elapsed() >= 80)) << t.elapsed();
    }
}

}  // namespace
}  // namespace zx917
