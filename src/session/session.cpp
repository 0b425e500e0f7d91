/*
 * Holds the download attempt for the wizard and the command line: the chosen file is copied into
 * the shared state, and the firmware operations do the work. The service record is begun on
 * identify, updated as the attempt goes on and ended through end() by the operations' two
 * callbacks, cancel() or a new identify(). The interrupted_ flag, set before the engine stops,
 * turns any end reported afterwards into a cancellation. transferring_ and the sleep hold cover
 * only the span of StartDownload.
 */
#include "session/session.h"

#include <filesystem>

#include "firmware/revision.h"

namespace zx917 {

void MirrorChoice(AppState& app, const ChosenFile& file) {
    app.FilePath = file.path;
    app.SelectedFileName = file.name;
    app.HexFolder = file.folder;
    app.SelectedRevision = file.revision;
    app.NewRevision = StripFillers(file.revision.str());
    // A choice without bytes shows length 0.
    app.DownloadFileLength = file.bytes ? static_cast<int32_t>(file.bytes->size()) : 0;
}

void MirrorForgotten(AppState& app, const std::string& hexFolder) {
    app.FilePath.clear();
    app.SelectedFileName.clear();
    app.HexFolder = hexFolder;
    // Seven blanks stand for no revision in both fields.
    app.SelectedRevision = app.NewRevision = "       ";
    app.DownloadFileLength = 0;
}

Session::Session(const SessionParts& p)
    : world_(p.world),
      dialogs_(p.dialogs),
      recorder_(p.recorder),
      inhibitor_(p.inhibitor),
      ops_(FirmwareParts{.app = p.world.app,
                         .texts = p.world.texts,
                         .dialogs = p.dialogs,
                         .engine = p.world.engine,
                         .port = p.world.platform.port,
                         .timer1 = p.world.platform.timer1,
                         .view = p.view,
                         .trust = p.world.trust}) {
    // Once interrupt() has run, a failed identification is recorded as cancelled rather than
    // failed.
    ops_.identificationFailed = [this] { end(interrupted_ ? kOutcomeCancelled : kOutcomeFailed); };
    // Clears the transfer flag and releases the sleep hold before the record ends, so that both
    // are done before the run's message is shown.
    ops_.transferEnded = [this](bool confirmed) {
        transferring_ = false;
        if (inhibitor_) inhibitor_->release();
        end(interrupted_ ? kOutcomeCancelled : OutcomeOf(confirmed, world_.engine.lineLog()));
    };
}

bool Session::identify(bool enterDownloadMode) {
    // An attempt left open (the wizard back on page 0 after a refusal) ends before the next.
    cancel();
    if (recorder_) recorder_->begin();
    const bool identified = ops_.ReadCurrentRevision(enterDownloadMode);
    // The record is updated only when the instrument answered; a failure is recorded through
    // identificationFailed.
    if (identified && recorder_) recorder_->update();
    return identified;
}

void Session::choose(const ChosenFile& file) {
    MirrorChoice(world_.app, file);
    if (recorder_ && file.bytes) {
        // The record names the file as it is on disk, not as the chooser shows it (upper case).
        recorder_->setFile(std::filesystem::path(file.path).filename().string(), file.path,
                           StripFillers(file.revision.str()), *file.bytes, file.signature.stateWord(),
                           file.signature.keyId);
        recorder_->update();
    }
}

void Session::forget(const std::string& hexFolder) {
    MirrorForgotten(world_.app, hexFolder);
}

bool Session::confirmNewerOrEqual(const ChosenFile& file) {
    // Asks only when the instrument's revision is newer than or equal to the file's; an older one
    // goes on without a question.
    return !CurrentIsNewerOrEqual(world_.app.CurrentRevision, file.revision) ||
           dialogs_.question(QuestionId::Newer, world_.texts.MessageTable[kMsgCurrentIsNewer], true);
}

bool Session::prepare(const ChosenFile& file) {
    return ops_.PrepareDownload(file);
}

bool Session::execute(const ChosenFile& file) {
    if (recorder_) recorder_->update();  // what a transfer cut short leaves behind
    transferring_ = true;
    if (inhibitor_) {
        inhibitor_->hold("writing firmware " + StripFillers(file.revision.str()) +
                         " into the ZX917 on " + world_.platform.port.device());
    }
    const bool confirmed = ops_.StartDownload(file);
    transferring_ = false;
    // Reached whatever StartDownload returned, so the hold never outlives this call.
    if (inhibitor_) inhibitor_->release();  // also when nothing was sent
    return confirmed;
}

void Session::cancel() {
    end(kOutcomeCancelled);
}

void Session::interrupt(const std::string& why) {
    // Set before stop so that the callbacks fired from here on end the attempt as cancelled.
    interrupted_ = true;
    world_.engine.stop(why);
}

std::string ChosenFileWords(const ChosenFile& file) {
    return "The file " + std::filesystem::path(file.path).filename().string() + ", revision " +
           StripFillers(file.revision.str()) + ".";
}

std::string Session::instrumentState() const {
    return ops_.InstrumentState();
}

void Session::end(const std::string& outcome) {
    // With no recorder, or none in progress, nothing is recorded.
    if (recorder_ && recorder_->inProgress()) recorder_->end(outcome);
}

}  // namespace zx917
