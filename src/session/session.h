// One download road for the wizard and the command line: identify the instrument, take the
// chosen file, prepare (the estimate), execute (the outcome), cancel. The chosen file is a value
// the front end holds and hands to every step. The road keeps the service record: one attempt
// from the start of an identification to its end.
#pragma once

#include <string>

#include "app/dialogs.h"
#include "firmware/chosen_file.h"
#include "firmware/download_view.h"
#include "firmware/operations.h"
#include "history/download_recorder.h"
#include "link/sleep_inhibitor.h"
#include "session/world.h"

namespace zx917 {

struct SessionParts {
    World& world;
    Dialogs& dialogs;
    DownloadView& view;
    DownloadRecorder* recorder = nullptr;  // the service record; none when null
    SleepInhibitor* inhibitor = nullptr;    // keeps the machine awake while it writes
};

// The shared state's fields the windows show for the choice (path, name, folder, revision,
// the revision announced and the length) mirror the chosen file; they are written here and
// nowhere else. Forgotten (none chosen): no path, name or revision, and the chooser starts in
// this folder next time.
void MirrorChoice(AppState& app, const ChosenFile& file);
void MirrorForgotten(AppState& app, const std::string& hexFolder);
// The chosen file as the question before the start names it: its name and revision.
std::string ChosenFileWords(const ChosenFile& file);

class Session {
public:
    explicit Session(const SessionParts& parts);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Identifies the instrument and reads its revision (page 1's Next, the command line after
    // opening the port). A new attempt starts here; an instrument that does not answer ends it
    // as failed, before the message is shown.
    bool identify(bool enterDownloadMode = true);

    // The file the chooser (or the command line) accepted: the shared state's fields mirror it,
    // and the attempt holds its name, size and SHA-256.
    void choose(const ChosenFile& file);
    // The chooser forgot the previous choice (its start folder was gone): the mirrors are empty
    // and the chooser starts in this folder next time.
    void forget(const std::string& hexFolder);

    // The warning before the confirmation page: true to go on (no warning, or OK).
    bool confirmNewerOrEqual(const ChosenFile& file);
    // The file checked again and the estimate shown; false back on page 2.
    bool prepare(const ChosenFile& file);
    // The download of the file; true when the instrument confirmed the new revision. The
    // attempt ends with the run, before its message is shown.
    bool execute(const ChosenFile& file);
    // The engineer stops (a question declined and the program left, the window closed, the
    // program interrupted): an attempt still open ends as cancelled.
    void cancel();
    // The program is being stopped (a signal): the run in progress ends, nothing more goes on
    // the line, and the attempt ends as cancelled with what was sent so far.
    void interrupt(const std::string& why);
    bool interrupted() const { return interrupted_; }
    // What the instrument is left in, in one line for the engineer.
    std::string instrumentState() const;
    // From Execute until the run has ended (before its message is shown).
    bool transferring() const { return transferring_; }

    FirmwareOperations& operations() { return ops_; }
    World& world() { return world_; }

private:
    void end(const std::string& outcome);

    World& world_;
    Dialogs& dialogs_;
    DownloadRecorder* recorder_;
    SleepInhibitor* inhibitor_;
    FirmwareOperations ops_;
    bool transferring_ = false;
    bool interrupted_ = false;
};

}  // namespace zx917
