// A download attempt as the front ends record it: what the shared state, the line, the port
// and the file say about it, written to the service record when it starts and brought up to
// date when it ends. Recording never changes the download: a problem is said once an attempt,
// and each attempt tries again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/file_slot.h"
#include "history/service_record.h"
#include "link/engine.h"
#include "link/port_diagnosis.h"
#include "link/serial_port.h"

namespace zx917 {

struct RecorderParts {
    AppState& app;
    Engine& engine;
    std::string frontEnd;    // "wizard", "command line" or "station"
    std::string historyPath;  // DefaultHistoryPath() when empty
    std::string traceFile;   // the support trace, when one is written
    const SerialPort& port;  // asked which device it has open
    ServiceRecord::Warn warn;
    // The wizard waits no longer than this for another writer on its window's thread.
    int busyTimeoutMs = 15000;
    // The adapter behind a device (the port diagnosis's reading); the real machine's when empty.
    std::function<std::optional<Adapter>(const std::string& device)> adapterOf = {};
    // Notes that are no problem (a rollback journal on a network file system).
    ServiceRecord::Warn note = {};
    // The file system type of the record's folder; the real one when empty.
    std::function<uint32_t(const std::string&)> fileSystemType = {};
    // After an attempt's row is written at its end (the fleet's delivery starts there).
    std::function<void()> ended = {};
    // Who runs the attempts (a production line's operator); none when empty.
    std::string operatorName = {};
};

// The outcome of an attempt that ended: confirmed by the instrument, or why not.
std::string OutcomeOf(bool confirmed, const LineLog& line);

class DownloadRecorder {
public:
    explicit DownloadRecorder(RecorderParts parts);

    // The attempt starts: its row is written now, as "interrupted".
    void begin();
    // The file chosen for this attempt and the revision it announces: its size and SHA-256 are
    // those of the accepted bytes, the ones sent.
    // signature: "valid" or "unsigned", with the signing key's id.
    void setFile(const std::string& name, const std::string& path, const std::string& revision,
                 const FileBytes& bytes, const std::string& signature, const std::string& keyId);
    // What is known by now (the identification, the file) goes into the row.
    void update();
    // The attempt ended with this outcome.
    void end(const std::string& outcome);
    bool inProgress() const { return inProgress_; }
    // Why this attempt (the last one begun) could not be recorded; empty when it was.
    const std::string& problem() const { return record_.problem(); }
    // The file and the path of the record, for saying what was not recorded.
    const Attempt& attempt() const { return attempt_; }
    const std::string& recordPath() const { return record_.path(); }

private:
    void gather();

    RecorderParts p_;
    std::string user_, host_;  // read once, as the program starts
    ServiceRecord record_;
    Attempt attempt_;
    LineLog atBegin_;
    std::chrono::steady_clock::time_point began_;
    bool inProgress_ = false;
};

}  // namespace zx917
