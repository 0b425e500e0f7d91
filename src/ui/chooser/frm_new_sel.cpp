#include "ui/chooser/frm_new_sel.h"

#include <QDir>
#include <QMouseEvent>
#include <QShortcut>
#include <filesystem>
#include <utility>

#include "app/captions.h"
#include "app/identity.h"
#include "firmware/download_file.h"
#include "firmware/file_choice.h"
#include "text/text_codec.h"
#include "firmware/revision.h"
#include "ui/chooser/box_validators.h"
#include "ui/chooser/elide_delegate.h"
#include "ui/chooser/folder_files.h"
#include "ui/chooser/volumes.h"
#include "ui/common/centre.h"
#include "ui/common/qt_text.h"
#include "ui/common/spoken.h"
#include "ui/common/twips.h"

namespace zx917::ui {

namespace {

constexpr int kNameRole = Qt::UserRole;  // a file list entry's real name

QString caption(const char* control) {
    return FromLatin1(std::string(CaptionOf("FrmNewSel", control)));
}

QLabel* makeLabel(QWidget* parent, const char* name, QRect at) {
    auto* l = new QLabel(caption(name), parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(at);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, QRect at) {
    auto* b = new QPushButton(caption(name), parent);
    b->setObjectName(name);
    b->setGeometry(at);
    // Enter in the name box checks the file; it must never press a button for it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

FrmNewSel::FrmNewSel(const ChooserParts& parts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      p_(parts) {
    setObjectName("FrmNewSel");
    setWindowTitle(caption("FrmNewSel"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(px(7080), px(4440));

    // Left: drives and folders. Middle: files, then the name and type rows. Right: the buttons
    // and the revisions.
    Label1 = makeLabel(this, "Label1", twips(120, 120, 2415, 255));
    drvlist = new QComboBox(this);
    drvlist->setObjectName("drvlist");
    drvlist->setGeometry(twips(120, 390, 2415, 345));
    dirlist = new DirList(this);
    dirlist->setObjectName("dirlist");
    dirlist->setGeometry(twips(120, 840, 2415, 2415));
    File = new QListWidget(this);
    File->setObjectName("File");
    // Downloaded names are long: the middle gives way, the whole name is the tooltip.
    File->setTextElideMode(Qt::ElideMiddle);
    File->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    File->setItemDelegate(new ElideDelegate(File));
    File->setGeometry(twips(2655, 390, 2655, 2415));
    Label2 = makeLabel(this, "Label2", twips(120, 3465, 1335, 255));
    FileName = new QLineEdit(this);
    FileName->setObjectName("FileName");
    FileName->setGeometry(twips(1455, 3420, 3855, 345));
    Label3 = makeLabel(this, "Label3", twips(120, 3915, 1335, 255));
    RetFile = new QComboBox(this);
    RetFile->setObjectName("RetFile");
    RetFile->setEditable(true);
    RetFile->setInsertPolicy(QComboBox::NoInsert);
    RetFile->setGeometry(twips(1455, 3870, 3855, 345));
    OpenCom = makeButton(this, "OpenCom", twips(5550, 390, 1335, 375));
    CanselCom = makeButton(this, "CanselCom", twips(5550, 870, 1335, 375));
    Frame1 = new QGroupBox(caption("Frame1"), this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twips(5430, 2520, 1575, 1695));
    QLabel* current = makeLabel(Frame1, "Label6", twips(120, 300, 1335, 255));
    FirmRev1 = makeLabel(Frame1, "FirmRev1", twips(240, 570, 1215, 255));
    QLabel* next = makeLabel(Frame1, "Label4", twips(120, 960, 1335, 255));
    FirmRev2 = makeLabel(Frame1, "FirmRev2", twips(240, 1230, 1215, 255));
    // For a screen reader: each box by its label; the lists, which have none, by what they hold.
    NameByLabel(Label1, drvlist);
    NameByLabel(Label2, FileName);
    NameByLabel(Label3, RetFile);
    dirlist->setAccessibleName("Folders");
    File->setAccessibleName("Files");
    SpeakWithCaption(FirmRev1, current->text(), current);
    SpeakWithCaption(FirmRev2, next->text(), next);
    // Between the buttons and the revisions, where the form has nothing.
    SignatureInfo = new QLabel(this);
    SignatureInfo->setObjectName("SignatureInfo");
    SignatureInfo->setGeometry(twips(5430, 1440, 1575, 960));
    SignatureInfo->setWordWrap(true);
    SignatureInfo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    QFont small = SignatureInfo->font();
    small.setPointSizeF(7);
    SignatureInfo->setFont(small);

    setTabOrder(drvlist, dirlist);
    setTabOrder(dirlist, File);
    setTabOrder(File, FileName);
    setTabOrder(FileName, RetFile);
    setTabOrder(RetFile, OpenCom);
    setTabOrder(OpenCom, CanselCom);

    enterClicks_.watchAll(this);
    if (!p_.listFiles) p_.listFiles = PlainFiles;
    // Keys, paste, drop and input methods all reach the boxes through their rules; a real key
    // for the type box arrives at the list, which hands it to its text box past any filter.
    FileName->setValidator(new BoxValidator(FileNameText, FileName));
    RetFile->setValidator(new BoxValidator(RetFileText, RetFile));
    RetFile->setCompleter(nullptr);
    connect(FileName, &QLineEdit::returnPressed, this, [this] { FileName_KeyPress(); });
    connect(FileName, &QLineEdit::textChanged, this, [this] { updateOpen(); });
    connect(RetFile->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { RetFile_KeyDown(Qt::Key_Return); });
    connect(drvlist, &QComboBox::activated, this, [this] {
        // The list raises this for the drive already shown too; only a new drive changes.
        if (drvlist->currentData().toByteArray().toStdString() != shownDrive_) drvlist_Change();
    });
    dirlist->onFailure = [this] { couldNotRead(); };
    connect(File, &QListWidget::itemSelectionChanged, this, [this] { File_Click(); });
    // A click on the entry already selected checks it again (after a refusal, say).
    File->viewport()->installEventFilter(this);
    connect(File, &QListWidget::itemClicked, this, [this] {
        if (std::exchange(pressedOnSelected_, false)) File_Click();
    });
    connect(RetFile, &QComboBox::activated, this, [this] { RetFile_Click(); });
    connect(OpenCom, &QPushButton::clicked, this, [this] { OpenCom_Click(); });
    connect(CanselCom, &QPushButton::clicked, this, [this] { CanselCom_Click(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (p_.showHelp) p_.showHelp(property("helpContext").toInt());
    });

    // The places first: the download folder lies hidden under ~/.local once installed, and
    // there is no other way back to it, or to the home folder, by clicks.
    for (const Volume& v : Places(p_.downloadFolder)) {
        drvlist->addItem(v.shown, QByteArray::fromStdString(v.root));
        drvlist->setItemData(drvlist->count() - 1, FromFileName(v.root), Qt::ToolTipRole);
    }
    placeCount_ = drvlist->count();
    for (const Volume& v : MountedVolumes()) {
        drvlist->addItem(v.shown, QByteArray::fromStdString(v.root));
    }
    // The folder list starts at the process's current folder; that is no change of folder.
    dirlist->setPath(ToFileName(QDir::currentPath()));
    showDriveOf(dirlist->path());
    dirlist->onChange = [this] {
        folderChanged_ = true;
        dirlist_Change();
    };
}

std::string FrmNewSel::driveAt(int index) const {
    return drvlist->itemData(index).toByteArray().toStdString();
}

int FrmNewSel::driveEntryOf(const std::string& folder) {
    std::error_code ec;
    const std::string canonical = std::filesystem::weakly_canonical(folder, ec).string();
    for (int i = 0; i < placeCount_ && !ec; ++i) {
        if (driveAt(i) == canonical) return i;
    }
    const auto root = VolumeOf(folder);
    if (!root) return -1;
    for (int i = placeCount_; i < drvlist->count(); ++i) {
        if (driveAt(i) == *root) return i;
    }
    // A volume the list left out still shows as the folder's drive.
    drvlist->addItem(FromFileName(*root), QByteArray::fromStdString(*root));
    return drvlist->count() - 1;
}

void FrmNewSel::showDriveOf(const std::string& folder) {
    const int i = driveEntryOf(folder);
    if (i < 0) return;
    drvlist->setCurrentIndex(i);
    shownDrive_ = driveAt(i);
}

void FrmNewSel::couldNotRead() {
    p_.dialogs.critical(p_.texts.MessageTable[kMsgCouldNotRead]);
}

// Sets the drive as the load step does: a different drive raises its change. A place on the
// volume already shown is no other drive: the folder list goes there next anyway.
void FrmNewSel::setDrive(int index) {
    const std::string drive = driveAt(index);
    if (drive == shownDrive_) return;
    const bool sameVolume = VolumeOf(drive) == VolumeOf(shownDrive_);
    drvlist->setCurrentIndex(index);
    shownDrive_ = drive;
    if (!sameVolume) drvlist_Change();
}

void FrmNewSel::Form_Load() {
    CentreOnScreen(*this);
    setProperty("helpContext", kChooserHelpContext);
    // The file list reaches down to the folder list's bottom.
    File->setGeometry(File->x(), drvlist->y(), File->width(),
                      dirlist->y() + dirlist->height() - drvlist->y());
    RetFile->clear();
    RetFile->setEditText("*.HEX");
    RetFile->addItem("*.HEX");
    RetFile->addItem("*.*");
    RetFile->setCurrentIndex(0);
    FileName->setText(FromFileName(p_.app.SelectedFileName));
    File->clear();
    startFolder_ = p_.app.HexFolder;
    bool recovered = false;
    for (;;) {
        folderChanged_ = false;
        if (loadFolders()) break;
        if (recovered) {  // a second failure ends the load silently
            return;
        }
        couldNotRead();
        clearPreview();
        FileName->clear();
        // The previous choice is forgotten; the wizard's state learns it when the chooser closes.
        choice_.forgotten = true;
        startFolder_ = p_.programFolder;
        recovered = true;
    }
    // The folder list may already have stood in the start folder (the process's working
    // folder): then no change of folder filled the list.
    if (!folderChanged_) FillFileList();
}

// Load steps 8 to 10; false on a failure, which the load step recovers from once.
bool FrmNewSel::loadFolders() {
    const int drive = driveEntryOf(startFolder_);
    if (drive < 0) return false;
    setDrive(drive);
    if (!dirlist->setPath(startFolder_)) return false;
    const Rev7 revision = choice_.forgotten ? Rev7("       ") : p_.app.SelectedRevision;
    accepted_.reset();
    if (!StripFillers(revision.str()).empty() && p_.previous) {
        accepted_ = *p_.previous;
        accepted_->folder = dirlist->path();
    }
    updateOpen();
    FirmRev1->setText(FromLatin1(p_.app.CurrentRevision.str()));
    FirmRev2->setText(FromLatin1(revision.str()));
    RefreshSpoken(FirmRev1);
    RefreshSpoken(FirmRev2);
    SignatureInfo->setText(accepted_ ? QString::fromStdString(ValidUtf8(accepted_->signature.words())) : QString());
    return true;
}

void FrmNewSel::clearPreview() {
    FirmRev2->clear();
    RefreshSpoken(FirmRev2);
    SignatureInfo->clear();
}

void FrmNewSel::FillFileList() {
    File->blockSignals(true);
    File->clear();
    File->blockSignals(false);
    const auto names = p_.listFiles(dirlist->path());
    fillFailed_ = !names;
    if (!names) return;
    for (const ListedName& n : ListedFileNames(*names, RetFile->currentText().toStdString())) {
        auto* entry = new QListWidgetItem(QString::fromStdString(n.shown), File);
        entry->setData(kNameRole, QByteArray::fromStdString(n.name));
        entry->setToolTip(entry->text());
    }
}

void FrmNewSel::drvlist_Change() {
    FileName->clear();
    clearPreview();
    const std::string root = drvlist->currentData().toByteArray().toStdString();
    shownDrive_ = root;
    if (!dirlist->setPath(root)) {
        couldNotRead();
        showDriveOf(dirlist->path());
    }
}

void FrmNewSel::dirlist_Change() {
    updateOpen();
    FillFileList();
    if (fillFailed_) {
        couldNotRead();
        showDriveOf(dirlist->path());
    }
}

void FrmNewSel::File_Click() {
    const QListWidgetItem* item = File->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    FileName->setText(item->text());
    FirmRevInfo(JoinPath(dirlist->path(), RealName(*item)));
}

std::string FrmNewSel::RealName(const QListWidgetItem& entry) {
    return entry.data(kNameRole).toByteArray().toStdString();
}

std::string FrmNewSel::joinCurrent(const QString& shownName) const {
    return JoinPath(dirlist->path(), ResolveFileName(dirlist->path(), shownName));
}

void FrmNewSel::FileName_KeyPress() {
    if (FileName->text().isEmpty()) {
        clearPreview();
        accepted_.reset();
        updateOpen();
    } else {
        FirmRevInfo(joinCurrent(FileName->text()));
    }
}

void FrmNewSel::RetFile_Click() {
    FillFileList();
    if (fillFailed_) couldNotRead();  // a folder gone meanwhile: say so rather than fail
}

void FrmNewSel::RetFile_KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    FileName->clear();
    clearPreview();
    RetFile_Click();
}

void FrmNewSel::OpenCom_Click() {
    if (!OpenCom->isEnabled() || !accepted_) return;
    choice_.opened = accepted_;
    accept();
}

void FrmNewSel::CanselCom_Click() {
    reject();
}

void FrmNewSel::FirmRevInfo(const std::string& path) {
    if (const auto checked = AcceptDownloadFile({p_.dialogs, p_.texts, p_.trust}, path, p_.app.CurrentRevision)) {
        accepted_ = ChosenFrom(*checked, dirlist->path(), ToFileName(FileName->text()), path);
        FirmRev2->setText(FromLatin1(StripFillers(checked->revision.str())));
        RefreshSpoken(FirmRev2);
        SignatureInfo->setText(QString::fromStdString(ValidUtf8(checked->signature.words())));
        updateOpen();
        OpenCom->setFocus();
    } else {
        accepted_.reset();
        FileName->clear();
        clearPreview();
        updateOpen();
    }
}

void FrmNewSel::updateOpen() {
    OpenCom->setEnabled(accepted_ && accepted_->folder == dirlist->path() &&
                        FromFileName(accepted_->name) == FileName->text());
}

// Notes whether a press on the file list lands on the entry already selected.
bool FrmNewSel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QListWidgetItem* at = File->itemAt(press->position().toPoint());
        pressedOnSelected_ = at != nullptr && at->isSelected();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zx917::ui
