// identify and download: the download road of the session on Qt's core event loop and the Qt
// serial adapter, with the messages and questions on the terminal, and the JSON events.
#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "app/identity.h"
#include "download/cli_view.h"
#include "download/commands.h"
#include "download/run_contract.h"
#include "download/json_events.h"
#include "download/options.h"
#include "download/tick.h"
#include "firmware/download_file.h"
#include "firmware/revision.h"
#include "crypto/digests.h"
#include "link/line_settings.h"
#include "link/port_diagnosis.h"
#include "link/qt/port_list.h"
#include "link/qt/qt_front_end.h"
#include "session/session.h"
#include "terminal_dialogs.h"
#include "text/text_codec.h"

namespace zx917 {

namespace {

// One program world on Qt's event loop, with the download road over it.
class Cli : public QtFrontEnd {
public:
    // A record that cannot be written is said once and changes nothing else.
    Cli(const PortOptions& o, const char* command, bool record)
        : QtFrontEnd({.tickMs = TickMs(1000), .traceFile = o.trace, .frontEnd = record ? o.frontEnd : "", .historyPath = o.history,
                      .busyTimeoutMs = 15000,
                      .warn = [](const std::string& why) { std::cerr << "zx917-download: warning: " << why << std::endl; },
                      .fleetUrl = record ? o.fleetUrl : "",
                      .operatorName = o.operatorName}),
          opt_(o),
          command_(command),
          json(o.json),
          dialogs(o.yes) {
        Start(ProgramFolder());
        std::string note;
        trust = TrustAtStartUp(o.trustedKeys, o.requireSignature, note);
        if (!note.empty()) std::cerr << "zx917-download: warning: " << note << std::endl;
        // Each time-out is said as it happens, so that a silent instrument does not look like a
        // program that hangs.
        engine.setTrace([this](const std::string& e) {
            if (trace) trace->event(e);
            sayTimeOut(e);
        });
        if (o.hardwareChanged) dialogs.answerOk(QuestionId::Hardware);
        if (o.alsoNewer) dialogs.answerOk(QuestionId::Newer);
        if (o.start) dialogs.answerOk(QuestionId::Start);
        dialogs.onMessage = [this](const char* kind, const std::string& text,
                                   const std::string& detail) {
            started();
            json.send(RunEvent::Message, {{"kind", std::string(kind)},
                                  {"text", Latin1ToUtf8(CrLfToLf(text))},
                                  {"detail", detail}});
        };
        if (o.answersOnStdin) {
            dialogs.asker = [this](QuestionId id, const std::string& text) {
                started();
                json.send(RunEvent::Ask, {{"question", std::string(NameOf(kRunQuestions, id))},
                                  {"text", Latin1ToUtf8(CrLfToLf(text))}});
                std::string answer;
                return std::getline(std::cin, answer) && answer == "OK";
            };
        }
        // A program reading the events learns which question ended a run, and how.
        dialogs.onAnswer = [this](QuestionId id, const std::string& text, bool ok) {
            started();
            json.send(RunEvent::Question, {{"question", std::string(NameOf(kRunQuestions, id))},
                                   {"text", Latin1ToUtf8(CrLfToLf(text))},
                                   {"answer", std::string(ok ? "OK" : "Cancel")}});
        };
        session = std::make_unique<Session>(SessionParts{.world = *this,
                                                         .dialogs = dialogs,
                                                         .view = view,
                                                         .recorder = recorder.get(),
                                                         .inhibitor = &inhibitor});
        // "Com1" and "Com2" mean what they mean in the wizard, looked up once, here.
        port.setDevice(PortArgumentDevice(o.port, o.comSources));
        view.silent = o.json;
        view.onProgress = [this](int32_t bytes, int32_t total, const std::string& remaining) {
            const LineLog& line = engine.lineLog();
            if (line.restarts > restartsSaid_) {
                json.send(RunEvent::Restart, {{"restarts", int64_t{line.restarts}}});
            }
            restartsSaid_ = line.restarts;
            json.progress(line.recordsSent, bytes, total, remaining, remaining == "00:00");
        };
        // Ctrl-C, a closed terminal or a logout: the run ends as cancelled, the port is put
        // back; a second one ends the program at once.
        onStopSignal([this](int signal) {
            stoppedBy = signal;
            dialogs.setQuiet(true);
            session->interrupt("signal " + std::to_string(signal) + ": stopped");
        });
    }
    ~Cli() { stopSignals.reset(); }  // its handler reaches the session, which goes first

    // The start event, once, before any other: with the file's signature when its check got
    // that far, without when something is said before.
    void started(const std::optional<SignatureCheck>& signature = std::nullopt) {
        if (std::exchange(started_, true)) return;
        if (signature) {
            json.send(RunEvent::Start, {{"command", std::string(command_)}, {"port", port.device()},
                                        {"version", std::string(kVersion)}, {"signature", JsonEvents::signature(*signature)}});
        } else {
            json.send(RunEvent::Start, {{"command", std::string(command_)}, {"port", port.device()},
                                        {"version", std::string(kVersion)}});
        }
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
    // try opens it again with the engineer's settings (page 1). The exit status it fails with.
    std::optional<ExitStatus> identify(bool enterDownloadMode) {
        for (int n = 1;; ++n) {
            if (!openPort()) return kExitPort;
            if (session->identify(enterDownloadMode)) {
                json.send(RunEvent::Identified,
                          {{"identity", Latin1ToUtf8(engine.lineLog().identity)},
                           {"revision", Latin1ToUtf8(StripFillers(app.CurrentRevision.str()))},
                           {"download_mode", operations().inDownloadMode}});
                return std::nullopt;
            }
            if (stoppedBy != 0) return kExitFailed;
            if (engine.lineLog().portLost) return kExitPort;
            if (n >= opt_.tries) return kExitSilent;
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

    FirmwareOperations& operations() { return session->operations(); }

    // Declined or refused once the instrument was identified: the port put back, the attempt
    // cancelled.
    int stop(int status) {
        putPortBack();
        session->cancel();
        return finish(status, "cancelled");
    }

    // From the choice on: the newer-or-equal warning, the estimate, "start?", the transfer.
    int download(const ChosenFile& chosen) {
        session->choose(chosen);
        if (!json.on()) {
            std::cout << "new revision: " << Latin1ToUtf8(StripFillers(chosen.revision.str())) << " ("
                      << chosen.name << ")\n";
        }
        if (!session->confirmNewerOrEqual(chosen)) return stop(kExitDeclined);
        if (!session->prepare(chosen)) return stop(kExitRefused);
        if (!json.on()) std::cout << "download time: " << view.estimate << std::endl;
        if (!dialogs.question(QuestionId::Start, texts.QuestionTable[kQstStart], false, ChosenFileWords(chosen))) return stop(kExitDeclined);
        const bool ok = session->execute(chosen);
        if (ok && !json.on()) std::cout << "Download successfully completed." << std::endl;
        close();
        if (ok) return finish(kExitSuccess, "success");
        // Nothing sent because the file changed since its check: refused, as at the estimate.
        if (view.lastPage == 2) return stop(kExitRefused);
        const LineLog& line = engine.lineLog();
        return finish(line.portLost ? kExitPort : kExitFailed, stoppedBy != 0 ? "cancelled" : OutcomeOf(false, line));
    }

    // The end of the command: the one line a stop or a download mode left behind deserves,
    // the end event, and the exit status.
    int finish(int status, const std::string& outcome) {
        started();
        // The attempt's delivery to the fleet ends before the command does; it changes nothing
        // of the result.
        while (courier && courier->busy()) courier->wait(), QCoreApplication::processEvents();
        if (stoppedBy != 0) status = StopSignals::ExitStatus(stoppedBy);
        const std::string state = session->instrumentState();
        const bool leftChanged = operations().inDownloadMode;
        if (stoppedBy != 0 || leftChanged) {
            std::cerr << (stoppedBy != 0 ? "Stopped. " : "") << state << std::endl;
            if (trace) trace->event(state);
        }
        json.send(RunEvent::End, {{"outcome", outcome},
                          {"exit_status", int64_t{status}},
                          {"confirmed", Latin1ToUtf8(StripFillers(engine.lineLog().confirmedRevision))},
                          {"instrument", state},
                          {"records_sent", int64_t{engine.lineLog().recordsSent}},
                          {"attempt", int64_t{recorder ? recorder->attempt().id : 0}}});
        return status;
    }

    const PortOptions opt_;
    const char* command_;
    JsonEvents json;
    TerminalDialogs dialogs;
    CliView view;
    std::unique_ptr<Session> session;
    int stoppedBy = 0;

private:
    // "time-out, resend 1 of 2: *IDN?" and "time-out, given up: *IDN?", as the engine notes them.
    void sayTimeOut(const std::string& e) {
        const std::string resend = "time-out, resend ", givenUp = "time-out, given up: ";
        if (e.starts_with(resend)) {
            const std::size_t colon = e.find(": ");
            const std::string command = colon == std::string::npos ? "" : e.substr(colon + 2);
            const std::string count = e.substr(resend.size(), colon - resend.size());  // "1 of 2"
            json.send(RunEvent::Resend, {{"command", command}, {"resend", count}, {"resends", int64_t{engine.lineLog().resends + 1}}});
            if (!json.on()) std::cerr << "No answer to \"" << command << "\": sent again (" << count << ")" << std::endl;
        } else if (e.starts_with(givenUp)) {
            const std::string command = e.substr(givenUp.size());
            json.send(RunEvent::Timeout, {{"command", command}});
            if (!json.on()) std::cerr << "No answer to \"" << command << "\": given up" << std::endl;
        }
    }

    int32_t restartsSaid_ = 0;
    bool started_ = false;
};

QCoreApplication& qtCore() {
    static int argc = 1;
    static char name[] = "zx917-download";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void printRevision(const Cli& s) {
    if (s.json.on()) return;
    std::cout << "current revision: " << Latin1ToUtf8(StripFillers(s.app.CurrentRevision.str()))
              << "\n";
    if (s.app.AmpsSectionFlag.empty()) {
        std::cout << "AMPS flag: not read (identified without the download mode)\n";
    } else {
        std::cout << "AMPS flag: " << Latin1ToUtf8(s.app.AmpsSectionFlag) << "\n";
    }
}

// "Com2" on a machine with one port names nothing: said as the doctor says it, not as a device
// without a name.
std::optional<int> namesNoPort(const std::string& command, const PortOptions& o) {
    const std::string& port = o.port;
    if (!PortArgumentDevice(port, o.comSources).empty()) return std::nullopt;
    std::cerr << "zx917-download " << command << ": " << port << " names no serial port here\n";
    return kExitPort;
}

}  // namespace

int RunIdentifyCommand(const std::vector<std::string>& args) {
    PortOptions o;
    if (const auto bad = ParsePortOptions(args, PortCommand::Identify, o))
        return UsageError("identify", *bad);
    if (const auto none = namesNoPort("identify", o)) return *none;
    qtCore();
    Cli s(o, "identify", false);
    s.started();
    const auto failed = s.identify(o.downloadMode);
    if (!failed) printRevision(s);
    s.putPortBack();
    return s.finish(failed.value_or(kExitSuccess), failed ? "failed" : "success");
}

// The wizard's road: identification, the file's check with the hardware question, the
// newer-or-equal warning, the estimate, "start?", the transfer. Declining any question, or a
// file refused, ends the attempt as cancelled.
int RunDownloadCommand(const std::vector<std::string>& args) {
    PortOptions o;
    if (const auto bad = ParsePortOptions(args, PortCommand::Download, o))
        return UsageError("download", *bad);
    if (const auto none = namesNoPort("download", o)) return *none;
    qtCore();
    Cli s(o, "download", true);
    // The file is checked before the port is opened: a file refused never touches the
    // instrument (identifying it puts it into its download mode). A file pinned by its SHA-256
    // that no longer has it is refused the same way.
    const std::filesystem::path path = std::filesystem::absolute(o.file);
    const auto checked = AcceptDownloadFile({s.dialogs, s.texts, s.trust}, path.string());
    if (!checked) return s.finish(kExitRefused, "cancelled");
    s.started(checked->signature);
    if (!o.json) std::cout << "signature: " << checked->signature.words() << "\n";
    if (!o.sha256.empty() && Sha256Hex(*checked->bytes) != o.sha256) {
        s.dialogs.beep();
        s.dialogs.critical(s.texts.MessageTable[kMsgCouldNotRead],
                           o.file + " changed since it was checked: its SHA-256 is no longer " + o.sha256);
        return s.finish(kExitRefused, "cancelled");
    }
    if (const auto failed = s.identify(true)) {
        s.putPortBack();
        s.session->cancel();
        return s.finish(*failed, "failed");
    }
    printRevision(s);
    // The hardware question needs the instrument's revision: asked once it is known.
    if (NeedsHardwareChange(s.app.CurrentRevision, checked->revision)) {
        s.dialogs.beep();
        if (!s.dialogs.question(QuestionId::Hardware, s.texts.MessageTable[kMsgHardwareChange], true)) return s.stop(kExitDeclined);
    }
    return s.download(ChosenFrom(*checked, path.parent_path().string(), path.filename().string(), path.string()));
}

}  // namespace zx917
