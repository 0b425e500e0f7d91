// What the port diagnosis reads of the machine: device nodes, /proc, /sys, the user's groups,
// the kernel's log. The real machine reads them with system calls; a test stands in a fake tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zx917 {

class Machine {
public:
    virtual ~Machine() = default;

    struct Node {
        bool exists = false;
        bool charDevice = false;
        uint32_t mode = 0;  // permission bits
        uint32_t uid = 0, gid = 0;
        uint32_t major = 0, minor = 0;
    };
    // The node a path names, links followed.
    virtual Node stat(const std::string& path) const = 0;
    // The path with every link resolved; the path itself when it cannot be resolved.
    virtual std::string realPath(const std::string& path) const = 0;
    // One link's target; nothing for what is no link.
    virtual std::optional<std::string> readLink(const std::string& path) const = 0;
    // A small text file (/proc, /sys, /etc); nothing when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    // The names in a folder; none when it cannot be listed.
    virtual std::vector<std::string> list(const std::string& dir) const = 0;
    // Whether this process may open the path for reading and writing.
    virtual bool mayOpen(const std::string& path) const = 0;
    // Opened for a moment, without becoming its controlling terminal: 0 when it opens and no
    // other process holds it exclusively, else the system's error number (EBUSY: exclusive).
    virtual int tryOpen(const std::string& path) const = 0;
    virtual int pid() const = 0;
    virtual uint32_t uid() const = 0;
    // The groups this process runs with (this login's), the primary one included.
    virtual std::vector<uint32_t> groups() const = 0;
    // The kernel's recent messages, as far as this process may read them.
    virtual std::vector<std::string> kernelLog() const = 0;
};

// The machine this program runs on.
class RealMachine : public Machine {
public:
    Node stat(const std::string& path) const override;
    std::string realPath(const std::string& path) const override;
    std::optional<std::string> readLink(const std::string& path) const override;
    std::optional<std::string> readFile(const std::string& path) const override;
    std::vector<std::string> list(const std::string& dir) const override;
    bool mayOpen(const std::string& path) const override;
    int tryOpen(const std::string& path) const override;
    int pid() const override;
    uint32_t uid() const override;
    std::vector<uint32_t> groups() const override;
    std::vector<std::string> kernelLog() const override;
};

}  // namespace zx917
