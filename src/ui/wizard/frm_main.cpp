// The page flow: the load step, the forward, back, cancel and help buttons, the file choice of
// page 2, and the unload step.
#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>

#include "app/identity.h"
#include "firmware/revision.h"
#include "text/text_codec.h"
#include "ui/chooser/frm_new_sel.h"
#include "ui/common/centre.h"
#include "ui/common/qt_text.h"
#include "ui/common/twips.h"
#include "ui/wizard/frm_main.h"

namespace zx917::ui {

namespace {
constexpr int kClientWidth = 8388;
constexpr int kClientHeight = 4416;
}  // namespace

FrmMain::FrmMain(const WizardParts& parts)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      p_(parts),
      session_(SessionParts{.world = parts.world,
                            .dialogs = parts.dialogs,
                            .view = *this,
                            .recorder = parts.recorder,
                            .inhibitor = parts.inhibitor}) {
    setObjectName("FrmMain");
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setFixedSize(px(kClientWidth), px(kClientHeight));
    QFont design("Arial");
    design.setPointSizeF(9.6);
    design.setBold(true);
    setFont(design);
    buildPages();
    enterClicks_.watchAll(this);
    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { showProgressNow(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        const int page = currentPage();
        help_.show(helpFile_,
                   page >= 0 ? Picture4[page]->property("helpContext").toInt() : kF1Context, this);
    });
}

FrmMain::~FrmMain() = default;

void FrmMain::Form_Load() {
    helpFile_ = JoinPath(p_.programFolder, std::string(kExeBaseName) + kHelpFileSuffix);
    for (QWidget* page : Picture4) page->setProperty("helpContext", kF1Context);
    // No run in progress, the message and question texts, the command script.
    p_.world.Load();
    // A missing or unreadable clip leaves the player empty.
    Animation1->open(JoinPath(p_.programFolder, kClipFileName));
    REV_Font();
    SetTabOrder();
    GoToPage(0);
    CentreOnScreen(*this);
}

void FrmMain::CmdNext_Click(int16_t index) {
    switch (index) {
        case 0:
            if (settings->ProtSettings()) GoToPage(1);
            break;
        case 1:
            if (!settings->ProtSettingsApply()) break;
            toldNotRecorded_ = false;
            if (!session_.identify()) {
                sayIfNotRecorded();
                GoToPage(0);
                break;
            }
            // Any earlier file choice is forgotten: page 2 starts without one.
            chosen_.reset();
            session_.forget(p_.world.app.HexFolder);
            CmdNext[2]->setEnabled(false);
            SetCaption(NewFirmInfo[2], " ");
            SetCaption(NewFirmFile[2], " ");
            SetCaption(SignatureInfo[2], "");
            GoToPage(2);
            break;
        case 2:
            if (!chosen_ || !session_.confirmNewerOrEqual(*chosen_)) break;
            GoToPage(3);
            session_.prepare(*chosen_);
            break;
        case 3:
            if (!chosen_ || !p_.dialogs.question(QuestionId::Start, p_.world.texts.QuestionTable[kQstStart], false, ChosenFileWords(*chosen_))) break;
            GoToPage(4);
            session_.execute(*chosen_);
            sayIfNotRecorded();
            break;
        case 5:
            p_.dialogs.information(p_.world.texts.QuestionTable[kQstExit]);
            close();
            break;
        default:
            break;
    }
}

void FrmMain::CmdFirmSelect_Click() {
    ChooserResult result;
    if (p_.showFileChooser) {
        result = p_.showFileChooser();
    } else {
        // Loaded for this use and unloaded when the engineer has left it.
        FrmNewSel chooser(ChooserParts{.app = p_.world.app,
                                       .texts = p_.world.texts,
                                       .dialogs = p_.dialogs,
                                       .trust = p_.world.trust,
                                       .programFolder = p_.programFolder,
                                       .showHelp = [this](int32_t c) { help_.show(helpFile_, c, this); },
                                       .listFiles = {},
                                       .previous = chosen_,
                                       .downloadFolder = downloadFolder_},
                          this);
        chooser.Form_Load();
        chooser.exec();
        result = chooser.choice();
        // The keys go back to the wizard, also where no window manager hands them over.
        activateWindow();
    }
    TakeChoice(result);
}

void FrmMain::TakeChoice(const ChooserResult& result) {
    if (result.opened) {
        chosen_ = result.opened;
        session_.choose(*chosen_);
    } else if (result.forgotten) {
        chosen_.reset();
        session_.forget(p_.programFolder);
    }
    const QString revision = FromLatin1(StripFillers(p_.world.app.SelectedRevision.str()));
    SetCaption(NewFirmInfo[2], revision);
    SetCaption(NewFirmFile[2], FromFileName(p_.world.app.SelectedFileName));
    SetCaption(SignatureInfo[2], chosen_ ? QString::fromStdString(ValidUtf8(chosen_->signature.words())) : QString());
    CmdNext[2]->setEnabled(!revision.isEmpty());
}

void FrmMain::sayIfNotRecorded() {
    DownloadRecorder* r = p_.recorder;
    if (r == nullptr || r->inProgress() || r->problem().empty() || toldNotRecorded_) return;
    toldNotRecorded_ = true;
    const Attempt& a = r->attempt();
    std::string what = "This download attempt is not in the service record " + r->recordPath();
    if (!a.fileName.empty()) what += "\r\nFile: " + a.fileName;
    if (!a.identity.empty()) what += "\r\nInstrument: " + a.identity;
    // The reason without the record's path, said above.
    std::string why = r->problem();
    if (const auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
    p_.dialogs.information(what + "\r\nReason: " + why);
}

void FrmMain::CmdBack_Click(int16_t index) {
    if (index == 3) GoToPage(2);
}

void FrmMain::CmdHelp_Click(int16_t index) {
    if (index < 0 || index >= kPages) return;
    help_.show(helpFile_, kPageRows[index].helpContext, this);
}

void FrmMain::CmdExit_Click(int16_t index) {
    if (index < 0 || index > 3) return;
    if (p_.dialogs.question(QuestionId::Quit, p_.world.texts.QuestionTable[kQstQuit], false)) close();
}

void FrmMain::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // A box or the chooser over the wizard is what the engineer must answer: it comes on top.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // The title bar's close box, Alt+F4 or a window manager's close in the middle of a transfer
    // would leave the instrument with half its firmware: ask as the Cancel buttons do.
    // Its OK abandons a half-written instrument: Cancel is the default, so that Enter keeps
    // the download going. The question waits beside the transfer, not on top of it: the
    // records keep going out at full speed while the engineer reads it.
    if (session_.transferring()) {
        event->ignore();
        if (askingQuit_) return;
        askingQuit_ = true;
        p_.dialogs.questionThen(QuestionId::Quit, p_.world.texts.QuestionTable[kQstQuit], true, [this](bool ok) {
            askingQuit_ = false;
            if (!ok) return;
            if (session_.transferring()) {
                // Said as the command line says it: what the instrument is left in.
                session_.interrupt("the window was closed");
                p_.dialogs.information("Stopped. " + session_.instrumentState());
            }
            Form_Unload();
        });
        return;
    }
    event->accept();
    Form_Unload();
}

// The one way the program ends, whatever closed the window and wherever the program waits:
// the port is closed and the process ends without unwinding the waits.
void FrmMain::Form_Unload() {
    // Closed before the attempt ended (in the middle of a transfer, say): the engineer stopped.
    session_.cancel();
    SerialPort& port = p_.world.platform.port;
    if (port.portOpen()) port.setPortOpen(false);
    help_.close();
    if (p_.endProcess) p_.endProcess();
}

}  // namespace zx917::ui
