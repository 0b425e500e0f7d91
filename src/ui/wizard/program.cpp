#include "ui/wizard/program.h"

#include <unistd.h>

#include <QStandardPaths>
#include <cstdio>
#include <filesystem>

#include "app/identity.h"
#include "app/startup.h"
#include "ui/common/qt_text.h"

namespace zx917::ui {

Program::Program(const ProgramOptions& o)
    // The wizard's texts are fixed: a record that cannot be written is said in the trace only. On
    // the window's thread, another writer holding the record is waited for no longer than 2 s.
    : QtFrontEnd({.tickMs = o.tickMs, .traceFile = o.traceFile, .frontEnd = "wizard", .historyPath = o.historyPath,
                  .busyTimeoutMs = 2000, .warn = {}, .fleetUrl = o.fleetUrl}),
      programFolder(o.programFolder.empty() ? ProgramFolder() : o.programFolder),
      userDataFolder(!o.userDataFolder.empty() ? o.userDataFolder
                                               : ToFileName(QStandardPaths::writableLocation(
                                                     QStandardPaths::AppDataLocation))),
      frontSocket_(o.frontSocket) {
    port.comSources = o.comSources;
    trust = o.trust;
    endProcess = [this] {
        // Closed after page 1 without a download to its end: the instrument waits in its
        // download mode, and the support trace says what brings it back.
        if (trace && window && window->operations().inDownloadMode)
            trace->event(window->session().instrumentState());
        if (trace) trace->flush();
        std::fflush(nullptr);
        ::_exit(exitStatus);  // the waits for the instrument are not unwound: nothing may run after
    };
    const PortSources sources = o.comSources;
    WizardParts parts{.world = *this,
                      .dialogs = dialogs,
                      .programFolder = programFolder,
                      .fontFamilies = {},
                      .drawnFamily = {},
                      .describePort = [sources](int16_t n) { return DescribeComPort(n, sources); },
                      .comDevice = [sources](int16_t n) { return ComDevice(n, sources).path; },
                      .diagnose =
                          [](const std::string& device) {
                              return DiagnosePort(device, RealMachine{}).text();
                          },
                      .endProcess = [this] { endProcess(); },
                      .showFileChooser = {},
                      .recorder = recorder.get(),
                      .inhibitor = &inhibitor};
    window = std::make_unique<FrmMain>(parts);
    dialogs.setOwner(window.get());
    // SIGTERM (a logout), SIGINT and SIGHUP end the program through the unload step, without
    // the question a close in the middle of a transfer asks: recorded as cancelled.
    onStopSignal([this](int signal) {
        exitStatus = StopSignals::ExitStatus(signal);
        note("signal " + std::to_string(signal) + ": the program ends");
        window->Form_Unload();
    });
}

Program::~Program() {
    stopSignals.reset();  // its handler reaches the window, which goes first
}

void Program::Main() {
    const std::string hexFolder = CreateHexFolder(programFolder, userDataFolder);
    window->setDownloadFolder(hexFolder);
    window->Form_Load();
    InitDefaults(programFolder);
    app.HexFolder = hexFolder;  // where start-up could make it
    if (trace) trace->event("download folder: " + hexFolder);
    if (trace) trace->event("start: port 1 at " + port.settings() + ", closed");
    window->show();
    if (!frontSocket_.empty()) {
        const bool listening = front.listen(frontSocket_, [this] {
            if (trace) trace->event("a second start: the window comes to the front");
            window->bringToFront();
        });
        if (trace)
            trace->event(listening ? "a second start calls this window to the front"
                                   : "a second start cannot reach this window: " + frontSocket_);
    }
}

}  // namespace zx917::ui
