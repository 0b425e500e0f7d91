// A file as the chooser's "&Open" hands it over after a successful check.
#pragma once

#include <memory>
#include <string>

#include "common/download_files.h"
#include "firmware/chosen_file.h"

namespace zx917::test {

// What "&Open" hands over after a successful check of this file.
inline ChosenFile ChosenAs(const std::string& path, const std::string& name,
                           const std::string& revision, const gen::Bytes& content) {
    return ChosenFile{.folder = path.substr(0, path.find_last_of('/')),
                      .name = name,
                      .path = path,
                      .revision = Rev7(revision),
                      .bytes = std::make_shared<const FileBytes>(content)};
}

}  // namespace zx917::test
