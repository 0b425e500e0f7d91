// A pseudo-terminal pair for tests of the real serial adapter: the test holds the master side,
// the program opens the slave path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zx917::test {

class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
        path_ = ::ptsname(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty() { ::close(master_); }

    const std::string& path() const { return path_; }
    // What the program has written so far.
    std::string readAll() const {
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int master_ = -1;
    std::string path_;
};

}  // namespace zx917::test
