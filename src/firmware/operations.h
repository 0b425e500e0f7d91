// The firmware operations of the main window: identification, the estimate before a download,
// and the download itself with its progress display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/file_slot.h"
#include "app/texts.h"
#include "firmware/chosen_file.h"
#include "firmware/download_file.h"
#include "firmware/download_view.h"
#include "link/engine.h"

namespace zx917 {

struct FirmwareParts {
    AppState& app;
    const TextTables& texts;
    Dialogs& dialogs;
    Engine& engine;
    SerialPort& port;
    Timer& timer1;
    DownloadView& view;
    const SignatureTrust& trust;
};

// Why a run ended, as the engine notes it ("time-out, given up: REVC"), in an engineer's words.
std::string ReasonWords(const std::string& reason);

class FirmwareOperations {
public:
    explicit FirmwareOperations(const FirmwareParts& parts) : p_(parts) {}

    // Identifies the instrument, brings it into download mode and reads its revision.
    // False (after entry 0 has been shown) when it did not answer as expected. Without
    // enterDownloadMode the identity answer's revision is enough: the instrument is left as
    // it was found.
    bool ReadCurrentRevision(bool enterDownloadMode = true);
    // True from the instrument's entry into its download mode until it confirmed a new
    // revision and restarted: switching it off and on brings it back.
    bool inDownloadMode = false;
    // Checks the chosen file again and shows the estimate; false (back on page 2) when the
    // file fails its check or no longer holds the bytes its check accepted.
    bool PrepareDownload(const ChosenFile& chosen);
    // Runs the whole download of the accepted bytes and shows page 5 on success, page 0 or 2
    // otherwise; nothing is sent when the file on disk is no longer the file checked. True when
    // the instrument confirmed the new revision.
    bool StartDownload(const ChosenFile& chosen);
    void TransferFirmware(const std::shared_ptr<const FileBytes>& bytes);

    // The end of a run that fails or finishes, before its message box: the attempt of the
    // service record ends with the run, not with the engineer's reading of the box.
    std::function<void()> identificationFailed;
    std::function<void(bool confirmed)> transferEnded;

    // What the instrument is left in, in the words an engineer acts on.
    std::string InstrumentState() const;
    // Why the last run failed and what the instrument is left in: the detail of "Download
    // failed.".
    std::string FailureDetail() const;

    std::string RemTimeFormat(int32_t bytes) const;
    int32_t EstimatedTime = 0;

private:
    bool sendSection(const Section& section, const FileBytes& bytes, FileSlot& file, int32_t& shown);
    void recordRefresh(int32_t n);
    void programmingRefresh();
    void restoreUserPort();

    FirmwareParts p_;
    int32_t progressMax_ = 0;
    // The largest count shown in this transfer: the display never steps back (the file position
    // does, after a restart or the programming climb).
    int32_t shownMax_ = 0;
};

}  // namespace zx917
