// SIGINT, SIGTERM and SIGHUP turned into a call on the event loop, wherever the program waits
// (a logout, Ctrl-C in a terminal, the terminal closed): the handler only writes the signal's
// number into a pipe, and the loop reads it. A second signal while the first is being handled
// ends the process at once.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zx917 {

class StopSignals : public QObject {
public:
    // onSignal runs on the event loop with the signal's number; one instance at a time.
    explicit StopSignals(std::function<void(int signal)> onSignal);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The exit status a program stopped by this signal gives: 128 + its number.
    static int ExitStatus(int signal) { return 128 + signal; }

private:
    void readSignal();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zx917
