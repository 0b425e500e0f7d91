// Identification of the instrument and its current revision; the estimate before a download.
#include "firmware/operations.h"
#include "firmware/progress.h"
#include "firmware/revision.h"
#include "link/port_diagnosis.h"

namespace zx917 {

bool FirmwareOperations::ReadCurrentRevision(bool enterDownloadMode) {
    AppState& app = p_.app;
    p_.view.setSettingsControlsEnabled(false);
    // The settings to put back later are the engineer's, also when the instrument is identified
    // without the download mode (the switch to the download speed saves them again).
    app.PortSettings = p_.port.settings();
    app.PortHandshaking = p_.port.handshaking();
    p_.engine.announce(Rev7(kPlaceholderRevision));
    app.StepResult = false;
    p_.engine.RunStage(kStageIdentify, 0);
    if (app.StepResult && !enterDownloadMode) {
        p_.view.setCurrentRevisionLabel(app.CurrentRevision.str());
        p_.view.setSettingsControlsEnabled(true);
        return true;
    }
    if (!app.StepResult) {
        app.CurrentRevision = kUnknownRevision;
        p_.view.setCurrentRevisionLabel(app.CurrentRevision.str());
        app.StepResult = false;
        p_.engine.RunStage(kStageIdnOnly, 0);
        if (app.StepResult) {
            // Identified without the download mode: the port keeps the user's settings.
            p_.view.setCurrentRevisionLabel(app.CurrentRevision.str());
            p_.view.setSettingsControlsEnabled(true);
            return true;
        }
    }
    app.StepResult = false;
    p_.engine.RunStage(kStageEnterDownload, 0);
    inDownloadMode = inDownloadMode || app.StepResult;
    if (!app.StepResult) {
        if (identificationFailed) identificationFailed();
        // The port was there and opened: say that it is the instrument that did not answer.
        const std::string why =
            p_.engine.lineLog().portLost
                ? "The port " + p_.port.device() + " failed: " + p_.port.errorText()
                : SilentInstrumentText(p_.port.device());
        p_.dialogs.critical(p_.texts.MessageTable[kMsgPortMissing], why);
        p_.view.setSettingsControlsEnabled(true);
        p_.port.setSettings(app.PortSettings);
        p_.port.setHandshaking(app.PortHandshaking);
        return false;
    }
    p_.view.setCurrentRevisionLabel(app.CurrentRevision.str());
    p_.view.setSettingsControlsEnabled(true);
    return true;
}

bool FirmwareOperations::PrepareDownload(const ChosenFile& chosen) {
    const auto checked = AcceptDownloadFile({p_.dialogs, p_.texts, p_.trust}, chosen.path);
    if (checked && (!chosen.bytes || *checked->bytes != *chosen.bytes)) {
        // Copied or synced over since it was chosen: not the file the engineer accepted.
        p_.dialogs.beep();
        p_.dialogs.critical(p_.texts.MessageTable[kMsgCouldNotRead]);
    }
    if (!checked || !chosen.bytes || *checked->bytes != *chosen.bytes) {
        p_.view.GoToPage(2);
        return false;
    }
    EstimatedTime = EstimateSeconds(checked->length);
    p_.view.setRemainingTime(2, RemTimeFormat(0));
    return true;
}

std::string FirmwareOperations::RemTimeFormat(int32_t bytes) const {
    return FormatRemainingTime(EstimatedTime, bytes);
}

}  // namespace zx917
