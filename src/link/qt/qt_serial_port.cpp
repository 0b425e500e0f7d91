/*
 * Runs the engine's serial port on QSerialPort, with line settings applied through termios and
 * read back. The port's own signals and a 100 ms DSR poll are turned into comm events that are
 * raised later, from the event loop. The send event waits until both Qt's buffer and the kernel's
 * output queue are empty. Before settings change, queued bytes are drained or dropped. Opening may
 * check the device first, turns on low latency, and closing puts the driver's flags back.
 */
#include "link/qt/qt_serial_port.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/line_settings.h"
#include "link/qt/termios_settings.h"

namespace zx917 {

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent) {
    dsrPoll_.setInterval(kDsrPoll);
    drainCheck_.setSingleShot(true);
    connect(&dsrPoll_, &QTimer::timeout, this, [this] { pollModemLines(); });
    connect(&drainCheck_, &QTimer::timeout, this, [this] { checkDrained(); });
    // Raised from the event loop, not inside QSerialPort's signal, so that a handler that waits
    // for further events (the engine's nested waits) still gets them.
    connect(
        &port_, &QSerialPort::readyRead, this, [this] { queue(kCommEvReceive); },
        Qt::QueuedConnection);
    connect(
        &port_, &QSerialPort::bytesWritten, this, [this] { checkDrained(); }, Qt::QueuedConnection);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::WriteError ||
            e == QSerialPort::ReadError) {
            // Only resource, read and write errors close the port; other QSerialPort errors are
            // ignored here.
            portFailed(port_.errorString());
        }
    });
}

QtSerialPort::~QtSerialPort() {
    closeDevice();
}

void QtSerialPort::closeDevice() {
    if (!port_.isOpen()) return;
    // flagsBefore_ is set only when this port itself switched low latency on, so a driver that
    // already had it keeps it.
    if (flagsBefore_ && !writeSerialFlags(port_.handle(), *flagsBefore_))
        note("the driver did not take its serial flags back");
    flagsBefore_.reset();
    port_.close();
}

void QtSerialPort::note(const std::string& text) {
    if (onNote) onNote(text);
}

void QtSerialPort::askLowLatency() {
    // A stale value from an earlier open must not be written back on this device's close.
    flagsBefore_.reset();
    int flags = 0;
    if (!readSerialFlags(port_.handle(), flags)) {
        note("no low latency: the device has no serial flags");
    } else if ((flags & ASYNC_LOW_LATENCY) != 0) {
        note("low latency already on");
    } else if (writeSerialFlags(port_.handle(), flags | ASYNC_LOW_LATENCY)) {
        flagsBefore_ = flags;
        note("low latency on");
    } else {
        note("no low latency: the driver refused it");
    }
}

bool QtSerialPort::ReadSerialFlags(int fd, int& flags) {
    serial_struct s{};
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return false;
    flags = s.flags;
    return true;
}

bool QtSerialPort::WriteSerialFlags(int fd, int flags) {
    serial_struct s{};
    // The whole struct is read first, so a write changes only the flags and keeps the driver's
    // other fields.
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return false;
    s.flags = flags;
    return ::ioctl(fd, TIOCSSERIAL, &s) == 0;
}

bool QtSerialPort::setCommPort(int16_t port) {
    // Refused while open, so the open device never differs from the one the port number names; the
    // path may come back empty, and that case is reported when the port is opened.
    if (port_.isOpen() || port < 1) return false;
    commPort_ = port;
    setDevice(ComDevice(port, comSources).path);
    return true;
}

bool QtSerialPort::apply(const std::string& settings, int16_t handshaking) {
    const auto parsed = ParseLineSettings(settings);
    if (!parsed) {
        error_ = "settings refused: " + settings;
        return false;
    }
    // On a closed port nothing is applied: the only check is that the baud rate is one termios
    // knows, and the caller keeps the string for the next open.
    if (!port_.isOpen()) return SpeedConstant(parsed->baud) != 0;
    // Drains before the change, so bytes written at the old settings never go out at the new ones.
    settleOutput();
    const Applied applied = ApplyLineSettings(port_.handle(), *parsed, handshaking, termiosIo);
    if (!applied.note.empty()) note(applied.note);
    if (!applied.error.empty()) {
        error_ = applied.error;
        note(applied.error);
        return false;
    }
    return true;
}

// Bytes still queued would leave at the new settings: the instrument would take them for a
// damaged record, or a garbled command. They leave first, in the time the line needs for them;
// what a held line keeps past that is dropped, never sent at the wrong speed.
void QtSerialPort::settleOutput() {
    const int fd = port_.handle();
    auto queued = [&] {
        port_.flush();
        return static_cast<int32_t>(port_.bytesToWrite()) + termiosIo.outQueue(fd);
    };
    int32_t left = queued();
    if (left <= 0) return;
    // The wait is the line time plus 100 ms, capped at kSettleLimit: 96 bytes at 9600,n,8,1 take
    // 100 ms, so it waits up to 200 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::min(LineTime(left, settings_) + std::chrono::milliseconds(100), kSettleLimit);
    while (left > 0 && std::chrono::steady_clock::now() < deadline) {
        // Sleeps at most 10 ms at a time, so the queue is checked again soon after it empties.
        std::this_thread::sleep_for(std::min(DrainWait(left, settings_), std::chrono::milliseconds(10)));
        left = queued();
    }
    if (left <= 0) return;
    port_.clear(QSerialPort::Output);
    termiosIo.dropOutput(fd);
    note(std::to_string(left) + " bytes still queued at " + settings_ +
         " were dropped rather than sent at other settings");
}

bool QtSerialPort::setSettings(const std::string& settings) {
    if (!apply(settings, handshaking_)) return false;
    settings_ = settings;
    return true;
}

bool QtSerialPort::setHandshaking(int16_t code) {
    if (code < 0 || code > 3) return false;
    if (!apply(settings_, code)) return false;
    handshaking_ = code;
    return true;
}

bool QtSerialPort::setPortOpen(bool open) {
    if (!open) {
        dsrPoll_.stop();
        drainCheck_.stop();
        sendPending_ = false;
        closeDevice();
        return true;
    }
    // Opening an open port succeeds and changes nothing, not even its settings.
    if (port_.isOpen()) return true;
    const std::string path = device();
    if (path.empty()) {
        error_ = "no such device: there is no port " + std::to_string(commPort_);
        return false;
    }
    std::optional<PortDiagnosis> looked;
    // Before the open, and only when takeNamed() agrees and a diagnose function is set, a device
    // another program holds is refused with the finding's own text.
    if (takeNamed() && diagnose) {
        looked = diagnose(path);
        if (looked->adapter) {
            note(path + ": " + looked->adapter->describe() +
                 (looked->adapter->byId.empty() ? "" : ", " + looked->adapter->byId));
        }
        const Finding* f = looked->blocker();
        if (f != nullptr && (f->kind == Finding::Held || f->kind == Finding::HeldExclusive)) {
            error_ = f->what;
            return false;
        }
    }
    port_.setPortName(QString::fromStdString(path));
    if (!port_.open(QIODevice::ReadWrite)) {
        // After a failed open, the diagnosis runs if it has not run yet, so the error names the
        // blocker when one is found and Qt's error text otherwise.
        if (!looked && diagnose) looked = diagnose(path);
        const Finding* f = looked ? looked->blocker() : nullptr;
        error_ = f != nullptr ? f->what : port_.errorString().toStdString() + ": " + path;
        return false;
    }
    // The device is closed again when the stored settings cannot be applied, so a failed open
    // never leaves it open.
    if (!apply(settings_, handshaking_)) {
        port_.close();
        return false;
    }
    askLowLatency();
    dsr_ = false;
    int bits = 0;
    // The DSR poll runs only when the device has modem lines; on a pseudo-terminal dsr_ stays
    // false.
    if (readModemLines(port_.handle(), bits)) {
        dsr_ = (bits & TIOCM_DSR) != 0;
        dsrPoll_.start();
    }  // no modem lines (a pseudo-terminal), so no DSR events
    return true;
}

bool QtSerialPort::output(std::span<const uint8_t> bytes) {
    if (!port_.isOpen()) {
        error_ = "the port is not open";
        return false;
    }
    const auto n =
        port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size())) {
        error_ = port_.errorString().toStdString();
        return false;
    }
    if (onTraffic) onTraffic(true, bytes);
    // Marks the send event as owed; checkDrained raises it once both queues are empty.
    sendPending_ = true;
    // Hand the bytes to the kernel now rather than at the next turn of the event loop: every
    // record waits for its answer, and the answer for the record.
    port_.flush();
    return true;
}

std::optional<uint8_t> QtSerialPort::input() {
    char c = 0;
    if (!port_.isOpen() || port_.read(&c, 1) != 1) return std::nullopt;
    const auto b = static_cast<uint8_t>(c);
    // One byte per call, passed to onTraffic as it is taken.
    if (onTraffic) onTraffic(false, std::span<const uint8_t>(&b, 1));
    return b;
}

int32_t QtSerialPort::inBufferCount() const {
    return port_.isOpen() ? static_cast<int32_t>(port_.bytesAvailable()) : 0;
}

void QtSerialPort::clearInBuffer() {
    if (port_.isOpen()) port_.clear(QSerialPort::Input);
}

int32_t QtSerialPort::outBufferCount() const {
    if (!port_.isOpen()) return 0;
    // Counts Qt's unwritten bytes and the kernel's queue, so the count is zero only once the line
    // has sent them.
    return static_cast<int32_t>(port_.bytesToWrite()) + termiosIo.outQueue(port_.handle());
}

void QtSerialPort::clearOutBuffer() {
    if (port_.isOpen()) port_.clear(QSerialPort::Output);
}

std::chrono::milliseconds QtSerialPort::LineTime(int32_t bytes, const std::string& settings) {
    const auto s = ParseLineSettings(settings);
    if (!s || s->baud <= 0) return kDrainRecheck;
    // Start, data, parity and stop bits of one character; a stop-bit string other than "1" counts
    // 2. At 9600,n,8,1 this is 10 bits, so 96 bytes take 96·10·1000/9600 = 100 ms.
    const double bits = 1 + s->dataBits + (s->parity == 'n' ? 0 : 1) + (s->stopBits == "1" ? 1 : 2);
    return std::chrono::milliseconds(static_cast<int64_t>(bytes * bits * 1000 / s->baud));
}

// How long the bytes still queued take on the line; rechecking no sooner saves the wakeups of a
// short poll, rechecking no later keeps the send event on time.
std::chrono::milliseconds QtSerialPort::DrainWait(int32_t queued, const std::string& settings) {
    // Unparseable settings recheck every kDrainRecheck; otherwise the line time is kept between 1
    // ms and kDrainWaitLimit, so 100 bytes at 9600 baud (104 ms) wait 50 ms.
    if (!ParseLineSettings(settings)) return kDrainRecheck;
    return std::clamp(LineTime(queued, settings), std::chrono::milliseconds(1), kDrainWaitLimit);
}

// The send event comes when Qt's buffer and the kernel's queue are both empty.
void QtSerialPort::checkDrained() {
    // Called from bytesWritten and from the single-shot drainCheck_, which it restarts until the
    // kernel's queue is empty.
    if (!sendPending_ || !port_.isOpen() || port_.bytesToWrite() > 0) return;
    if (const int32_t queued = termiosIo.outQueue(port_.handle()); queued > 0) {
        drainCheck_.start(DrainWait(queued, settings_));
        return;
    }
    sendPending_ = false;
    raise(kCommEvSend);
}

bool QtSerialPort::ReadModemLines(int fd, int& bits) {
    return ::ioctl(fd, TIOCMGET, &bits) == 0;  // ENOTTY on a pseudo-terminal
}

void QtSerialPort::pollModemLines() {
    int bits = 0;
    // Once the lines cannot be read, the poll stops for good until the next open.
    if (!port_.isOpen() || !readModemLines(port_.handle(), bits)) {
        dsrPoll_.stop();
        return;
    }
    const bool dsr = (bits & TIOCM_DSR) != 0;
    if (dsr == dsr_) return;
    dsr_ = dsr;
    raise(kCommEvDsr);
}

void QtSerialPort::portFailed(const QString& why) {
    // Returns at once if the port is already closed, so several errors from one failure raise a
    // single failed event.
    if (!port_.isOpen()) return;
    error_ = why.toStdString();
    dsrPoll_.stop();
    drainCheck_.stop();
    sendPending_ = false;
    closeDevice();
    // Queued rather than raised here, so the handler runs from the event loop, as the other events
    // do.
    queue(kCommEvFailed);
}

void QtSerialPort::queue(int16_t code) {
    QMetaObject::invokeMethod(
        this, [this, code] { raise(code); }, Qt::QueuedConnection);
}

void QtSerialPort::raise(int16_t code) {
    // A queued receive event is dropped when a nested wait has already read the bytes.
    if (code == kCommEvReceive && (!port_.isOpen() || port_.bytesAvailable() == 0)) return;
    // event_ is restored afterwards, so a nested raise inside the handler leaves commEvent()
    // showing the outer event again.
    const int16_t saved = event_;
    event_ = code;
    raiseOnComm();
    event_ = saved;
}

}  // namespace zx917
