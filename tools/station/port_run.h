// One run of zx917-download for one port, in a process of its own: one instrument's fault, hang
// or crash cannot touch another row. Its JSON lines and its end come back as calls.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

namespace zx917::station {

class PortRun {
public:
    // endWait: how long a cancelled run may take to put its port back before it is ended.
    PortRun(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment,
            std::chrono::milliseconds endWait = std::chrono::seconds(30));
    ~PortRun();
    PortRun(const PortRun&) = delete;
    PortRun& operator=(const PortRun&) = delete;

    std::function<void(const QByteArray& line)> onLine;
    // exit status, crashed, the last line of its error output
    std::function<void(int, bool, const std::string&)> onEnd;

    void start();
    // Answers the question the run asked (its "ask" event).
    void answer(bool ok);
    // Ends the run as Ctrl-C does: the download program ends it as cancelled and puts the
    // port back. A question it waits on is answered Cancel. A run still going after endWait
    // (a hung program) is ended by force.
    void cancel();
    // True when cancel() had to end the run by force.
    bool forced() const { return forced_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    void readLines();
    void readErrors();

    QProcess process_;
    std::chrono::milliseconds endWait_;
    QTimer escalate_;
    bool forced_ = false;
    QByteArray pending_;
    std::string lastError_;
    QByteArray errorPending_;
};

}  // namespace zx917::station
