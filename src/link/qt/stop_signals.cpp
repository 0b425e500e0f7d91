/*
 * Turns SIGINT, SIGTERM and SIGHUP into a call on the Qt event loop. The handler writes the
 * signal's number into one end of a socket pair, and a QSocketNotifier on the other end reads it
 * and calls onSignal_. The pipe and the counter are globals, so only one instance may exist at a
 * time.
 */
#include "link/qt/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace zx917 {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
int gPipe[2] = {-1, -1};
std::atomic<int> gPending{0};  // signals not yet handled on the loop

// Only async-signal-safe calls are used here, and errno is restored for the code the signal
// interrupted. The first signal raises the counter from 0; any later one finds it above zero and
// ends the process with 128 plus the signal's number.
void onSignal(int signal) {
    const int saved = errno;
    if (gPending.fetch_add(1) > 0) ::_exit(StopSignals::ExitStatus(signal));  // a second one
    const char code = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &code, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> handler) : onSignal_(std::move(handler)) {
    // If the pair cannot be made, no handler is installed and the signals keep their earlier
    // dispositions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0) return;
    gPending = 0;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : kSignals) ::sigaction(s, &sa, nullptr);
}

StopSignals::~StopSignals() {
    // The default dispositions come back before the pipe closes, so the handler never writes to a
    // closed descriptor.
    for (const int s : kSignals) ::signal(s, SIG_DFL);
    notifier_.reset();
    for (int& fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void StopSignals::readSignal() {
    char code = 0;
    if (::read(gPipe[0], &code, 1) != 1) return;
    if (onSignal_) onSignal_(code);
}

}  // namespace zx917
