#include "link/qt/qt_front_end.h"

#include <filesystem>

namespace zx917 {

QtFrontEnd::QtFrontEnd(const FrontEndOptions& o)
    : QtPlatform(o.tickMs),
      World(Platform{.port = port, .retry = retry, .rsRetry = rsRetry, .timer1 = timer1, .pump = pump}) {
    if (!o.traceFile.empty()) {
        trace = std::make_unique<TraceWriter>(o.traceFile);
        AttachTrace(*trace, port, engine);
        inhibitor.onNote = [this](const std::string& n) { note(n); };
    }
    if (o.frontEnd.empty()) return;
    recorder = std::make_unique<DownloadRecorder>(RecorderParts{
        .app = app,
        .engine = engine,
        .frontEnd = o.frontEnd,
        .historyPath = o.historyPath,
        .traceFile = o.traceFile.empty() ? "" : std::filesystem::absolute(o.traceFile).string(),
        .port = port,
        .warn = o.warn ? o.warn : ServiceRecord::Warn([this](const std::string& why) { note(why); }),
        .busyTimeoutMs = o.busyTimeoutMs,
        .note = [this](const std::string& n) { note(n); }});
}

QtFrontEnd::~QtFrontEnd() {
    if (trace) trace->flush();
}

void QtFrontEnd::onStopSignal(std::function<void(int signal)> stop) {
    stopSignals = std::make_unique<StopSignals>(std::move(stop));
}

void QtFrontEnd::note(const std::string& text) {
    if (trace) trace->event(text);
}

}  // namespace zx917
