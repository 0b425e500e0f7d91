/*
 * Implements the Machine interface with direct POSIX and Linux calls. Each method turns a failure
 * into a neutral answer instead of an error: a Node whose exists is false, the path left
 * unresolved, nullopt, an empty list or an error number. No state is kept between calls, so the
 * methods may be called in any order.
 */
#include "link/machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zx917 {

Machine::Node RealMachine::stat(const std::string& path) const {
    struct stat st {};
    Node n;
    // When stat fails, the default Node comes back: exists stays false and every other field is
    // zero.
    if (::stat(path.c_str(), &st) != 0) return n;
    n.exists = true;
    n.charDevice = S_ISCHR(st.st_mode);
    // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file-type bits that S_ISCHR has already read.
    n.mode = st.st_mode & 07777;
    n.uid = st.st_uid;
    n.gid = st.st_gid;
    // For a node that is no device, st_rdev is zero, so major and minor both come out 0.
    n.major = major(st.st_rdev);
    n.minor = minor(st.st_rdev);
    return n;
}

std::string RealMachine::realPath(const std::string& path) const {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

std::optional<std::string> RealMachine::readLink(const std::string& path) const {
    char buf[PATH_MAX];
    // One byte of the buffer is kept back. readlink writes no terminator, so the string is bounded
    // by the returned length n alone.
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<std::string> RealMachine::readFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // At most 64 KiB are read, and gcount then trims the buffer to what arrived. A longer file
    // comes back cut at that size, and an empty file as an empty string.
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::vector<std::string> RealMachine::list(const std::string& dir) const {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return out;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.push_back(name);
    }
    ::closedir(d);
    return out;
}

bool RealMachine::mayOpen(const std::string& path) const {
    return ::access(path.c_str(), R_OK | W_OK) == 0;
}

int RealMachine::tryOpen(const std::string& path) const {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK keeps the open from waiting on the line's modem signals. Any open error number is
    // handed back unchanged.
    if (fd < 0) return errno;
    int exclusive = 0;
    // Root opens a port another holds exclusively; the flag still tells.
    const bool held = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    ::close(fd);
    return held ? EBUSY : 0;
}

int RealMachine::pid() const {
    return ::getpid();
}

uint32_t RealMachine::uid() const {
    return ::getuid();
}

std::vector<uint32_t> RealMachine::groups() const {
    // getgroups(0, nullptr) gives the count, and one slot is added to it. A failed count of -1
    // becomes 0 through std::max, and the second call then fills at most one slot.
    std::vector<gid_t> g(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))) + 1);
    const int n = ::getgroups(static_cast<int>(g.size()), g.data());
    // The real gid leads the list, so it may appear twice when getgroups reports it as well.
    std::vector<uint32_t> out{static_cast<uint32_t>(::getgid())};
    for (int i = 0; i < n; ++i) out.push_back(g[static_cast<std::size_t>(i)]);
    return out;
}

std::vector<std::string> RealMachine::kernelLog() const {
    std::vector<std::string> out;
    const int fd = ::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Without permission to read /dev/kmsg, the result is an empty list.
    if (fd < 0) return out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EPIPE) continue;  // a record overwritten while reading: the next
        if (n <= 0) break;                      // EAGAIN: the end of the log
        std::string record(buf, static_cast<std::size_t>(n));
        // Each /dev/kmsg record is a prefix, a semicolon and the text. Everything up to the first
        // semicolon is dropped; a record without one is kept whole.
        const auto text = record.find(';');
        record = text == std::string::npos ? record : record.substr(text + 1);
        if (!record.empty() && record.back() == '\n') record.pop_back();
        out.push_back(record);
    }
    ::close(fd);
    return out;
}

}  // namespace zx917
