/*
 * The station's main window: a board of tiles above a table with one row per serial port. Each row
 * drives a PortRun child process, either "identify" to read the instrument or "download" to flash
 * the chosen file. chooseFile fixes the file for the batch, and start, or the poll timer in
 * automatic mode, launches the runs. Each run's output lines update the row's RowView through
 * ApplyRunEvent, and its end comes back through a zero-delay timer to runEnded or probeEnded. Rows
 * are repainted lazily through markDirty and a single-shot timer. The counters ends_, attempted_,
 * firstPass_ and batch_ feed the summary line and the CSV report.
 */
#include "station/station_window.h"

#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QSettings>
#include <QSplitter>
#include <QShortcut>
#include <QElapsedTimer>
#include <QFile>
#include <QTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "app/app_state.h"
#include "app/file_slot.h"
#include "firmware/download_file.h"
#include "crypto/digests.h"
#include "fleet/fleet_sync.h"
#include "history/service_record.h"
#include "link/port_diagnosis.h"
#include "download/run_contract.h"
#include "station/unit_label.h"
#include "text/text_codec.h"

namespace zx917::station {

namespace {

// This is the coalescing delay: markDirty starts the single-shot paint timer only when it is idle,
// so however many lines arrive, dirty rows are repainted once per interval.
constexpr std::chrono::milliseconds kPaintEvery{200};
constexpr std::chrono::minutes kFleetEvery{5};  // the station's own delivery to the fleet  // the rows change on the screen at most five times a second

// Holds the headers in column order, kColumns of them. The last one is empty.
const char* const kHeaders[kColumns] = {"Port",     "Adapter", "Instrument", "Serial number",
                                        "Revision", "State",   "Progress",   "Remaining",
                                        "Result",   ""};

// Shows minutes and seconds, each padded to two digits. For example, 125000 ms is 125 s, shown as
// 02:05. Minutes are not folded into hours, so 3725 s shows as 62:05.
QString mmss(qint64 ms) {
    const qint64 s = ms / 1000;
    return QString("%1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

// Done and failed each have a colour, and skipped and cancelled share a grey. Every other state
// gets an invalid QColor, which paintRow turns into the default brush.
QColor stateColour(RowState s) {
    switch (s) {
        case RowState::Done:
            return QColor(0xc8, 0xf0, 0xc8);
        case RowState::Failed:
            return QColor(0xf6, 0xc4, 0xc4);
        case RowState::Skipped:
        case RowState::Cancelled:
            return QColor(0xe4, 0xe4, 0xe4);
        default:
            return QColor();
    }
}

// The USB adapter behind a device, in words; the system's description when it is no USB one.
QString adapterOf(const std::string& device, const std::string& description) {
    RealMachine machine;
    // AdapterOf is given the device's real path as RealMachine resolves it, so a link name finds
    // the same adapter as the device it points to.
    if (const auto a = AdapterOf(machine.realPath(device), machine))
        return QString::fromStdString(a->describe());
    return QString::fromStdString(description);
}

// The station's boxes, keeping the last message's detail for the file line.
class NotedDialogs : public Dialogs {
public:
    explicit NotedDialogs(Dialogs& boxes) : boxes_(boxes) {}
    using Dialogs::critical;
    // The detail, or the text when no detail came, is kept before both are passed on. This lets
    // chooseFile show why a file was refused after the box has closed.
    void critical(const std::string& text, const std::string& detail) override {
        this->detail = detail.empty() ? text : detail;
        boxes_.critical(text, detail);
    }
    using Dialogs::question;
    // The other calls go to the wrapped boxes unchanged; only critical is noted.
    bool question(QuestionId id, const std::string& text, bool cancelByDefault, const std::string& detail) override {
        return boxes_.question(id, text, cancelByDefault, detail);
    }
    void information(const std::string& text) override { boxes_.information(text); }
    void beep() override { boxes_.beep(); }
    std::string detail;

private:
    Dialogs& boxes_;
};

}  // namespace

// Order matters here. The widgets are built first, then the slots are restored and the rows built,
// then the timers are wired, and only then is the command line's file chosen. --start and --auto
// are deferred with zero-delay timers, so they run once the event loop is going.
StationWindow::StationWindow(StationParts parts) : p_(std::move(parts)) {
    setObjectName("StationWindow");
    setWindowTitle("ZX917 Download Station");
    InitMessages(texts_);

    auto* top = new QHBoxLayout;
    chooseButton = new QPushButton("Download &file...", this);
    chooseButton->setObjectName("chooseButton");
    fileLabel = new QLabel("No download file chosen.", this);
    fileLabel->setObjectName("fileLabel");
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long name, its signer and the SHA-256 go on two lines rather than widen the window past
    // the screen.
    fileLabel->setWordWrap(true);
    top->addWidget(chooseButton);
    auto* slotsButton = new QPushButton("S&lots...", this);
    slotsButton->setObjectName("slotsButton");
    connect(slotsButton, &QPushButton::clicked, this, [this] { editSlots(); });
    top->addWidget(slotsButton);
    top->addWidget(fileLabel, 1);

    table = new QTableWidget(0, kColumns, this);
    table->setObjectName("table");
    table->setAccessibleName("Ports");
    for (int c = 0; c < kColumns; ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(kHeaders[c]));
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Short columns as wide as what they hold; the port and the adapter (long paths and
    // descriptions) a width the engineer may drag, the whole text as tooltip; the result
    // takes the rest.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kColPort, QHeaderView::Interactive);
    header->setSectionResizeMode(kColAdapter, QHeaderView::Interactive);
    header->setSectionResizeMode(kColProgress, QHeaderView::Fixed);
    header->setSectionResizeMode(kColResult, QHeaderView::Stretch);
    table->setWordWrap(false);
    table->setColumnWidth(kColPort, 260);
    // Stable names (/dev/serial/by-id/...) differ at their end: the port column gives way at
    // its start.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // Resizing the port column re-elides every port's text to fit the new width.
        if (column == kColPort) showPorts();
    });
    table->setColumnWidth(kColAdapter, 80);
    table->setColumnWidth(kColProgress, 100);
    // Ticking or unticking a port changes its item, so the row is repainted and its tile learns
    // whether the slot is used. Changes in any other column are ignored.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == kColPort && item->row() < rows()) markDirty(item->row());
    });

    auto* bottom = new QHBoxLayout;
    alsoNewer = new QCheckBox("Also when the instrument is at this revision or newer", this);
    alsoNewer->setObjectName("alsoNewer");
    alsoNewer->setChecked(p_.options.alsoNewer);
    autoMode = new QCheckBox("&Automatic: start each new instrument by itself", this);
    autoMode->setObjectName("autoMode");
    autoMode->setChecked(p_.options.autoMode);
    startButton = new QPushButton("&Start", this);
    startButton->setObjectName("startButton");
    // Stays disabled until chooseFile accepts a file.
    startButton->setEnabled(false);
    bottom->addWidget(alsoNewer);
    bottom->addWidget(autoMode);
    bottom->addStretch(1);
    bottom->addWidget(startButton);

    summary = new QLabel(this);
    summary->setObjectName("summary");

    // The board on top, to be read from across the bench; the table's particulars below it.
    board = new SlotBoard(this);
    board->setObjectName("board");
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(board);
    split->addWidget(table);
    // The board gets three parts of the height and the table two; neither can be collapsed away.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    layout->addWidget(summary);
    resize(1280, 720);

    // The slots of the command line, kept for the next start; else those kept from the last.
    slots_ = p_.options.namedSlots;
    // Slots are kept only when there is a settings file. Command-line slots win, and kept ones are
    // read only when the command line named none.
    if (!p_.settingsFile.empty()) {
        QSettings kept(QString::fromStdString(p_.settingsFile), QSettings::IniFormat);
        if (slots_.empty()) {
            for (int i = 0, n = kept.beginReadArray("slots"); i < n; ++i) {
                kept.setArrayIndex(i);
                slots_.emplace_back(kept.value("name").toString().toStdString(), kept.value("device").toString().toStdString());
            }
            kept.endArray();
        }
    }
    // Writing back what was chosen makes command-line slots the default for the next start.
    keepSlots();
    buildRows();

    connect(chooseButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Download file", {},
                                                          "Download files (*.HEX *.hex);;All files (*)");
        if (!path.isEmpty()) chooseFile(path.toStdString());
    });
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    // F11: the whole screen, for a bench read from across the room.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
    connect(autoMode, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking automatic mode polls at once instead of waiting for the next timer tick.
        if (on) poll();
    });
    // Single-shot, because markDirty starts it only when it is not already running.
    paintTimer_.setSingleShot(true);
    connect(&paintTimer_, &QTimer::timeout, this, [this] { paintRows(); });
    // Polls run at p_.poll's interval whatever the mode. poll itself returns at once when
    // automatic mode is off or no file is chosen.
    pollTimer_.setInterval(p_.poll);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { poll(); });
    pollTimer_.start();

    if (!p_.fleetUrl.empty()) {
        // The runs deliver their own attempts; the station delivers what any left waiting.
        courier_ = std::make_unique<FleetCourier>(CourierParts{
            .localPath = recordPath(),
            .url = p_.fleetUrl,
            .sender = SenderOfThisMachine(),
            .post = [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f)); },
            .done = [this](const FleetCounts& c, bool) {
                // A non-empty problem marks the server as not reached. The summary says so until a
                // later delivery comes back without one.
                fleetAway_ = !c.problem.empty();
                countFleet();
            }});
        fleetTimer_.setInterval(kFleetEvery);
        connect(&fleetTimer_, &QTimer::timeout, this, [this] { courier_->deliver(false); });
        fleetTimer_.start();
        // Makes a first delivery at once rather than after the first interval.
        courier_->deliver(false);
    }
    if (!p_.options.file.empty()) chooseFile(p_.options.file);
    updateSummary();
    // Starts only when the file was accepted, since a refused file leaves file_ empty.
    if (p_.options.start && !file_.empty()) QTimer::singleShot(0, this, [this] { start(); });
    if (autoMode->isChecked()) QTimer::singleShot(0, this, [this] { poll(); });
}

StationWindow::~StationWindow() {
    // Each run still going is ended as cancelled before its row goes (PortRun's own end).
    for (Row& r : rows_) r.run.reset();
}

void StationWindow::buildRows() {
    // The slots first, by name; the ports named on the command line after them, ticked; the
    // system's last.
    std::vector<std::string> named;
    // A copy is sorted, so slots_ keeps the order it was given or kept in. stable_sort keeps slots
    // with equal names in that order too.
    auto byName = slots_;
    std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return SlotNameLess(a.first, b.first); });
    for (const auto& [name, device] : byName) {
        // Real paths are collected so that a system port listed under another name for the same
        // device gets no second row.
        named.push_back(RealMachine{}.realPath(device));
        addRow(device, adapterOf(device, ""), true, name);
    }
    for (const std::string& d : p_.options.ports) {
        named.push_back(RealMachine{}.realPath(d));
        // The dedupe list holds the real path of the argument as given, while the row opens the
        // device that PortArgumentDevice makes of it.
        const std::string device = PortArgumentDevice(d, p_.comSources);
        addRow(device, adapterOf(device, ""), true);
    }
    // systemPorts is optional; without it, only the slot and command-line rows are built.
    for (const SystemPort& s : p_.systemPorts ? p_.systemPorts() : std::vector<SystemPort>{}) {
        if (std::find(named.begin(), named.end(), RealMachine{}.realPath(s.path)) != named.end())
            continue;
        addRow(s.path, adapterOf(s.path, s.description), false);
    }
    std::vector<QString> names;
    for (const Row& r : rows_)
        names.push_back(QString::fromStdString(r.slot.empty() ? r.device : r.slot));
    board->setSlots(names);
    // Tab goes through the tiles in the board's order, before the table.
    QWidget* before = findChild<QPushButton*>("slotsButton");
    for (int i = 0; i < rows(); ++i) {
        QWidget::setTabOrder(before, board->tile(i));
        before = board->tile(i);
    }
    QWidget::setTabOrder(before, table);
    for (int i = 0; i < rows(); ++i) {
        // Both callbacks reach their row by index into rows_. A click acknowledges the row's
        // failure, and Delete on the tile cancels whatever run the row has, identification
        // included.
        connect(board->tile(i), &QAbstractButton::clicked, this, [this, i] { acknowledge(i); });
        board->tile(i)->onCancel = [this, i] { cancelRow(i); };
        paintRow(i);
    }
}

// Writes nothing without a settings file. Otherwise the array is rewritten with its new size, so a
// reader sees exactly the current slots.
void StationWindow::keepSlots() {
    if (p_.settingsFile.empty()) return;
    QSettings kept(QString::fromStdString(p_.settingsFile), QSettings::IniFormat);
    kept.beginWriteArray("slots", static_cast<int>(slots_.size()));
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        kept.setArrayIndex(static_cast<int>(i));
        kept.setValue("name", QString::fromStdString(slots_[i].first));
        kept.setValue("device", QString::fromStdString(slots_[i].second));
    }
    kept.endArray();
}

bool StationWindow::applySlots(std::vector<std::pair<std::string, std::string>> slotsNow) {
    // Refused while any row has a process, identification included. Running callbacks hold row
    // indexes, and the rebuild below clears every row with its ticks and results.
    if (!quiet()) return false;  // the rows change only between runs
    slots_ = std::move(slotsNow);
    keepSlots();
    table->setRowCount(0);
    rows_.clear();
    buildRows();
    return true;
}

void StationWindow::editSlots() {
    QDialog dialog(this);
    dialog.setWindowTitle("Slots");
    // Four empty rows beyond the current slots leave room to add new ones.
    auto* grid = new QTableWidget(static_cast<int>(slots_.size()) + 4, 2, &dialog);
    grid->setHorizontalHeaderLabels({"Slot", "Device (a hub's socket: /dev/serial/by-path/...)"});
    grid->setAccessibleName("Slots and their devices");
    grid->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        grid->setItem(static_cast<int>(i), 0, new QTableWidgetItem(QString::fromStdString(slots_[i].first)));
        grid->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(slots_[i].second)));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(buttons);
    dialog.resize(700, 360);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::pair<std::string, std::string>> edited;
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Missing cells read as empty, and text is trimmed. A row with either side empty is
        // dropped, which is how a slot is removed.
        const auto text = [&](int c) { return grid->item(r, c) ? grid->item(r, c)->text().trimmed().toStdString() : std::string(); };
        if (!text(0).empty() && !text(1).empty()) edited.emplace_back(text(0), text(1));
    }
    if (!applySlots(std::move(edited))) p_.dialogs.information("The slots change when no instrument is being worked on.");
}

void StationWindow::showPorts() {
    // The room is the column width less both focus margins, the check box's width and 8 pixels. A
    // port's full device, kept in its tooltip, is elided at its left, so the end stays visible.
    const int room = table->columnWidth(kColPort) - 2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) -
                     table->style()->pixelMetric(QStyle::PM_IndicatorWidth) - 8;
    for (int i = 0; i < rows(); ++i) {
        QTableWidgetItem* item = table->item(i, kColPort);
        // A slot by its name, its device in the tooltip; a port by its device, given way at its start.
        const Row& r = rows_[i];
        item->setText(r.slot.empty() ? table->fontMetrics().elidedText(item->toolTip(), Qt::ElideLeft, room)
                                     : QString::fromStdString(r.slot));
    }
}

void StationWindow::addRow(const std::string& device, const QString& adapter, bool ticked, const std::string& slot) {
    const int i = table->rowCount();
    table->insertRow(i);
    auto* port = new QTableWidgetItem(QString::fromStdString(device));
    // The port item is checkable but neither editable nor selectable. Its tooltip keeps the whole
    // device for showPorts to elide.
    port->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    port->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    port->setToolTip(QString::fromStdString(device));
    table->setItem(i, kColPort, port);
    // Every other column gets a read-only item, except progress and cancel, which hold widgets.
    // paintRow writes into these items and expects them to exist.
    for (int c = kColAdapter; c < kColumns; ++c) {
        if (c == kColProgress || c == kColCancel) continue;
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        table->setItem(i, c, item);
    }
    Row row;
    row.device = device;
    row.slot = slot;
    row.adapter = adapter;
    // Deferred to the event loop, so it runs after this row, and any others being added, are in
    // place.
    QTimer::singleShot(0, this, [this] { showPorts(); });
    row.bar = new QProgressBar(table);
    // A 0..1 range at 0 shows an empty bar until a transfer reports its total.
    row.bar->setRange(0, 1);
    row.bar->setValue(0);
    table->setCellWidget(i, kColProgress, row.bar);
    row.cancel = new QPushButton("Cancel", table);
    row.cancel->setObjectName("cancel" + QString::number(i));
    // Said with its row: a screen reader hears which download it ends.
    const QString said = QString::fromStdString(slot.empty() ? device : slot);
    row.cancel->setAccessibleName("Cancel " + said);
    row.bar->setAccessibleName("Progress " + said);
    // paintRow enables it only while a download runs, not during an identification.
    row.cancel->setEnabled(false);
    table->setCellWidget(i, kColCancel, row.cancel);
    connect(row.cancel, &QPushButton::clicked, this, [this, i] { cancelRow(i); });
    rows_.push_back(std::move(row));
    paintRow(i);
}

bool StationWindow::ticked(int i) const {
    return table->item(i, kColPort)->checkState() == Qt::Checked;
}

bool StationWindow::quiet() const {
    // True when no row has a process, whether a download or an identification.
    return std::none_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.run != nullptr; });
}

bool StationWindow::anyDownloading() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Row& r) { return r.run != nullptr && r.downloading; });
}

bool StationWindow::chooseFile(const std::string& path) {
    // Made absolute so the runs started later all receive the same full path.
    const std::string absolute = std::filesystem::absolute(path).string();
    // The instrument is not known here: the hardware question waits for the first that needs it.
    NotedDialogs dialogs(p_.dialogs);
    const auto checked = AcceptDownloadFile({dialogs, texts_, p_.trust}, absolute);
    if (!checked) {
        // A refused file is let go of, also in place of an earlier one: no run starts on it.
        file_.clear();
        startButton->setEnabled(false);
        fileLabel->setText(QString::fromStdString("Refused: " + ValidUtf8(CrLfToLf(dialogs.detail))));
        return false;
    }
    file_ = absolute;
    fileRevision_ = checked->revision;
    // A new file starts a new batch. The hardware question will be asked again, attempted serials
    // and end counts start over, and the batch clock restarts at the next start.
    hardwareAnswer_.reset();
    attempted_.clear();
    ends_.clear();  // a new file is a new batch
    batchTime_.invalidate();
    batchEndedMs_ = -1;
    // Each run receives this digest with --sha256.
    const std::string sha = Sha256Hex(*checked->bytes);
    fileSha256_ = sha;
    fileLabel->setText(QString("Revision %1   %2   %3   SHA-256 %4")
                           .arg(QString::fromStdString(Latin1ToUtf8(StripFillers(checked->revision.str()))),
                                QString::fromStdString(std::filesystem::path(absolute).filename().string()),
                                QString::fromStdString(ValidUtf8(checked->signature.words())),
                                QString::fromStdString(sha)));
    fileLabel->setToolTip(QString::fromStdString(absolute));
    startButton->setEnabled(true);
    return true;
}

QStringList StationWindow::lineArguments(const Row& row) const {
    // These are the line arguments shared by identify and download runs. --json asks for the
    // output lines that the rows parse with ApplyRunEvent.
    QStringList a = {"--port",       QString::fromStdString(row.device),
                     "--settings",   QString::fromStdString(p_.options.settings),
                     "--terminator", QString::fromStdString(p_.options.terminator),
                     "--json"};
    if (p_.options.xon) a << "--xon";
    return a;
}

void StationWindow::start() {
    if (file_.empty()) return;
    // Instruments already known to be of another hardware generation: asked once, first.
    for (int i = 0; i < rows(); ++i) {
        const std::string& rev = rows_[i].view.revision;
        // Only a revision already read, by an earlier identification or run, can trigger this. The
        // answer is then kept for the batch, so every run either carries --hardware-changed or
        // does not.
        if (ticked(i) && !rev.empty() && NeedsHardwareChange(Rev7(rev), fileRevision_)) {
            hardwareConfirmed();
            break;
        }
    }
    for (int i = 0; i < rows(); ++i) {
        if (!ticked(i)) continue;
        Row& r = rows_[i];
        // A row already downloading is left alone. A row that is identifying is marked to download
        // when its identification ends, in probeEnded.
        if (r.run && r.downloading) continue;
        if (r.run) {
            r.startWhenIdle = true;  // its identification ends first
            continue;
        }
        if (slotMissing(i)) continue;
        if (p_.workOrder) {  // who it is decides: identified first, without its download mode
            r.startWhenIdle = true;
            startProbe(i);
            continue;
        }
        startDownload(i);
    }
}

// Only slot rows are checked; the error_code keeps exists from throwing. A missing slot device
// marks the row skipped but adds nothing to ends_ or the batch report.
bool StationWindow::slotMissing(int i) {
    Row& r = rows_[i];
    std::error_code ec;
    if (r.slot.empty() || std::filesystem::exists(r.device, ec)) return false;
    r.view = RowView{};
    std::tie(r.view.state, r.view.result) = std::make_pair(RowState::Skipped, "skipped: the slot's device " + r.device + " is not there");
    markDirty(i);
    return true;
}

void StationWindow::startDownload(int i) {
    Row& r = rows_[i];
    // With --answers-on-stdin, the run's questions come back to answerAsk and are answered through
    // the run.
    QStringList args = {"download", "--file", QString::fromStdString(file_),
                        "--sha256", QString::fromStdString(fileSha256_), "--start",
                        "--front-end", "station", "--answers-on-stdin"};
    args << lineArguments(r);
    if (alsoNewer->isChecked()) args << "--also-newer";
    // Only a yes already given adds the flag. With no answer yet, the run asks, and answerAsk
    // takes the question.
    if (hardwareAnswer_.value_or(false)) args << "--hardware-changed";
    if (!p_.options.history.empty()) args << "--history" << QString::fromStdString(p_.options.history);
    if (!p_.options.operatorName.empty()) args << "--operator" << QString::fromStdString(p_.options.operatorName);
    // The runs hold the file to the station's trust.
    if (!p_.options.trustedKeys.empty()) args << "--trusted-keys" << QString::fromStdString(p_.options.trustedKeys);
    if (p_.trust.policy == SignaturePolicy::Require) args << "--require-signature";
    // The batch is timed from its first start, however many instruments follow in a row.
    if (!batchTime_.isValid()) batchTime_.start();
    // A new start reopens a batch that had ended, so the total time runs on from its first start.
    batchEndedMs_ = -1;
    // Each attempt starts from a fresh view; nothing from an earlier probe or attempt carries
    // over.
    r.view = RowView{};
    r.view.state = RowState::Identifying;
    r.began.start();
    r.downloading = true;
    r.startWhenIdle = false;
    r.run = std::make_unique<PortRun>(p_.downloadTool, args, p_.runEnvironment, p_.cancelGrace);
    r.run->onLine = [this, i](const QByteArray& line) {
        // A line that changes nothing is ignored. One that carries a question is answered right
        // after the row is marked.
        if (!ApplyRunEvent(rows_[i].view, line)) return;
        markDirty(i);
        if (!rows_[i].view.asking.empty()) answerAsk(i);
    };
    r.run->onEnd = [this, i](int status, bool crashed, const std::string& lastError) {
        // Ended from the process's own signal: the row is let go of after the call returns.
        QTimer::singleShot(0, this, [this, i, status, crashed, lastError] {
            runEnded(i, status, crashed, lastError);
        });
    };
    r.run->start();
    markDirty(i);
}

void StationWindow::runEnded(int i, int status, bool crashed, const std::string& lastError) {
    Row& r = rows_[i];
    // A row without a run has nothing to end.
    if (!r.run) return;
    // Read before the reset, since the run is gone afterwards.
    const bool forced = r.run->forced();
    r.run.reset();
    r.downloading = false;
    ApplyRunExit(r.view, status, crashed, lastError);
    ++ends_[r.view.state];  // each attempt counts, also the second on the same row
    if (courier_) countFleet();  // the run delivered its attempt, or left it waiting
    if (forced) {
        r.view.state = RowState::Cancelled;
        r.view.result = "cancelled: the download program did not stop and was ended; switch the "
                        "instrument off and on";
    }
    // Once a serial number has been read, automatic mode does not start that instrument again in
    // this batch.
    if (!r.view.serial.empty()) attempted_.insert(r.view.serial);
    if (r.view.state == RowState::Done) label(r.view);
    logAttempt(r);
    // Only with a work order: the time and place of a success make a later probe of the same
    // serial be skipped with them.
    if (r.view.state == RowState::Done && p_.workOrder)
        doneOn_[r.view.serial] = {QTime::currentTime().toString("HH:mm"), r.slot.empty() ? r.device : "slot " + r.slot};
    markDirty(i);
    // The batch clock stops when the last process ends, identifications included.
    if (quiet() && batchTime_.isValid()) batchEndedMs_ = batchTime_.elapsed();
    updateSummary();
    // While closing, the window goes once no download is left.
    if (closing_ && !anyDownloading()) close();
}

void StationWindow::logAttempt(const Row& r) {
    const RowView& v = r.view;
    const int status = v.exitStatus.value_or(-1);
    // Known exit statuses name the reason first. Without one, the outcome's words are used, and
    // with no outcome either, "ended unexpectedly". A missing exit status counts as -1.
    const std::string reason = status == kExitPort      ? "port"
                               : status == kExitSilent  ? "no answer"
                               : status == kExitRefused ? "file refused"
                               : v.outcome.empty()      ? "ended unexpectedly"
                                                        : OutcomeWords(v.outcome);
    batch_.push_back({QTime::currentTime().toString("HH:mm:ss"), r.device, v.serial, StateWord(v.state), v.result, reason,
                      r.began.isValid() && v.state != RowState::Skipped ? r.began.elapsed() / 1000.0 : 0.0, v.attempt});
    // try_emplace keeps only the first logged attempt for each serial, and that is what the
    // first-pass yield counts.
    if (!v.serial.empty() && v.state != RowState::Skipped) firstPass_.try_emplace(v.serial, v.state);
    if (p_.options.batchReport.empty()) return;
    // Written whole each time: a batch cut short by a crash keeps what it did.
    std::string csv = "time,port,serial,state,result,seconds,file,attempt,operator\r\n";
    char seconds[32];
    for (const BatchLine& b : batch_) {
        std::snprintf(seconds, sizeof seconds, "%.1f", b.seconds);
        // Every field passes through ValidUtf8 and CsvField. The file and operator columns take
        // the station's current values for every line.
        for (const std::string& field : {b.time.toStdString(), b.port, b.serial, b.state, b.result, std::string(seconds),
                                         file_, std::to_string(b.attempt), p_.options.operatorName})
            csv += CsvField(ValidUtf8(field)) + ",";
        // The trailing comma becomes the CR of the CRLF line end.
        csv.back() = '\r';
        csv += "\n";
    }
    QFile out(QString::fromStdString(p_.options.batchReport));
    // A write failure only shows in the file line's tooltip, and the batch goes on.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(csv.data(), static_cast<qint64>(csv.size())) < 0)
        fileLabel->setToolTip(QString::fromStdString("The batch report " + p_.options.batchReport + " cannot be written"));
}

void StationWindow::label(RowView& row) {
    // Returns at once when neither a PDF nor printing is asked for. A failure to label or print is
    // appended to the row's result instead of stopping anything.
    if (p_.options.labels.empty() && p_.options.printer.empty()) return;
    const UnitLabel unit{row.serial, row.confirmed, QDate::currentDate().toString(Qt::ISODate).toStdString(), row.attempt};
    const QSizeF mm(p_.options.labelWidthMm, p_.options.labelHeightMm);
    std::string why;
    // Named after the serial and the attempt: serial 123 on attempt 2 gives 123-2.pdf, and with no
    // serial, unit-2.pdf.
    const std::string pdf = p_.options.labels + "/" + (row.serial.empty() ? "unit" : row.serial) + "-" + std::to_string(row.attempt) + ".pdf";
    if (!p_.options.labels.empty() && !WriteUnitLabel(pdf, unit, mm, why)) row.result += "; no label: " + why;
    if (!p_.options.printer.empty() && !PrintUnitLabel(p_.options.printer, unit, mm, why)) row.result += "; not printed: " + why;
}

void StationWindow::answerAsk(int i) {
    Row& r = rows_[i];
    // The question is taken out of the view so the same one is not answered again on a later line.
    const std::string question = std::exchange(r.view.asking, {});
    if (question != "hardware") {
        // The start is the Start button's; the newer-or-equal rule the tick box's.
        r.run->answer(question == "start" || (question == "newer" && alsoNewer->isChecked()));
        return;
    }
    // The first instrument of another hardware generation asks the engineer, once for the
    // batch; it waits meanwhile, in its download mode, and so do any others that ask.
    waitingForHardware_.push_back(i);
    // A row that asks while the hardware question is already open only joins the queue. The call
    // that opened the question answers every queued row with the same answer.
    if (askingHardware_) return;
    // While closing, the answer is no without asking.
    const bool ok = closing_ ? false : hardwareConfirmed();
    for (int w : std::exchange(waitingForHardware_, {})) {
        // A queued row whose run has ended meanwhile is passed over.
        if (rows_[w].run) rows_[w].run->answer(ok);
    }
}

bool StationWindow::hardwareConfirmed() {
    // Asks at most once per file; chooseFile resets the kept answer. The question defaults to
    // cancel.
    if (hardwareAnswer_) return *hardwareAnswer_;
    askingHardware_ = true;
    p_.dialogs.beep();
    const bool ok = p_.dialogs.question(QuestionId::Hardware, texts_.MessageTable[kMsgHardwareChange], true);
    askingHardware_ = false;
    hardwareAnswer_ = ok;
    return ok;
}

void StationWindow::acknowledge(int i) {
    Row& r = rows_[i];
    // Only a failed or cancelled row with no run can be acknowledged. It goes back to Waiting, its
    // result kept behind "acknowledged: ", and the counters stay as they are.
    if (r.run || (r.view.state != RowState::Failed && r.view.state != RowState::Cancelled)) return;
    r.view.state = RowState::Waiting;
    r.view.result = "acknowledged: " + r.view.result;
    markDirty(i);
}

void StationWindow::cancelRow(int i) {
    Row& r = rows_[i];
    // Only asks the run to stop. The row changes when the end arrives, through runEnded or
    // probeEnded.
    if (r.run) r.run->cancel();
}

// Automatic mode: each idle ticked port is asked whether an instrument is there.
void StationWindow::poll() {
    if (!autoMode->isChecked() || file_.empty() || closing_) return;
    for (int i = 0; i < rows(); ++i) {
        // Rows with any process running are not probed. A slot whose device is missing is marked
        // skipped again on every poll.
        if (ticked(i) && !rows_[i].run && !slotMissing(i)) startProbe(i);
    }
}

void StationWindow::startProbe(int i) {
    Row& r = rows_[i];
    QStringList args = {"identify"};
    args << lineArguments(r);
    // Identification fills probe, not view, so the row keeps showing its last attempt meanwhile.
    r.probe = RowView{};
    // Setting downloading to false keeps the Cancel button off and keeps the row out of the
    // running count.
    r.downloading = false;
    r.run = std::make_unique<PortRun>(p_.downloadTool, args, p_.runEnvironment, p_.cancelGrace);
    r.run->onLine = [this, i](const QByteArray& line) { ApplyRunEvent(rows_[i].probe, line); };
    r.run->onEnd = [this, i](int status, bool, const std::string&) {
        QTimer::singleShot(0, this, [this, i, status] { probeEnded(i, status); });
    };
    r.run->start();
}

void StationWindow::probeEnded(int i, int status) {
    Row& r = rows_[i];
    if (!r.run) return;
    r.run.reset();
    const std::string serial = r.probe.serial;
    // Counts as found only on a clean exit that read a serial number.
    const bool found = status == 0 && !serial.empty();
    // While closing, no download starts, and the window closes once nothing is downloading.
    if (closing_) {
        if (!anyDownloading()) close();
        return;
    }
    // A new instrument, or the engineer pressed Start meanwhile: its download begins, unless the
    // work order says otherwise.
    if (!r.startWhenIdle && !(found && autoMode->isChecked() && !attempted_.contains(serial))) return;
    std::string skip;
    if (p_.workOrder && !found) {
        skip = "skipped: no instrument answered, so none was held against the work order";
    } else if (p_.workOrder && !p_.workOrder->has(serial)) {
        skip = "skipped: not on this work order";
    } else if (p_.workOrder && doneOn_.contains(serial)) {
        skip = "skipped: already done at " + doneOn_.at(serial).first.toStdString() + " on " + doneOn_.at(serial).second;
    }
    if (skip.empty()) return startDownload(i);
    r.startWhenIdle = false;
    // The skipped row shows what the probe read, such as the serial and revision, along with the
    // reason.
    r.view = r.probe;
    std::tie(r.view.state, r.view.result) = std::make_pair(RowState::Skipped, skip);
    // Unlike a missing slot, a skip here counts in the totals, the report and the attempted
    // serials.
    ++ends_[RowState::Skipped];
    if (!serial.empty()) attempted_.insert(serial);
    logAttempt(r);
    markDirty(i);
}

void StationWindow::markDirty(int i) {
    rows_[i].dirty = true;
    if (!paintTimer_.isActive()) paintTimer_.start(kPaintEvery);
}

void StationWindow::paintRows() {
    for (int i = 0; i < rows(); ++i) {
        if (std::exchange(rows_[i].dirty, false)) paintRow(i);
    }
    updateSummary();
}

void StationWindow::paintRow(int i) {
    const Row& r = rows_[i];
    const RowView& v = r.view;
    // Each text cell also gets the same text as its tooltip, so a cut-off value can be read in
    // full.
    auto set = [&](int c, const std::string& text) {
        table->item(i, c)->setText(QString::fromStdString(text));
        table->item(i, c)->setToolTip(QString::fromStdString(text));
    };
    table->item(i, kColAdapter)->setText(r.adapter.isEmpty() ? "-" : r.adapter);
    table->item(i, kColAdapter)->setToolTip(r.adapter);
    // The model (the identity's second field); the whole identity as tooltip.
    const std::size_t model = v.identity.find(',');
    set(kColInstrument, model == std::string::npos
                            ? v.identity
                            : v.identity.substr(model + 1, v.identity.find(',', model + 1) - model - 1));
    table->item(i, kColInstrument)->setToolTip(QString::fromStdString(v.identity));
    set(kColSerial, v.serial);
    set(kColRevision, v.revision);
    set(kColState, StateWord(v.state));
    set(kColRemaining, v.remaining);
    set(kColResult, v.result);
    // What stands behind a failure, with its fix, when the mouse rests on it.
    if (!v.detail.empty())
        table->item(i, kColResult)->setToolTip(QString::fromStdString(v.result + "\n" + v.detail));
    // Done shows a full bar even without totals, and a transfer with a known total shows bytes out
    // of total. Anything else shows an empty bar.
    if (v.state == RowState::Done) {
        r.bar->setRange(0, 1);
        r.bar->setValue(1);
    } else if (v.total > 0) {
        r.bar->setRange(0, static_cast<int>(v.total));
        r.bar->setValue(static_cast<int>(v.bytes));
    } else {
        r.bar->setRange(0, 1);
        r.bar->setValue(0);
    }
    const QColor colour = stateColour(v.state);
    for (int c = 0; c < kColumns; ++c) {
        // Widget columns have no item and are skipped. The default brush clears any earlier
        // colour.
        if (QTableWidgetItem* item = table->item(i, c)) item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
    r.cancel->setEnabled(r.run != nullptr && r.downloading);
    // The tick goes to the tile too, so an idle unticked slot can show OFF. The bound check covers
    // a board with fewer tiles than rows.
    if (i < board->tiles()) board->tile(i)->showState(v, ticked(i));
}

void StationWindow::updateSummary() {
    int running = 0;
    for (const Row& r : rows_) running += r.run != nullptr && r.downloading;
    // ends_ counts attempts per end state, and a state never reached counts 0.
    const auto count = [this](RowState s) { return ends_.contains(s) ? ends_.at(s) : 0; };
    const int cancelled = count(RowState::Cancelled);
    QString text = QString("Done %1, failed %2, skipped %3")
                       .arg(count(RowState::Done))
                       .arg(count(RowState::Failed))
                       .arg(count(RowState::Skipped));
    if (cancelled > 0) text += QString(", cancelled %1").arg(cancelled);
    if (running > 0) text += QString(", running %1").arg(running);
    if (!attempted_.empty()) text += QString(" (%1 instrument%2)").arg(attempted_.size()).arg(attempted_.size() == 1 ? "" : "s");
    if (batchTime_.isValid())
        text += ". Total time " + mmss(batchEndedMs_ >= 0 ? batchEndedMs_ : batchTime_.elapsed());
    // Failed by reason, and the first-pass yield: the units whose first attempt passed.
    std::map<std::string, int> reasons;
    for (const BatchLine& b : batch_) {
        // Failures by reason come from the batch lines, matched by their state word, in
        // alphabetical order. They are spliced in after "failed N", for example "failed 3 (1 no
        // answer, 2 port)".
        if (b.state == StateWord(RowState::Failed)) ++reasons[b.reason];
    }
    QString why;
    for (const auto& [reason, n] : reasons) why += QString(why.isEmpty() ? " (" : ", ") + QString::number(n) + " " + QString::fromStdString(reason);
    if (!why.isEmpty()) text.replace(QString("failed %1").arg(count(RowState::Failed)), QString("failed %1").arg(count(RowState::Failed)) + why + ")");
    if (!firstPass_.empty()) {
        const auto passed = std::count_if(firstPass_.begin(), firstPass_.end(), [](const auto& f) { return f.second == RowState::Done; });
        // Integer percent, rounded down: 2 of 3 units passing on the first attempt gives 66 %.
        text += QString(". First-pass yield %1 % (%2 of %3 unit%4)").arg(100 * passed / static_cast<long>(firstPass_.size())).arg(passed)
                    .arg(firstPass_.size()).arg(firstPass_.size() == 1 ? "" : "s");
    }
    if (p_.workOrder) {
        int done = 0;
        for (const std::string& s : p_.workOrder->serials) done += doneOn_.contains(s);
        text += QString(". Work order: %1 of %2 done").arg(done).arg(p_.workOrder->serials.size());
    }
    if (!p_.options.operatorName.empty()) text += ". Operator " + QString::fromStdString(p_.options.operatorName);
    // Without a fleet, fleetWords_ is empty and the line just ends with the full stop.
    summary->setText(text + "." + fleetWords_);
}

std::string StationWindow::recordPath() const {
    return p_.options.history.empty() ? DefaultHistoryPath() : p_.options.history;
}

void StationWindow::countFleet() {
    // Reads the totals from the local record each time. It runs after each run's end and after
    // each delivery.
    const FleetCounts c = FleetTotals(recordPath());
    fleetWords_ = QString(" Record: %1 delivered, %2 waiting").arg(c.delivered).arg(c.waiting);
    if (c.conflicts > 0) fleetWords_ += QString(", %1 in conflict").arg(c.conflicts);
    fleetWords_ += fleetAway_ ? " (the fleet's server not reached: tried again later)." : ".";
    updateSummary();
}

void StationWindow::closeEvent(QCloseEvent* event) {
    // A second close while closing is refused until no download is left. runEnded and probeEnded
    // call close again at that point.
    if (closing_) {
        if (anyDownloading()) {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    if (anyDownloading()) {
        if (!p_.dialogs.question(QuestionId::Quit, texts_.QuestionTable[kQstQuit], false)) {
            event->ignore();
            return;
        }
        // Each run is ended as cancelled and puts its port back; the window goes after the last.
        closing_ = true;
        pollTimer_.stop();
        for (Row& r : rows_) {
            if (r.run) r.run->cancel();
        }
        event->ignore();
        return;
    }
    // With nothing downloading, any identifications still running are ended when the destructor
    // resets every run.
    pollTimer_.stop();
    event->accept();
}

}  // namespace zx917::station
