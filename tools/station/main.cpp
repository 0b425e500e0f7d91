// zx917-station: a batch of ZX917 instruments brought to the same firmware from one window.
#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QSettings>
#include <QLineEdit>
#include <QStandardPaths>
#include <iostream>

#include "app/identity.h"
#include "fleet/fleet_url.h"
#include "station/station_window.h"
#include "ui/common/focus_style.h"
#include "ui/common/icon_image.h"
#include "ui/common/qt_dialogs.h"

namespace {

// zx917-download beside the station (the build, the package's bin), else on the PATH.
QString downloadTool() {
    // The copy next to the station's own program is preferred when it is executable.
    const QString beside = QString::fromStdString(zx917::ProgramFolder()) + "/zx917-download";
    if (QFileInfo(beside).isExecutable()) return beside;
    const QString found = QStandardPaths::findExecutable("zx917-download");
    // With no copy found, the bare name is left for QProcess to resolve. If that fails to start,
    // the row reports it.
    return found.isEmpty() ? QString("zx917-download") : found;
}

}  // namespace

int main(int argc, char** argv) {
    // Every argument except the program's own name.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help and version are answered before the options are parsed, so they work even beside
    // options that would be rejected.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << zx917::station::kStationUsage;
            return 0;
        }
        if (a == "--version" || a == "-v") {
            std::cout << "zx917-station " << zx917::kVersion << "\n";
            return 0;
        }
    }
    zx917::station::StationOptions options;
    // A returned text is the parse error. Exit status 2 marks bad usage, as an unreadable work
    // order does below.
    if (const auto bad = zx917::station::ParseStationOptions(args, options)) {
        std::cerr << "zx917-station: " << *bad << " (see zx917-station --help)\n";
        return 2;
    }
    std::optional<zx917::station::WorkOrder> workOrder;
    if (!options.workOrder.empty()) {
        std::string why;
        workOrder = zx917::station::ReadWorkOrder(options.workOrder, why);
        if (!workOrder) {
            std::cerr << "zx917-station: " << why << "\n";
            return 2;
        }
    }
    // The application is built only after every command-line check, so usage errors end without
    // opening a window.
    QApplication app(argc, argv);
    QApplication::setApplicationName("zx917-station");
    // QSettings() at the window's creation finds its file from these names, so they must be set
    // first.
    QApplication::setOrganizationName("zx917");  // the kept slots: ~/.config/zx917/zx917-station.conf
    QApplication::setApplicationVersion(zx917::kVersion);
    QApplication::setWindowIcon(zx917::ui::StationIcon());
    QApplication::setStyle(new zx917::ui::FocusShown(QApplication::style()->name()));
    QGuiApplication::setDesktopFileName(zx917::kStationAppId);
    // The prompt appears only when no operator was given. Cancelling it leaves the name empty.
    if (options.operatorName.empty()) {
        // Asked once; a badge scanner types the name and ends it with Enter.
        bool ok = false;
        const QString name = QInputDialog::getText(nullptr, "ZX917 Download Station", "Operator:", QLineEdit::Normal, {}, &ok);
        options.operatorName = ok ? name.trimmed().toStdString() : std::string();
    }
    zx917::ui::QtDialogs dialogs;
    std::string note;
    // Both start-up checks are given the same note, and whatever it holds afterwards is printed
    // once as a warning.
    const zx917::SignatureTrust trust = zx917::TrustAtStartUp(options.trustedKeys, options.requireSignature, note);
    const std::string fleetUrl = zx917::FleetUrlAtStartUp({}, note);
    if (!note.empty()) std::cerr << "zx917-station: warning: " << note << "\n";
    zx917::station::StationWindow window({.options = options,
                                          .downloadTool = downloadTool(),
                                          .runEnvironment = QProcessEnvironment::systemEnvironment(),
                                          .dialogs = dialogs,
                                          .comSources = zx917::PortSourcesFromEnvironment(),
                                          .trust = trust,
                                          .fleetUrl = fleetUrl,
                                          .workOrder = workOrder,
                                          .settingsFile = QSettings().fileName().toStdString()});
    // The dialogs are given their owner only now, because the window did not exist until the line
    // above.
    dialogs.setOwner(&window);
    window.show();
    return QApplication::exec();
}
