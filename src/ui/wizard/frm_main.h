// The main window: the six wizard pages and their flow. It is the view the firmware operations
// update and the owner of the help viewer; the port, timers and engine come from the program.
#pragma once

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/dialogs.h"
#include "firmware/download_view.h"
#include "history/download_recorder.h"
#include "session/session.h"
#include "session/world.h"
#include "ui/chooser/frm_new_sel.h"
#include "ui/common/enter_clicks.h"
#include "ui/common/name_label.h"
#include "ui/settings/settings_page.h"
#include "ui/wizard/clip_player.h"
#include "ui/wizard/help_viewer.h"
#include "ui/wizard/page_table.h"

namespace zx917::ui {

struct WizardParts {
    World& world;
    Dialogs& dialogs;
    std::string programFolder;
    // The screen's font names in the platform's order (REV_Font); the system's when empty.
    std::function<QStringList()> fontFamilies;
    // The family the system draws for a font name (QFontInfo) when empty.
    std::function<QString(const QString&)> drawnFamily;
    // Device path and description of "Com<n>", for the settings page.
    std::function<std::string(int16_t)> describePort;
    // The device "Com<n>" names now: the settings page gives it to the port when it applies
    // the engineer's choice. The port's own lookup when empty.
    std::function<std::string(int16_t)> comDevice;
    // What stands between the engineer and a device, with the fix; none when empty.
    std::function<std::string(const std::string& device)> diagnose;
    // Ends the process at once; closing the window calls it from wherever the program waits.
    std::function<void()> endProcess;
    // Shows the file chooser modally and returns how the engineer left it; the chooser
    // FrmNewSel when empty.
    std::function<ChooserResult()> showFileChooser;
    // The service record of each attempt; none when null.
    DownloadRecorder* recorder = nullptr;
    // Keeps the machine awake from Execute to the end of the run; none when null.
    SleepInhibitor* inhibitor = nullptr;
};

class FrmMain : public QWidget, public DownloadView {
public:
    explicit FrmMain(const WizardParts& parts);
    ~FrmMain() override;

    void Form_Load();
    void CmdNext_Click(int16_t index);
    void CmdBack_Click(int16_t index);
    void CmdExit_Click(int16_t index);
    void CmdHelp_Click(int16_t index);
    void CmdFirmSelect_Click();
    // How the engineer left the chooser, on page 2: the file it accepted, or none.
    void TakeChoice(const ChooserResult& result);
    void Form_Unload();
    // A second start of the program: this window, or the box over it, comes to the front.
    void bringToFront();

    void GoToPage(int page) override;
    // The page procedures: each shows or hides its page and does the page's own work.
    void SetPage0(bool show) { SetPage(0, show); }
    void SetPage1(bool show) { SetPage(1, show); }
    void SetPage2(bool show) { SetPage(2, show); }
    void SetPage3(bool show) { SetPage(3, show); }
    void SetPage4(bool show) { SetPage(4, show); }
    void SetPage5(bool show) { SetPage(5, show); }
    void SetTabOrder();
    void REV_Font();
    // The page shown: the one whose container is visible.
    int currentPage() const;

    // DownloadView: what the firmware operations change on the pages.
    void setSettingsControlsEnabled(bool enabled) override;
    void setCurrentRevisionLabel(const std::string& text) override;
    void setProgressRange(int32_t minimum, int32_t maximum) override;
    void setProgressValue(int32_t value) override;
    void setByteLabel(const std::string& text) override;
    void setRemainingTime(int page, const std::string& text) override;
    void setAnimationPlaying(bool playing) override;

    // The download folder start-up made: the chooser's first place.
    void setDownloadFolder(std::string folder) { downloadFolder_ = std::move(folder); }

    std::string helpFile() const { return helpFile_; }
    HelpViewer& helpViewer() { return help_; }
    FirmwareOperations& operations() { return session_.operations(); }
    Session& session() { return session_; }
    const WizardParts& parts() const { return p_; }

    // The controls, by the names of the design; an index set has nullptr where a page has no
    // member.
    std::array<QWidget*, kPages> Picture4{};
    std::array<QPushButton*, kPages> CmdNext{};
    std::array<QPushButton*, kPages> CmdExit{};
    std::array<QPushButton*, kPages> CmdHelp{};
    std::array<QPushButton*, kPages> CmdBack{};
    std::array<QLabel*, kPages> CurFirmInfo{};
    std::array<QLabel*, kPages> NewFirmInfo{};
    std::array<NameLabel*, kPages> NewFirmFile{};
    // Whose firmware the chosen file is ("Signed by ...", "Not signed"): pages 2 and 3.
    std::array<QLabel*, kPages> SignatureInfo{};
    std::array<QLabel*, kPages> RemTime{};
    QLabel* RedByte4 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CmdFirmSelect = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    ClipPlayer* Animation1 = nullptr;
    SettingsPage* settings = nullptr;  // page 1's container

protected:
    // Closing during a transfer asks first, as the Cancel buttons do; No keeps it going.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();
    void buildButtonRow(int page);
    void buildSummary(int page, const SummaryRow& summary);
    void SetPage(int page, bool show);
    void announcePage(int page);
    // The transfer page's bar, byte count and remaining time change with every record; they are
    // shown at most every kProgressRefresh, the latest values always.
    void showProgressSoon();
    void showProgressNow();
    // After the attempt's own result is shown: an attempt the service record could not keep
    // is said once, in a box of its own.
    void sayIfNotRecorded();

    WizardParts p_;
    Session session_;
    std::optional<ChosenFile> chosen_;  // the file the chooser accepted; none on a new page 2
    HelpViewer help_;
    EnterClicks enterClicks_;
    std::string helpFile_;
    std::string downloadFolder_;
    std::array<std::vector<QWidget*>, kPages> tabStops_;  // each page's, in tab order
    QTimer progressTimer_;
    QElapsedTimer progressShown_;
    std::optional<int32_t> pendingValue_;
    std::optional<QString> pendingBytes_;
    std::optional<QString> pendingRemaining_;
    bool toldNotRecorded_ = false;  // for the attempt in progress
    bool askingQuit_ = false;       // the question of a close during the transfer is open
};

// Sets a label's caption; a label designed to size itself to its text does so, a label that
// shows a name elides it.
void SetCaption(QLabel* label, const QString& text);

}  // namespace zx917::ui
