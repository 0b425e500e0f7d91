/*
 * Chooses the HEX download folder. The folder beside the program is used when the program folder
 * is not marked installed and a HEX entry already exists there or can be created. Otherwise the
 * user's data folder is used, and the folder beside the program is the last resort.
 */
#include "app/startup.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/identity.h"

namespace zx917 {

namespace fs = std::filesystem;

std::string CreateHexFolder(const std::string& programFolder, const std::string& userDataFolder) {
    const std::string beside = JoinPath(programFolder, kHexFolderName);
    std::error_code ec;
    // The installed program's folder is the system's, whoever runs it (sudo zx917a too).
    const bool installed = fs::exists(JoinPath(programFolder, kInstalledMarker), ec);
    if (!installed) {
        // symlink_status also counts a dangling link or a plain file named HEX as present, and
        // returns it unchanged.
        if (fs::symlink_status(beside, ec).type() != fs::file_type::not_found) return beside;
        // access tests the real user's write and search rights, and the error_code keeps a failure
        // from throwing.
        if (::access(programFolder.c_str(), W_OK | X_OK) == 0 && fs::create_directory(beside, ec))
            return beside;
    }
    if (!userDataFolder.empty()) {
        const std::string own = JoinPath(userDataFolder, kHexFolderName);
        // Errors here are ignored; is_directory alone decides whether this folder is used.
        fs::create_directories(own, ec);
        if (fs::is_directory(own, ec)) return own;
    }
    return beside;
}

}  // namespace zx917
