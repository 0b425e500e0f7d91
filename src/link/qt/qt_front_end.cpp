/*
 * Builds the program world on Qt: QtPlatform is the first base, so its port, timers and pump exist
 * before World is handed references to them. The support trace, recorder and fleet courier come
 * next, each optional and each needing the one before it: the recorder only with a front-end name,
 * the courier only with a fleet URL and the recorder whose record path it delivers. When the
 * recorder ends an attempt, the courier delivers that attempt. Start-up quietly delivers what
 * earlier runs left waiting. Notes go to the trace only when there is one.
 */
#include "link/qt/qt_front_end.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>

namespace zx917 {

QtFrontEnd::QtFrontEnd(const FrontEndOptions& o)
    : QtPlatform(o.tickMs),
      World(Platform{.port = port, .retry = retry, .rsRetry = rsRetry, .timer1 = timer1, .pump = pump}) {
    if (!o.traceFile.empty()) {
        trace = std::make_unique<TraceWriter>(o.traceFile);
        AttachTrace(*trace, port, engine);
        // The inhibitor's notes reach the trace only when a trace is written; otherwise it has no
        // note handler.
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
        .note = [this](const std::string& n) { note(n); },
        .fileSystemType = {},
        .ended = [this] {
            // An attempt that ends is delivered with say set, so a fleet failure reaches warn; the
            // start-up delivery below passes false and only notes it.
            if (courier) courier->deliver(true);
        },
        .operatorName = o.operatorName});
    if (o.fleetUrl.empty()) return;
    const auto warn = o.warn ? o.warn : ServiceRecord::Warn([this](const std::string& why) { note(why); });
    courier = std::make_unique<FleetCourier>(CourierParts{
        .localPath = recorder->recordPath(),
        .url = o.fleetUrl,
        .sender = SenderOfThisMachine(),
        // On the event loop when one runs; a command line that ends waits for it instead.
        .post = [](std::function<void()> f) {
            // Without a QCoreApplication the work runs at once, on the caller's stack.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(app, std::move(f));
            } else {
                f();
            }
        },
        .done = [this, warn](const FleetCounts& c, bool say) {
            note("fleet: " + std::to_string(c.delivered) + " delivered, " + std::to_string(c.waiting) + " waiting" +
                 (c.problem.empty() ? "" : ": " + c.problem));
            if (say) warn("not delivered to the organisation's record yet, tried again later: " + c.problem);
        }});
    courier->deliver(false);  // what earlier starts left waiting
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
