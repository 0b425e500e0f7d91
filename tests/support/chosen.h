// A file as the chooser's "&Open" hands it over after a successful check of these bytes.
#pragma once

#include <memory>
#include <string>

#include "common/download_files.h"
#include "firmware/chosen_file.h"

namespace zx917::test {

inline ChosenFile ChosenAs(const std::string& path, const std::string& name, const std::string& revision, const gen::Bytes& content) {
    return ChosenFrom({std::make_shared<const FileBytes>(content), Rev7(revision), static_cast<int32_t>(content.size()), {}},
                      path.substr(0, path.find_last_of('/')), name, path);
}

}  // namespace zx917::test
