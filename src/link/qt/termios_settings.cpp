/*
 * Maps parsed line settings onto termios: a baud rate goes to its speed constant, and data bits,
 * parity, stop bits and handshaking go to c_cflag and c_iflag. After setting them, the settings
 * are read back and compared, so a driver that silently kept other values is caught. On a real
 * port that is an error; on a pseudo-terminal it is only a note. Also reports whether a descriptor
 * is a pty slave and how many bytes the kernel still has to send.
 */
#include "link/qt/termios_settings.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zx917 {

speed_t SpeedConstant(int baud) {
    static constexpr std::pair<int, speed_t> kSpeeds[] = {
        {50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) return speed;
    }
    // 0 marks a rate not in the table; callers treat it as refused.
    return 0;
}

namespace {

const char* parityName(tcflag_t c) {
    if ((c & PARENB) == 0) return "none";
    if ((c & CMSPAR) != 0) return (c & PARODD) != 0 ? "mark" : "space";
    return (c & PARODD) != 0 ? "odd" : "even";
}

constexpr std::pair<int, tcflag_t> kSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};
constexpr std::pair<char, tcflag_t> kParities[] = {
    {'e', PARENB}, {'o', PARENB | PARODD}, {'m', PARENB | CMSPAR | PARODD}, {'s', PARENB | CMSPAR}};

int sizeBits(tcflag_t c) {
    for (const auto& [bits, flag] : kSizes) {
        if ((c & CSIZE) == flag) return bits;
    }
    // Falls back to 8 when the size bits match no entry.
    return 8;
}

}  // namespace

Applied ApplyLineSettings(int fd, const LineSettings& s, int16_t handshaking, const TermiosIo& io) {
    const speed_t speed = SpeedConstant(s.baud);
    // The returned pair is the error and then the note; an empty result means the settings took.
    if (speed == 0) return {"baud rate " + std::to_string(s.baud) + " is not supported", {}};
    termios tio{};
    if (io.get(fd, &tio) != 0) return {std::strerror(errno), {}};
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    tcflag_t size = CS8;
    // A data-bit count other than 5 to 8 leaves CS8.
    for (const auto& [bits, flag] : kSizes) {
        if (bits == s.dataBits) size = flag;
    }
    tio.c_cflag |= size;
    // 'n', or any letter not in the table, adds no parity flags.
    for (const auto& [parity, flags] : kParities) {
        if (parity == s.parity) tio.c_cflag |= flags;
    }
    if (s.stopBits != "1") tio.c_cflag |= CSTOPB;  // Linux has no 1.5: two stop bits
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // Handshaking 1 turns on XON/XOFF and 2 turns on RTS/CTS; 3 turns on both, and 0 turns on
    // neither.
    if (handshaking == 1 || handshaking == 3) tio.c_iflag |= IXON | IXOFF;
    if (handshaking == 2 || handshaking == 3) tio.c_cflag |= CRTSCTS;
    const bool pty = io.pseudoTerminal && io.pseudoTerminal(fd);
    // glibc reports EINVAL when the kernel dropped the parity or size bits; a pseudo-terminal
    // always does (it has no line to carry them), a real port means it.
    if (io.set(fd, &tio) != 0 && !(errno == EINVAL && pty)) return {std::strerror(errno), {}};

    termios now{};
    // Reads the settings back, since a successful set may still have left some bits unchanged.
    if (io.get(fd, &now) != 0) return {std::strerror(errno), {}};
    const tcflag_t line = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    std::string kept;
    if (::cfgetospeed(&now) != speed) kept = "another speed";
    if (sizeBits(now.c_cflag) != sizeBits(tio.c_cflag)) {
        kept += std::string(kept.empty() ? "" : ", ") + std::to_string(sizeBits(now.c_cflag)) +
                " data bits";
    }
    if ((now.c_cflag & (PARENB | PARODD | CMSPAR)) != (tio.c_cflag & (PARENB | PARODD | CMSPAR))) {
        kept += std::string(kept.empty() ? "" : ", ") + "parity " + parityName(now.c_cflag);
    }
    // Only speed, size, parity and stop bits are compared; when just the stop bits differ, kept is
    // still empty and becomes "other stop bits".
    if ((now.c_cflag & line) == (tio.c_cflag & line) && ::cfgetospeed(&now) == speed) return {};
    if (kept.empty()) kept = "other stop bits";
    const std::string asked = s.str();
    if (pty) return {{}, "a pseudo-terminal: " + asked + " asked, the line holds " + kept};
    return {"the driver did not take " + asked + ": it kept " + kept, {}};
}

bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;  // UNIX98 pty slaves
}

int32_t KernelOutQueue(int fd) {
    int n = 0;
    // A failed TIOCOUTQ reads as an empty queue.
    if (::ioctl(fd, TIOCOUTQ, &n) != 0) return 0;
    return n;
}

}  // namespace zx917
