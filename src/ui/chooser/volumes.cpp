/*
 * Builds the drive list entries for the chooser from two sources: a few named places, and the
 * mounted volumes. A place is added only when its folder exists, under its canonical path, and
 * only once, so the first name given to a folder wins. Volumes come from the storage list without
 * pseudo file systems and the system's own folders, are kept once per mount point, and are sorted
 * by it. VolumeOf maps an existing path to the mount point that holds it.
 */
#include "ui/chooser/volumes.h"

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "ui/common/qt_text.h"

namespace zx917::ui {

bool IsPseudoFileSystem(const std::string& type, const std::string& root) {
    static constexpr std::array<std::string_view, 24> kPseudo = {
        "proc",       "sysfs",      "devpts",    "devtmpfs",    "cgroup",          "cgroup2",
        "securityfs", "debugfs",    "tracefs",   "mqueue",      "pstore",          "bpf",
        "configfs",   "fusectl",    "hugetlbfs", "autofs",      "binfmt_misc",     "efivarfs",
        "nsfs",       "rpc_pipefs", "squashfs",  "fuse.portal", "fuse.gvfsd-fuse", "ramfs"};
    if (std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end()) return true;
    // The system's own folders; removable media under /run/media stay.
    for (std::string_view prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        // Either an exact match or the prefix followed by a slash: "/sys/fs" matches "/sys", but
        // "/system" does not, since its fifth byte is 't'. The index is in range because the
        // equality test has already failed, so root is longer than prefix.
        if (root == prefix || (root.starts_with(prefix) && root[prefix.size()] == '/')) {
            // Anything under the listed system folders is hidden, except removable media under
            // /run/media, which stays in the list.
            return !root.starts_with("/run/media/");
        }
    }
    return false;
}

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        const std::string root = ToFileName(v.rootPath());
        if (IsPseudoFileSystem(v.fileSystemType().toStdString(), root)) continue;
        // A mount point listed twice keeps only its first entry.
        if (std::any_of(out.begin(), out.end(), [&](const Volume& o) { return o.root == root; }))
            continue;
        QString shown = v.rootPath();
        // The label shows the volume's name only when it adds something, for example "/media/usb0
        // [STICK]".
        if (!v.name().isEmpty() && v.name() != v.rootPath()) shown += " [" + v.name() + "]";
        out.push_back({root, shown});
    }
    // Sorting compares the bytes of each mount point, so "/" comes before every other entry.
    std::sort(out.begin(), out.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return out;
}

std::vector<Volume> Places(const std::string& downloadFolder) {
    std::vector<Volume> out;
    auto add = [&out](const std::string& folder, const QString& shown) {
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
        // Canonical paths make a folder reached through a symlink compare equal to its target. The
        // order of the calls below decides which label is kept.
        const std::string canonical = std::filesystem::weakly_canonical(folder, ec).string();
        if (ec || std::any_of(out.begin(), out.end(),
                              [&](const Volume& o) { return o.root == canonical; }))
            return;
        out.push_back({canonical, shown});
    };
    add(downloadFolder, "Download files (HEX)");
    add(ToFileName(QDir::homePath()), "Home folder");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) add(ToFileName(downloads), QDir(downloads).dirName());
    return out;
}

std::optional<std::string> VolumeOf(const std::string& path) {
    std::error_code ec;
    // An empty path or one that does not exist gives nothing. The drive list treats this as "no
    // drive".
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    const QStorageInfo v(FromFileName(path));
    if (!v.isValid()) return std::nullopt;
    return ToFileName(v.rootPath());
}

}  // namespace zx917::ui
