// The program's one world on Qt: the Qt platform (serial adapter, three timers, event pump), the
// engine's world over it, the message boxes, the service record and the main window. main()
// makes one; the end-to-end tests make their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/qt/port_list.h"
#include "link/qt/qt_front_end.h"
#include "ui/common/qt_dialogs.h"
#include "ui/wizard/frm_main.h"
#include "ui/wizard/front_call.h"

namespace zx917::ui {

struct ProgramOptions {
    std::string programFolder;  // the executable's folder when empty
    // Where the download folder goes when the program's folder is not the user's to write:
    // the application's data folder (~/.local/share/ZX917A) when empty.
    std::string userDataFolder;
    std::string traceFile;    // support trace of the line; none when empty
    std::string historyPath;  // the service record; DefaultHistoryPath() when empty
    int tickMs = 1000;        // the 1000 ms tick; only tests shorten it
    // Where "Com1" and "Com2" are looked up: $ZX917_COM<n> and the system's ports; a test
    // names its own devices here.
    PortSources comSources;
    // The local socket on which a second start calls this copy to the front; none when empty.
    std::string frontSocket;
    // Whose firmware is taken: ZX917_TRUSTED_KEYS, ZX917_SIGNATURES and the policy file, read
    // by main(); a test gives its own.
    SignatureTrust trust = {};
    // The organisation's record the attempts go to (ZX917_FLEET or /etc/zx917/fleet.conf, read
    // by main()); none when empty.
    std::string fleetUrl = {};
};

class Program : public QtFrontEnd {
public:
    explicit Program(const ProgramOptions& options);
    ~Program();

    // Start-up after the previous-instance test: the "HEX" folder, the main window and its
    // load step, the serial defaults, the window shown modeless.
    void Main();

    // Ends the process at once; a test replaces it.
    std::function<void()> endProcess;
    int exitStatus = 0;  // 128 + the signal's number when a signal ended the program

    const std::string programFolder;
    const std::string userDataFolder;
    QtDialogs dialogs;
    std::unique_ptr<FrmMain> window;
    FrontCall front;

private:
    const std::string frontSocket_;
};

}  // namespace zx917::ui
