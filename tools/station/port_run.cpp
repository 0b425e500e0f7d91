/*
 * Runs one download program in its own QProcess, passes each complete line of its standard output
 * to onLine, and keeps the last nonblank line of its error output for onEnd. The constructor
 * connects every process signal, so it must run before start(). answer() writes to the child's
 * input. cancel() closes that input and sends SIGINT, and the single-shot escalate_ timer kills
 * the run if it is still going after endWait_. The destructor runs the same cancel path with the
 * callbacks cut off, then waits for the child.
 */
#include "station/port_run.h"

#include <signal.h>

namespace zx917::station {

PortRun::PortRun(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, std::chrono::milliseconds endWait)
    : endWait_(endWait) {
    escalate_.setSingleShot(true);
    // The timer is started only by cancel(). forced_ records that the run had to be killed, and a
    // killed process then finishes with a crash exit.
    QObject::connect(&escalate_, &QTimer::timeout, [this] {
        if (!running()) return;
        forced_ = true;
        process_.kill();
    });
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessEnvironment(environment);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { readErrors(); });
    // Output still buffered when the process ends is flushed first. A final error fragment without
    // a newline then becomes the last error, so onEnd sees the program's closing words.
    QObject::connect(&process_, &QProcess::finished, [this](int code, QProcess::ExitStatus how) {
        readLines();
        readErrors();
        if (!errorPending_.trimmed().isEmpty())
            lastError_ = errorPending_.trimmed().toStdString();
        if (onEnd) onEnd(code, how == QProcess::CrashExit, lastError_);
    });
    // Only a failed start is reported here, as exit -1 with crashed true. Other process errors are
    // left to the finished signal.
    QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && onEnd)
            onEnd(-1, true, "cannot start " + process_.program().toStdString());
    });
}

PortRun::~PortRun() {
    if (!running()) return;
    // The window goes: the run is ended as cancelled, never left behind on the port.
    QObject::disconnect(&process_, nullptr, nullptr, nullptr);
    cancel();
    // The child first gets endWait_ to put its port back. Only then is it killed, with one more
    // second to reap it.
    if (!process_.waitForFinished(static_cast<int>(endWait_.count()))) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

void PortRun::start() {
    process_.start();
}

void PortRun::answer(bool ok) {
    // Writes to a run that has already ended are dropped.
    if (running()) process_.write(ok ? "OK\n" : "Cancel\n");
}

void PortRun::cancel() {
    if (!running()) return;
    // A run waiting for an answer reads the end of its input as Cancel, then sees the signal.
    process_.closeWriteChannel();
    if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    // A second cancel() neither restarts nor lengthens the countdown to the forced kill.
    if (!escalate_.isActive()) escalate_.start(endWait_);
}

void PortRun::readLines() {
    // Bytes after the last newline stay in pending_ until a later read completes the line. The
    // newline is not part of what onLine receives.
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (onLine) onLine(line);
    }
}

void PortRun::readErrors() {
    errorPending_ += process_.readAllStandardError();
    for (qsizetype end; (end = errorPending_.indexOf('\n')) >= 0;) {
        const QByteArray line = errorPending_.left(end).trimmed();
        errorPending_.remove(0, end + 1);
        // Blank lines are skipped, so lastError_ keeps the last line that had any text.
        if (!line.isEmpty()) lastError_ = QString::fromUtf8(line).toStdString();
    }
    // Nobody reads more than the last line; a chatty run must not grow the station.
    if (errorPending_.size() > 64 * 1024) errorPending_ = errorPending_.right(4096);
}

}  // namespace zx917::station
