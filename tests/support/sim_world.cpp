/*
 * Runs the simulated serial port on the scheduler's clock. Each accepted write is logged in sent
 * and delivered to the instrument after its line time, queued behind earlier writes. What the
 * instrument emits comes back as timed data, a DSR rise or a hangup. Times are in milliseconds on
 * the clock but tracked in microseconds for line occupancy. SimWorld builds the platform first so
 * the World it feeds gets a port and timers that already exist.
 */
#include "support/sim_world.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "link/line_settings.h"

namespace zx917::test {

// Start bit, data bits, a parity bit unless 'n', and stop bits, at the baud rate: "9600,n,8,1"
// gives 10 bits and 1041 µs per character. Unparsable settings fall back to a default
// LineSettings.
int64_t SimSerialPort::charTimeUs(const std::string& settings) const {
    const auto s = ParseLineSettings(settings).value_or(LineSettings{});
    const double bits = 1 + s.dataBits + (s.parity == 'n' ? 0 : 1) + std::stod(s.stopBits);
    return static_cast<int64_t>(bits * 1e6 / s.baud);
}

// Invalid settings are refused and the current ones are kept.
bool SimSerialPort::setSettings(const std::string& settings) {
    if (!ParseLineSettings(settings)) return false;
    settings_ = settings;
    return true;
}

bool SimSerialPort::setPortOpen(bool open) {
    // Closing always succeeds, drops the received bytes and voids any writes still in flight.
    if (!open) return open_ = false, in_.clear(), clearOutBuffer(), true;
    if (open_) return true;
    if (vanished_ || absent.count(port_) > 0) return error_ = "No such file or directory", false;
    open_ = true;
    return true;
}

bool SimSerialPort::output(std::span<const uint8_t> bytes) {
    // An empty failWritesOf refuses nothing.
    const bool refused =
        !failWritesOf.empty() && std::string(bytes.begin(), bytes.end()).starts_with(failWritesOf);
    if (!open_ || failWrites || refused || vanished_) return error_ = "Input/output error", false;
    sent.push_back({s_.now(), settings_, handshaking_, Bytes(bytes.begin(), bytes.end())});
    // A write starts when the line frees up. Two 10-byte writes at 9600 baud issued at 0 ms end at
    // 10410 µs and 20820 µs.
    const int64_t startUs = std::max(s_.now() * 1000, lineFreeAtUs_);
    const int64_t endUs = startUs + charTimeUs(settings_) * static_cast<int64_t>(bytes.size());
    lineFreeAtUs_ = endUs;
    outPending_ += static_cast<int32_t>(bytes.size());
    const uint64_t gen = outGen_;
    const std::string settings = settings_;
    const Bytes data(bytes.begin(), bytes.end());
    // The delivery time is rounded up to the next millisecond, so it never comes before the line
    // time. For the second write above, that is 21 ms.
    s_.at((endUs + 999) / 1000, [this, gen, settings, data] {
        if (gen != outGen_ || lineHeld) return;  // discarded, or held, before it left
        outPending_ -= static_cast<int32_t>(data.size());
        if (instrument_ != nullptr) {
            const auto ours = ParseLineSettings(settings);
            // The instrument is told whether our settings match its own line.
            instrument_->receive(data, ours && *ours == instrument_->line(), settings, s_.now());
            deliverEmissions();
        }
        // The send event is raised only once every pending write has left.
        if (open_ && outPending_ == 0) raise(kCommEvSend);
    });
    if (onSent) onSent(sent.back());
    return true;
}

// Emission times are absolute, so they are turned into delays from now.
void SimSerialPort::deliverEmissions() {
    for (Emission& e : instrument_->takeEmissions()) {
        switch (e.kind) {
            case Emission::DsrRise:
                raiseDsr(e.atMs - s_.now());
                break;
            case Emission::Hangup:
                vanish(e.atMs - s_.now());
                break;
            case Emission::Data: {
                // The answer takes its line time at the instrument's settings.
                const std::string line = instrument_->line().str();
                // Received bytes have their own line clock, so the two directions do not delay
                // each other.
                const int64_t startUs = std::max(e.atMs * 1000, rxFreeAtUs_);
                const int64_t endUs = startUs + charTimeUs(line) * static_cast<int64_t>(e.bytes.size());
                rxFreeAtUs_ = endUs;
                s_.at((endUs + 999) / 1000, [this, line, bytes = std::move(e.bytes)] {
                    const auto ours = ParseLineSettings(settings_);
                    if (!open_ || !ours || *ours != *ParseLineSettings(line)) return;  // lost
                    in_.insert(in_.end(), bytes.begin(), bytes.end());
                    raise(kCommEvReceive);
                });
                break;
            }
        }
    }
}

// Injected text takes no line time and is lost if the port is closed when it arrives.
void SimSerialPort::inject(const std::string& text, int64_t delayMs) {
    s_.at(s_.now() + delayMs, [this, text] {
        if (!open_) return;
        in_.insert(in_.end(), text.begin(), text.end());
        raise(kCommEvReceive);
    });
}

// DSR stays raised even while the port is closed, but the event is raised only when the port is
// open.
void SimSerialPort::raiseDsr(int64_t delayMs) {
    s_.at(s_.now() + delayMs, [this] {
        dsr_ = true;
        if (open_) raise(kCommEvDsr);
    });
}

void SimSerialPort::vanish(int64_t delayMs) {
    s_.at(s_.now() + delayMs, [this] {
        vanished_ = true, error_ = "No such device";
        if (open_) open_ = false, raise(kCommEvFailed);
    });
}

// commEvent reports the code only during the callback and then goes back to the previous value.
void SimSerialPort::raise(int16_t code) {
    const int16_t saved = std::exchange(event_, code);
    raiseOnComm();
    event_ = saved;
}

SimPlatform::SimPlatform(InstrumentOptions options, bool withInstrument)
    : instrument(withInstrument ? std::make_unique<Instrument>(std::move(options)) : nullptr),
      port(clock, instrument.get()) {}

// The platform base is built first, so World receives a port and timers that already exist.
SimWorld::SimWorld(InstrumentOptions options, bool withInstrument)
    : SimPlatform(std::move(options), withInstrument),
      World(Platform{.port = port,
                     .retry = retry,
                     .rsRetry = rsRetry,
                     .timer1 = timer1,
                     .pump = pump,
                     .nowMs = [this] { return clock.now(); }}) {
    Start("/opt/zx917");
    port.setPortOpen(true);
}

// Sends keep their order, and an empty prefix returns every send.
std::vector<Sent> SimWorld::sendsOf(const std::string& prefix) const {
    std::vector<Sent> out;
    std::ranges::copy_if(port.sent, std::back_inserter(out), [&](const Sent& s) { return s.text().starts_with(prefix); });
    return out;
}

}  // namespace zx917::test
