// identify and download: the program's own operations on Qt's core event loop and the Qt
// serial adapter, with the messages and questions on the terminal.
#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/identity.h"
#include "download/cli_view.h"
#include "download/commands.h"
#include "firmware/download_file.h"
#include "firmware/revision.h"
#include "history/download_recorder.h"
#include "link/line_settings.h"
#include "link/port_diagnosis.h"
#include "link/qt/port_list.h"
#include "link/qt/qt_platform.h"
#include "link/qt/trace_writer.h"
#include "session/session.h"
#include "session/world.h"
#include "terminal_dialogs.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

// The test build can run the timers faster (ZX917_TICK_MS: the length of a 1000 ms tick), so
// that the fault matrix's time-outs pass in seconds; the shipped program keeps real time.
int tickMs(int normalMs) {
#ifdef ZX917_TEST_TICK
    if (const char* t = std::getenv("ZX917_TICK_MS"); t != nullptr && std::atoi(t) > 0) {
        return std::max(1, normalMs * std::atoi(t) / 1000);
    }
#endif
    return normalMs;
}

struct Options {
    std::string port, settings = kDefaultSettings, terminator = kDefaultTerminator, trace, file;
    bool xon = false;
    bool yes = false;
    int tries = 1;  // identifications, as an engineer pressing Next again after a failure
};

bool parse(const std::vector<std::string>& args, bool download, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--port" && hasValue)
            o.port = args[++i];
        else if (a == "--settings" && hasValue)
            o.settings = args[++i];
        else if (a == "--trace" && hasValue)
            o.trace = args[++i];
        else if (a == "--file" && hasValue && download)
            o.file = args[++i];
        else if (a == "--terminator" && hasValue) {
            const std::string t = args[++i];
            if (t != "crlf" && t != "cr" && t != "lf") return false;
            o.terminator = t == "cr" ? "\r" : t == "lf" ? "\n" : "\r\n";
        } else if (a == "--xon")
            o.xon = true;
        else if (a == "--yes" && download)
            o.yes = true;
        else if (a == "--tries" && hasValue) {
            o.tries = std::atoi(args[++i].c_str());
            if (o.tries < 1 || o.tries > 100) return false;
        } else
            return false;
    }
    return !o.port.empty() && (!download || !o.file.empty()) && ParseLineSettings(o.settings);
}

// One program world on Qt's event loop, with the download road over it.
class Cli : public QtPlatform, public World {
public:
    explicit Cli(const Options& o, bool record)
        : QtPlatform(tickMs(1000)),
          World(Platform{
              .port = port, .retry = retry, .rsRetry = rsRetry, .timer1 = timer1, .pump = pump}),
          opt_(o),
          dialogs(o.yes) {
        Start(ProgramFolder());
        if (!o.trace.empty()) {
            trace = std::make_unique<TraceWriter>(o.trace);
            AttachTrace(*trace, port, engine);
        }
        if (record) {
            // A record that cannot be written is said once and changes nothing else.
            recorder = std::make_unique<DownloadRecorder>(RecorderParts{
                .app = app,
                .engine = engine,
                .frontEnd = "command line",
                .historyPath = {},
                .traceFile = o.trace.empty() ? "" : std::filesystem::absolute(o.trace).string(),
                .port = port,
                .warn =
                    [](const std::string& why) {
                        std::cerr << "zx917-download: warning: " << why << std::endl;
                    }});
        }
        session = std::make_unique<Session>(SessionParts{
            .world = *this, .dialogs = dialogs, .view = view, .recorder = recorder.get()});
        // "Com1" and "Com2" mean what they mean in the wizard, looked up once, here.
        port.setDevice(PortArgumentDevice(o.port));
    }
    ~Cli() {
        if (trace) trace->flush();
    }

    // Opens the port as the settings page applies the engineer's choice.
    bool openPort() {
        if (!port.setPortOpen(true)) {
            std::string why = DiagnosePort(port.device(), RealMachine{}).text();
            if (why.empty()) why = port.errorText();
            dialogs.critical(texts.MessageTable[kMsgPortMissing], why);
            return false;
        }
        const bool applied =
            port.setSettings(opt_.settings) && port.setHandshaking(opt_.xon ? 1 : 0);
        app.Terminator = opt_.terminator;
        if (trace) {
            trace->event("port " + port.device() + " open at " + port.settings() +
                         (applied ? "" : " (settings refused: " + port.errorText() + ")"));
        }
        return true;
    }

    // Identification as the wizard repeats it: a failure closes the port (page 0), the next
    // try opens it again with the engineer's settings (page 1).
    bool identify() {
        for (int n = 1;; ++n) {
            if (!openPort()) return false;
            if (session->identify()) return true;
            if (n >= opt_.tries) return false;
            close();
            std::cerr << "identification failed; trying again (" << n + 1 << " of " << opt_.tries
                      << ")" << std::endl;
        }
    }

    // The trace shows the settings the operations left on the port, then the port is closed
    // and given the engineer's settings for whatever opens it next.
    void putPortBack() {
        close();
        port.setSettings(opt_.settings);
        port.setHandshaking(opt_.xon ? 1 : 0);
    }

    void close() {
        if (trace)
            trace->event("port closed at " + port.settings() + " handshaking " +
                         std::to_string(port.handshaking()));
        port.setPortOpen(false);
    }

    const Options opt_;
    TerminalDialogs dialogs;
    CliView view;
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<DownloadRecorder> recorder;
    std::unique_ptr<Session> session;
};

int usage(const char* command) {
    std::cerr << "zx917-download " << command << ": bad options (see --help)\n";
    return 2;
}

QCoreApplication& qtCore() {
    static int argc = 1;
    static char name[] = "zx917-download";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void printRevision(const Cli& s) {
    std::cout << "current revision: " << Latin1ToUtf8(StripFillers(s.app.CurrentRevision.str()))
              << "\n";
    if (s.app.AmpsSectionFlag.empty()) {
        std::cout << "AMPS flag: not read (identified without the download mode)\n";
    } else {
        std::cout << "AMPS flag: " << Latin1ToUtf8(s.app.AmpsSectionFlag) << "\n";
    }
}

}  // namespace

int RunIdentifyCommand(const std::vector<std::string>& args) {
    Options o;
    if (!parse(args, false, o)) return usage("identify");
    qtCore();
    Cli s(o, false);
    const bool ok = s.identify();
    if (ok) printRevision(s);
    s.putPortBack();
    return ok ? 0 : 1;
}

// The wizard's road: identification, the file's check with the hardware question, the
// newer-or-equal warning, the estimate, "start?", the transfer. Declining any question, or a
// file refused, ends the attempt as cancelled.
int RunDownloadCommand(const std::vector<std::string>& args) {
    Options o;
    if (!parse(args, true, o)) return usage("download");
    qtCore();
    Cli s(o, true);
    Session& session = *s.session;
    auto stop = [&] {
        s.putPortBack();
        session.cancel();
        return 1;
    };
    if (!s.identify()) return stop();
    printRevision(s);
    const std::filesystem::path path = std::filesystem::absolute(o.file);
    const auto checked =
        AcceptDownloadFile({s.app, s.file, s.dialogs, s.texts}, path.string(), 1);
    if (!checked) return stop();
    session.choose(ChosenFile{.folder = path.parent_path().string(),
                              .name = path.filename().string(),
                              .path = path.string(),
                              .revision = checked->revision,
                              .bytes = checked->bytes});
    std::cout << "new revision: " << Latin1ToUtf8(StripFillers(checked->revision.str())) << " ("
              << path.filename().string() << ")\n";
    if (!session.confirmNewerOrEqual() || !session.prepare()) return stop();
    std::cout << "download time: " << s.view.estimate << std::endl;
    if (!s.dialogs.question(s.texts.QuestionTable[kQstStart])) return stop();
    const bool ok = session.execute();
    if (ok) std::cout << "Download successfully completed." << std::endl;
    s.close();
    return ok ? 0 : 1;
}

}  // namespace zx917
