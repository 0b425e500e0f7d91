// The download file the engineer chose, as a value handed down the road from the chooser (or
// the command line) to the transfer: where it was chosen, its name and path, its revision and
// the bytes its check accepted, which are the bytes sent.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/file_slot.h"
#include "app/rev7.h"
#include "firmware/signature_check.h"

namespace zx917 {

// What the check that accepts a file returns: the bytes it read (the bytes that go on the line),
// the revision of the file's header and its length.
struct CheckedFile {
    std::shared_ptr<const FileBytes> bytes;
    Rev7 revision;
    int32_t length = 0;
    SignatureCheck signature;  // whose firmware it is, as its signature says
};

struct ChosenFile {
    std::string folder;  // the folder the chooser stood in
    std::string name;    // the name as the chooser's name box shows it
    std::string path;    // the real file
    Rev7 revision;
    std::shared_ptr<const FileBytes> bytes;  // what the check accepted
    SignatureCheck signature;

    // True when the file at path still holds exactly the accepted bytes.
    bool unchangedOnDisk() const;
};

// The one way a chosen file is made: from the value its check returned, with where it was chosen.
ChosenFile ChosenFrom(const CheckedFile& checked, std::string folder, std::string name, std::string path);

}  // namespace zx917
