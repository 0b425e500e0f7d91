// The station's window: the download file at the top (checked as the chooser checks it, its
// revision, name and SHA-256 shown), a row per port with its own run, progress and verdict,
// Start, the automatic mode, and a summary line. The station holds no engine of its own: each
// row's download runs in a zx917-download process.
#pragma once

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <QWidget>

#include "firmware/signature_check.h"
#include "fleet/fleet_courier.h"
#include "station/work_order.h"
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/texts.h"
#include "firmware/revision.h"
#include "link/qt/port_list.h"
#include "station/port_run.h"
#include "station/run_events.h"
#include "station/slot_board.h"
#include "station/station_options.h"

namespace zx917::station {

struct StationParts {
    StationOptions options;
    QString downloadTool;                // the zx917-download each run starts
    QProcessEnvironment runEnvironment;  // the runs' environment
    Dialogs& dialogs;                    // the station's own boxes
    // The serial ports the system lists, ordered; a test lists none.
    std::function<std::vector<SystemPort>()> systemPorts = SystemPorts;
    PortSources comSources = {};  // what "Com1" and "Com2" on the command line stand for
    SignatureTrust trust = {};    // whose firmware is taken, as the start-up found it
    std::string fleetUrl = {};    // the organisation's record; none when empty
    std::optional<WorkOrder> workOrder = {};  // the serial numbers to be done; any when none
    std::string settingsFile = {};  // where the slots are kept between starts; nowhere when empty
    std::chrono::milliseconds poll = std::chrono::seconds(3);  // automatic mode: how often an idle port is asked for an instrument
    // How long a cancelled run may take to put its port back before it is ended by force.
    std::chrono::milliseconds cancelGrace = std::chrono::seconds(30);
};

// The table's columns.
enum Column {
    kColPort,
    kColAdapter,
    kColInstrument,
    kColSerial,
    kColRevision,
    kColState,
    kColProgress,
    kColRemaining,
    kColResult,
    kColCancel,
    kColumns
};

class StationWindow : public QWidget {
public:
    explicit StationWindow(StationParts parts);
    ~StationWindow() override;

    // The file's check, as the chooser does it; false (and the reason said) when refused.
    bool chooseFile(const std::string& path);
    // The slots as "Slots..." edits them: kept, and the rows built again. False while a run is
    // in progress (nothing changes then).
    bool applySlots(std::vector<std::pair<std::string, std::string>> slotsNow);
    // Starts every ticked port that is idle.
    void start();
    void cancelRow(int row);
    // The operator has seen the row's failure: its red goes, the row waits again.
    void acknowledge(int row);

    int rows() const { return static_cast<int>(rows_.size()); }
    const RowView& row(int i) const { return rows_[static_cast<std::size_t>(i)].view; }
    const std::string& device(int i) const { return rows_[static_cast<std::size_t>(i)].device; }
    bool ticked(int i) const;
    // Nothing runs, no download and no identification.
    bool quiet() const;
    QString summaryText() const { return summary->text(); }

    QPushButton* chooseButton;
    QLabel* fileLabel;
    SlotBoard* board;
    QTableWidget* table;
    QCheckBox* alsoNewer;
    QCheckBox* autoMode;
    QPushButton* startButton;
    QLabel* summary;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Row {
        std::string device;
        std::string slot;  // its name when it is a named slot
        QString adapter;
        RowView view;
        std::unique_ptr<PortRun> run;
        bool downloading = false;  // the run is a download, not an identification
        bool startWhenIdle = false;
        RowView probe;  // the automatic mode's identification
        bool dirty = false;
        QProgressBar* bar = nullptr;
        QPushButton* cancel = nullptr;
        QElapsedTimer began;  // the download's start
    };

    void addRow(const std::string& device, const QString& adapter, bool ticked, const std::string& slot = {});
    QStringList lineArguments(const Row& row) const;
    void startDownload(int i);
    void startProbe(int i);
    void runEnded(int i, int status, bool crashed, const std::string& lastError);
    // The ports' names as far as their column shows them, given way at their start.
    void showPorts();
    // Answers the question a run asks, by the station's settings.
    void answerAsk(int i);
    void probeEnded(int i, int status);
    // The hardware question, once for the batch; false when the engineer said Cancel.
    bool hardwareConfirmed();
    void poll();
    void markDirty(int i);
    void paintRows();
    void paintRow(int i);
    void updateSummary();
    void buildRows();
    void keepSlots();
    void editSlots();
    std::vector<std::pair<std::string, std::string>> slots_;  // name, device
    // A named slot whose device is not there says so in its row: true, and it is skipped.
    bool slotMissing(int i);
    // The label of a unit that passed, as the options ask: a PDF, a printer, or both.
    void label(RowView& row);
    // The summary's word on the fleet: what the local record has delivered and what waits.
    void countFleet();
    std::string recordPath() const;  // the service record the runs write
    bool anyDownloading() const;

    StationParts p_;
    TextTables texts_;
    std::string file_;
    std::string fileSha256_;  // of the bytes checked: each run refuses a file that changed since
    Rev7 fileRevision_;
    std::optional<bool> hardwareAnswer_;  // the engineer's answer for this batch
    bool askingHardware_ = false;
    std::vector<int> waitingForHardware_;  // runs that asked while the box was open
    std::set<std::string> attempted_;  // serial numbers this batch has run a download for
    std::vector<Row> rows_;
    QTimer paintTimer_;
    QTimer pollTimer_;
    // Delivery to the fleet: every few minutes, and what the local record has delivered.
    std::unique_ptr<FleetCourier> courier_;
    QTimer fleetTimer_;
    QString fleetWords_;
    // The work order's units done: the serial number, and when and on which port.
    std::map<std::string, std::pair<QString, std::string>> doneOn_;
    bool fleetAway_ = false;  // the last delivery did not reach the server
    QElapsedTimer batchTime_;
    qint64 batchEndedMs_ = -1;
    std::map<RowState, int> ends_;  // the batch's attempts by how they ended
    // The batch, a line per attempt, as the batch report writes it; and how each unit's first
    // attempt ended, for the first-pass yield.
    struct BatchLine {
        QString time;
        std::string port, serial, state, result;
        std::string reason;  // a failure's, in a word or two: "no answer", "aborted by instrument" ...
        double seconds = 0;
        int64_t attempt = 0;
    };
    std::vector<BatchLine> batch_;
    std::map<std::string, RowState> firstPass_;
    // One attempt into the batch (and its report).
    void logAttempt(const Row& r);
    bool closing_ = false;
};

}  // namespace zx917::station
