// One run of zx917-download for one port, in a process of its own: one instrument's fault, hang
// or crash cannot touch another row. Its JSON lines and its end come back as calls.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace zx917::station {

class PortRun {
public:
    PortRun(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment);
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
    // port back. A question it waits on is answered Cancel.
    void cancel();
    bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    void readLines();
    void readErrors();

    QProcess process_;
    QByteArray pending_;
    std::string lastError_;
    QByteArray errorPending_;
};

}  // namespace zx917::station
