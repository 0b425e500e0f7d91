/*
 * Finds this user's lock file and takes an exclusive lock on it through an open descriptor. The
 * descriptor holds the lock until the destructor runs or the process ends. The socket path is made
 * from the same path, so the running copy and a second start agree on it.
 */
#include "ui/wizard/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/identity.h"

namespace zx917::ui {

std::string InstanceLock::DefaultPath() {
    const std::string name = std::string(kExeBaseName) + ".lock";
    // When XDG_RUNTIME_DIR is unset, empty or not a directory, TMPDIR or /tmp is used instead,
    // with the user id in the name to keep users apart.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return JoinPath(runtime, name);
    }
    const char* tmp = std::getenv("TMPDIR");
    return JoinPath(tmp != nullptr && *tmp ? tmp : "/tmp",
                    std::string(kExeBaseName) + "-" + std::to_string(::getuid()) + ".lock");
}

std::string InstanceLock::socketPath() const {
    std::string path = path_;
    // "a.lock" becomes "a.socket"; a path without ".lock" just gets ".socket" added.
    if (path.ends_with(".lock")) path.resize(path.size() - 5);
    return path + ".socket";
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::acquire() {
    // A second acquire on the same object succeeds without opening the file again.
    if (fd_ >= 0) return true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // No place for a lock file: better a second copy than no program at all.
    if (fd_ < 0) return true;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

}  // namespace zx917::ui
