// The main window on the simulated world: the engine in simulated time against the in-process
// instrument, the message boxes answered by the test, the file chooser stood in for.
#pragma once

#include <QPushButton>
#include <QTest>

#include "app/texts.h"
#include "support/firmware_rig.h"
#include "ui/wizard/frm_main.h"

namespace zx917::test {

// A file with a download file's shape whose header tags are wrong: "This is not the download file."
inline std::string NotADownloadFile() {
    return "A.02.00\r\nMDSP:A\r\nCDMA:A\r\nGPS:A\r\nMPU:A\r\n" + std::string(60, 'x') +
           "\r\n[EOF]\r\n";
}

struct WizardRig {
    explicit WizardRig(InstrumentOptions options = {}, bool withInstrument = true)
        : world(std::move(options), withInstrument) {
        world.port.setPortOpen(false);
        window = std::make_unique<ui::FrmMain>(ui::WizardParts{
            .world = world, .dialogs = dialogs, .programFolder = folder.path(),
            .fontFamilies = {}, .drawnFamily = {},
            .describePort = [](int16_t n) { return "/dev/ttyUSB" + std::to_string(n - 1) + " - test adapter"; },
            .comDevice = [](int16_t n) { return "/dev/ttyUSB" + std::to_string(n - 1); },
            .diagnose = [this](const std::string& device) { return diagnose ? diagnose(device) : std::string(); },
            .endProcess = [this] { ++ended, portOpenAtEnd = world.port.portOpen(); },
            .showFileChooser = [this] { return ++chooserShown, onChooser ? onChooser() : ui::ChooserResult{}; },
            .recorder = nullptr});
        window->Form_Load();
        world.InitDefaults(folder.path());
        window->show();
    }

    ui::FrmMain& w() { return *window; }
    int page() const { return window->currentPage(); }

    // A click as the engineer's: a disabled button takes none.
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Page 0 to page 2 against the instrument; false when page 2 was not reached.
    bool toPage2() { return click(window->CmdNext[0]), page() == 1 && (click(window->CmdNext[1]), page() == 2); }

    // The chooser's stand-in opens this file as "&Open" would after a successful check.
    void choose(const gen::Bytes& content, const std::string& revision, const std::string& name = "NEW.HEX") {
        onChooser = [path = folder.write(name, content), name, revision, content] { return ui::ChooserResult{.opened = ChosenAs(path, name, revision, content)}; };
        click(window->CmdFirmSelect);
    }

    // Texts shown, in order, with their kinds.
    std::vector<FakeDialogs::Shown> shown() const { return dialogs.shown; }

    gen::TempDir folder;  // the program folder
    SimWorld world;
    FakeDialogs dialogs;
    std::unique_ptr<ui::FrmMain> window;
    std::function<ui::ChooserResult()> onChooser;
    // What the port diagnosis says of a device; nothing when empty.
    std::function<std::string(const std::string&)> diagnose;
    int chooserShown = 0;
    int ended = 0;
    bool portOpenAtEnd = false;
};

}  // namespace zx917::test
