// ZX917A: the firmware download wizard.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

#include "app/identity.h"
#include "fleet/fleet_url.h"
#include "ui/wizard/front_call.h"
#include "ui/wizard/instance_lock.h"
#include "ui/wizard/program.h"
#include "ui/common/focus_style.h"
#include "ui/common/icon_image.h"

namespace {

// Program description shown by --help above the option list.
constexpr const char* kDescription =
    "The ZX917 firmware download wizard. Com1 and Com2 are $ZX917_COM1 and $ZX917_COM2 when\n"
    "set, else the first and second serial port the system lists (USB and ACM adapters first).\n"
    "Download files are looked for first in the HEX folder beside the program; installed from\n"
    "its package, the program uses ~/.local/share/ZX917A/HEX instead (a hidden folder: the\n"
    "file window's Lookin list leads back to it as \"Download files (HEX)\").\n"
    "A second start brings the running window to the front.";

// The options, read before any window exists: --help and --version need no display.
struct Arguments {
    // The wizard's start options; main adds the front socket and the serial port sources before
    // handing them to Program.
    zx917::ui::ProgramOptions options;
    std::optional<int> exitNow;  // the exit status when the program ends here
    // Set by --startup-probe; main then installs FirstPaint on the window.
    bool startupProbe = false;
};

// The start-up benchmark's probe: once the window's first paint is done, the clock, and the end.
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    // Only the first paint is acted on, and the clock is read by a queued call, so only after that
    // paint event has been handled. It prints nanoseconds since the epoch (3 s and 25 ns print as
    // 3000000025), flushes stdout and ends with _exit, which skips destructors and never returns
    // to the event loop.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, [] {
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                ::_exit(0);
            }, Qt::QueuedConnection);
        }
        // Returning false lets every event, the paint included, reach the window.
        return false;
    }

private:
    bool seen_ = false;
};

Arguments parse(int argc, char** argv) {
    QStringList args;
    // argv[0] gives the name used in messages; "ZX917A" is used when argv is empty.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const QString name = QFileInfo(args.value(0, "ZX917A")).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // Help of its own: the toolkit's options are none of the engineer's business.
    const QCommandLineOption help({"h", "help"}, "Show this help and end.");
    const QCommandLineOption version({"v", "version"}, "Show the version and end.");
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption trace(
        "trace",
        "Write every byte on the line, with its time, direction and line settings, and every "
        "time-out, resend, abort and restart to <file>.",
        "file");
    parser.addOption(trace);
    const QCommandLineOption probe("startup-probe",
                                   "For the start-up benchmark: print the clock (ns) when the first page is drawn, then end.");
    parser.addOption(probe);
    // Without an application object the parser cannot know the program's name.
    const QString usage = parser.helpText().replace("<executable_name>", name);
    Arguments out;
    // A parse error or any positional argument ends with status 2 and the usage on stderr.
    // errorText is empty when only positional arguments were wrong, so the first of them is named,
    // as in "unexpected argument foo".
    if (!parser.parse(args) || !parser.positionalArguments().isEmpty()) {
        const QString why = parser.errorText().isEmpty()
                                ? "unexpected argument " + parser.positionalArguments().first()
                                : parser.errorText();
        std::cerr << name.toStdString() << ": " << why.toStdString() << "\n" << usage.toStdString();
        out.exitNow = 2;
    } else if (parser.isSet(help)) {
        std::cout << usage.toStdString();
        out.exitNow = 0;
    } else if (parser.isSet(version)) {
        std::cout << name.toStdString() << " " << zx917::kVersion << "\n";
        out.exitNow = 0;
    }
    // These are filled even when exitNow is set; main then returns before using them. Both
    // start-up lookups are given the same note, which is printed once as a warning.
    out.options.traceFile = parser.value(trace).toStdString();
    out.startupProbe = parser.isSet(probe);
    std::string note;
    out.options.trust = zx917::TrustAtStartUp({}, false, note);
    out.options.fleetUrl = zx917::FleetUrlAtStartUp({}, note);
    if (!note.empty()) std::cerr << name.toStdString() << ": warning: " << note << "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = parse(argc, argv);
    if (arguments.exitNow) return *arguments.exitNow;
    // A second copy brings the first to the front, then ends: no window of its own, no
    // folder, no change to the port.
    zx917::ui::InstanceLock lock;
    // Another instance holds the lock. A QCoreApplication, which needs no display, is enough for
    // FrontCall to reach that instance's socket, and this start ends with status 0.
    if (!lock.acquire()) {
        QCoreApplication core(argc, argv);
        zx917::ui::FrontCall::call(lock.socketPath());
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("ZX917A");
    QApplication::setApplicationVersion(zx917::kVersion);
    QApplication::setWindowIcon(zx917::ui::ProgramIcon());
    // QApplication takes ownership of the style, which is built from the current style's name.
    QApplication::setStyle(new zx917::ui::FocusShown(QApplication::style()->name()));
    QGuiApplication::setDesktopFileName(zx917::kAppId);
    zx917::ui::ProgramOptions options = arguments.options;
    // The lock's socket path goes to the program, so that later starts can reach the running
    // window.
    options.frontSocket = lock.socketPath();
    options.comSources = zx917::PortSourcesFromEnvironment();  // Com1 and Com2, read once
    zx917::ui::Program program(options);
    FirstPaint probe;
    // The probe lives until exec returns; its _exit ends the process from inside exec.
    if (arguments.startupProbe) program.window->installEventFilter(&probe);
    program.Main();
    return QApplication::exec();
}
