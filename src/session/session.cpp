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
    app.DownloadFileLength = file.bytes ? static_cast<int32_t>(file.bytes->size()) : 0;
}

void MirrorForgotten(AppState& app, const std::string& hexFolder) {
    app.FilePath.clear();
    app.SelectedFileName.clear();
    app.HexFolder = hexFolder;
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
                         .file = p.world.file,
                         .engine = p.world.engine,
                         .port = p.world.platform.port,
                         .timer1 = p.world.platform.timer1,
                         .view = p.view}) {
    ops_.identificationFailed = [this] { end(interrupted_ ? kOutcomeCancelled : kOutcomeFailed); };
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
    if (identified && recorder_) recorder_->update();
    return identified;
}

void Session::choose(const ChosenFile& file) {
    chosen_ = file;
    MirrorChoice(world_.app, file);
    if (recorder_ && file.bytes) {
        // The record names the file as it is on disk, not as the chooser shows it (upper case).
        recorder_->setFile(std::filesystem::path(file.path).filename().string(), file.path,
                           StripFillers(file.revision.str()), *file.bytes);
        recorder_->update();
    }
}

void Session::forget(const std::string& hexFolder) {
    chosen_.reset();
    MirrorForgotten(world_.app, hexFolder);
}

bool Session::confirmNewerOrEqual() {
    const AppState& app = world_.app;
    return !CurrentIsNewerOrEqual(app.CurrentRevision, app.SelectedRevision) ||
           dialogs_.question(QuestionId::Newer, world_.texts.MessageTable[kMsgCurrentIsNewer], true);
}

bool Session::prepare() {
    if (!chosen_) return false;
    return ops_.PrepareDownload(*chosen_);
}

bool Session::execute() {
    if (!chosen_) return false;
    if (recorder_) recorder_->update();  // what a transfer cut short leaves behind
    transferring_ = true;
    if (inhibitor_) {
        inhibitor_->hold("writing firmware " + StripFillers(chosen_->revision.str()) +
                         " into the ZX917 on " + world_.platform.port.device());
    }
    const bool confirmed = ops_.StartDownload(*chosen_);
    transferring_ = false;
    if (inhibitor_) inhibitor_->release();  // also when nothing was sent
    return confirmed;
}

void Session::cancel() {
    end(kOutcomeCancelled);
}

void Session::interrupt(const std::string& why) {
    interrupted_ = true;
    world_.engine.stop(why);
}

std::string Session::chosenFileWords() const {
    if (!chosen_) return {};
    return "The file " + std::filesystem::path(chosen_->path).filename().string() + ", revision " +
           StripFillers(chosen_->revision.str()) + ".";
}

std::string Session::instrumentState() const {
    return ops_.InstrumentState();
}

void Session::end(const std::string& outcome) {
    if (recorder_ && recorder_->inProgress()) recorder_->end(outcome);
}

}  // namespace zx917
