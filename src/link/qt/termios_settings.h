// Line settings applied to a serial device as one termios change.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>

#include "link/line_settings.h"

namespace zx917 {

// True for the slave side of a pseudo-terminal (a simulator's line, not a real port).
bool IsPseudoTerminal(int fd);

// The termios speed constant of a baud rate; 0 when the rate is not one the kernel names.
speed_t SpeedConstant(int baud);

// Bytes the kernel still holds for sending; 0 when it cannot tell.
int32_t KernelOutQueue(int fd);

// The terminal calls the settings go through; a test stands in a driver that drops a setting.
struct TermiosIo {
    std::function<int(int fd, termios* tio)> get = [](int fd, termios* tio) {
        return ::tcgetattr(fd, tio);
    };
    std::function<int(int fd, const termios* tio)> set = [](int fd, const termios* tio) {
        return ::tcsetattr(fd, TCSANOW, tio);
    };
    std::function<bool(int fd)> pseudoTerminal = IsPseudoTerminal;
    // The bytes the driver still has to send, and dropping them.
    std::function<int32_t(int fd)> outQueue = KernelOutQueue;
    std::function<void(int fd)> dropOutput = [](int fd) { ::tcflush(fd, TCOFLUSH); };
};

struct Applied {
    std::string error;  // empty when the line runs at the settings asked for
    std::string note;   // what a trace should say (a pseudo-terminal that holds no parity)
};

// Speed, parity, data bits, stop bits and flow control in one tcsetattr, after tcgetattr, and
// read back: a driver that silently kept another speed, data size or parity (adapters that
// ignore even parity exist) is an error, so that nothing goes out at settings the instrument
// does not expect. A pseudo-terminal cannot hold parity: noted, not an error.
Applied ApplyLineSettings(int fd, const LineSettings& settings, int16_t handshaking,
                          const TermiosIo& io = {});

}  // namespace zx917
