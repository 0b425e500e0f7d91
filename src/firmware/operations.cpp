// The download run: stage 3, the four sections record by record, stage 8, the port put back.
#include <algorithm>

#include "firmware/operations.h"
#include "firmware/progress.h"
#include "firmware/record.h"
#include "firmware/revision.h"

namespace zx917 {

bool FirmwareOperations::StartDownload(const ChosenFile& chosen) {
    AppState& app = p_.app;
    // Removed, replaced or changed since its check: nothing of it is sent.
    if (!chosen.unchangedOnDisk()) {
        p_.dialogs.beep();
        p_.dialogs.critical(p_.texts.MessageTable[kMsgCouldNotRead],
                            chosen.path + " changed since it was checked: nothing of it was sent.");
        p_.view.GoToPage(2);
        return false;
    }
    // The signature once more, over the very bytes that go on the line.
    std::string why;
    const auto signature = CheckSignature(p_.trust, chosen.path, *chosen.bytes, why);
    if (!signature || *signature != chosen.signature) {
        p_.dialogs.beep();
        p_.dialogs.critical(p_.texts.MessageTable[kMsgNotDownloadFile],
                            chosen.path + ": " + (why.empty() ? "its signature changed since it was checked" : why) +
                                "; nothing of it was sent.");
        p_.view.GoToPage(2);
        return false;
    }
    progressMax_ = static_cast<int32_t>(chosen.bytes->size());
    // The REV commands announce the chosen file's revision, as its header writes it.
    p_.engine.announce(Rev7(StripFillers(chosen.revision.str())));
    p_.view.setProgressRange(0, progressMax_);
    p_.view.setByteLabel(ByteLabel(0));
    p_.view.setAnimationPlaying(true);
    TransferFirmware(chosen.bytes);
    p_.view.setAnimationPlaying(false);
    if (transferEnded) transferEnded(app.StepResult);
    if (!app.StepResult) {
        p_.dialogs.critical(p_.texts.MessageTable[kMsgDownloadFailed], FailureDetail());
        p_.view.GoToPage(0);
        return false;
    }
    p_.view.setRemainingTime(4, "00:00");
    p_.view.GoToPage(5);
    return true;
}

void FirmwareOperations::TransferFirmware(const std::shared_ptr<const FileBytes>& bytes) {
    AppState& app = p_.app;
    Engine& engine = p_.engine;
    app.RestartPosition = 1;
    app.RestartCount = 0;
    p_.view.setProgressRange(0, progressMax_);
    p_.view.setProgressValue(0);
    shownMax_ = 0;
    int32_t shown = 0;

    FileSlot file;
    if (!bytes) {
        engine.FailRun("no download file");
    } else {
        file.open(bytes);
        engine.RunStage(kStageOpen, 0);
        for (int index = 0; app.StepResult && index < static_cast<int>(SectionTable.size());
             ++index) {
            if (app.AmpsSectionFlag == "0" && index == kAmpsSection) index = kAmpsSection + 1;
            engine.RunStage(SectionTable[index].area.stage, kStepSelect);
            if (!app.StepResult || !sendSection(SectionTable[index], *bytes, file, shown)) break;
            app.RestartCount = 0;
        }
    }
    // The byte count stops with the transfer, whichever way it ended.
    p_.timer1.setEnabled(false);
    if (app.StepResult) {
        p_.view.setRemainingTime(4, "00:00");
        engine.RunStage(kStageClose, 0);
        if (app.StepResult) inDownloadMode = false;  // confirmed and restarted
    }
    restoreUserPort();
}

// Sends one section from its marker line; false when the transfer is to end. The records go
// on the line as views of the accepted bytes: what is sent is what the check read.
bool FirmwareOperations::sendSection(const Section& section, const FileBytes& bytes, FileSlot& file,
                                     int32_t& shown) {
    AppState& app = p_.app;
    Engine& engine = p_.engine;
    const auto onTurn = [this] {
        if (p_.app.ScriptStep == kStepLastRecord) programmingRefresh();
    };
    for (;;) {  // entered again after a restart
        app.RestartRequested = false;
        if (!FindSectionMarker(file, section.marker)) {
            engine.FailRun(std::string("no marker line for ") + section.tag);
            return false;
        }
        app.LastCommand.clear();
        bool restart = false;
        for (bool last = false; !last;) {
            app.ScriptStep = kStepRecord;
            const auto at = static_cast<std::size_t>(file.bytesRead());
            const auto record = ReadRecord(file);
            if (record.empty()) {
                engine.FailRun("a record is cut short or its length is out of range");
                return false;
            }
            if (IsLastRecordKind(RecordKindText(record))) {
                app.ProgressCount = shown;
                app.ScriptStep = kStepLastRecord;
                last = true;
            }
            engine.SendRecord(bytes, at, record.size(), onTurn);
            if (!app.StepResult) return false;
            if (app.RestartRequested) {
                restart = true;
                break;
            }
            shown = static_cast<int32_t>(std::min<int64_t>(file.bytesRead(), progressMax_));
            recordRefresh(shown);
        }
        if (!restart) {
            app.ScriptStep = kStepEndArea;
            engine.RunCurrentStep();
            if (!app.StepResult) return false;
            if (!app.RestartRequested) return true;
        }
        // The area is sent again from its marker line.
        file.seek(app.RestartPosition);
    }
}

void FirmwareOperations::recordRefresh(int32_t position) {
    const int32_t n = shownMax_ = std::max(position, shownMax_);
    p_.view.setRemainingTime(4, RemTimeFormat(n));
    p_.view.setByteLabel(ByteLabel(n));
    p_.view.setProgressValue(n);
}

void FirmwareOperations::programmingRefresh() {
    const int32_t p = p_.app.ProgressCount;
    if (p < progressMax_) {
        recordRefresh(p);
    } else {
        p_.view.setRemainingTime(4, RemTimeFormat(p));
    }
}

void FirmwareOperations::restoreUserPort() {
    p_.port.setSettings(p_.app.PortSettings);
    p_.port.setHandshaking(p_.app.PortHandshaking);
    p_.port.clearInBuffer();
    p_.port.clearOutBuffer();
}

}  // namespace zx917
