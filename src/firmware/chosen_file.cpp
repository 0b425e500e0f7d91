/*
 * Builds a chosen-file record from a checked file, sharing its bytes, and compares those bytes
 * with a fresh read from disk.
 */
#include "firmware/chosen_file.h"

namespace zx917 {

bool ChosenFile::unchangedOnDisk() const {
    if (!bytes) return false;
    const auto now = ReadWholeFile(path);
    // The result is false when the file can no longer be read whole or any byte differs.
    return now != nullptr && *now == *bytes;
}

ChosenFile ChosenFrom(const CheckedFile& checked, std::string folder, std::string name, std::string path) {
    return ChosenFile{.folder = std::move(folder), .name = std::move(name), .path = std::move(path),
                      .revision = checked.revision, .bytes = checked.bytes, .signature = checked.signature};
}

}  // namespace zx917
