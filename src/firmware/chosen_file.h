// The download file the engineer chose, as a value handed down the road from the chooser (or
// the command line) to the transfer: where it was chosen, its name and path, its revision and
// the bytes its check accepted, which are the bytes sent.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/file_slot.h"
#include "app/rev7.h"

namespace zx917 {

struct ChosenFile {
    std::string folder;  // the folder the chooser stood in
    std::string name;    // the name as the chooser's name box shows it
    std::string path;    // the real file
    Rev7 revision;
    std::shared_ptr<const FileBytes> bytes;  // what the check accepted

    // True when the file at path still holds exactly the accepted bytes.
    bool unchangedOnDisk() const;
};

// The shared state's fields that name the choice (path, name, folder, revision) mirror it;
// they are written here and nowhere else.
void MirrorChoice(AppState& app, const ChosenFile& file);
// The choice forgotten (the chooser's start folder was gone): no name, no revision, and the
// chooser starts in this folder next time.
void MirrorForgotten(AppState& app, const std::string& hexFolder);

}  // namespace zx917
