#include "firmware/chosen_file.h"

namespace zx917 {

bool ChosenFile::unchangedOnDisk() const {
    if (!bytes) return false;
    const auto now = ReadWholeFile(path);
    return now != nullptr && *now == *bytes;
}

void MirrorChoice(AppState& app, const ChosenFile& file) {
    app.FilePath = file.path;
    app.SelectedFileName = file.name;
    app.HexFolder = file.folder;
    app.SelectedRevision = file.revision;
}

void MirrorForgotten(AppState& app, const std::string& hexFolder) {
    app.SelectedFileName.clear();
    app.HexFolder = hexFolder;
    app.SelectedRevision = "       ";
}

}  // namespace zx917
