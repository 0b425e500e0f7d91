// A program world on the Qt platform as every front end starts it: the serial adapter, timers
// and event pump, the engine's world over them, the support trace, the service record's
// recorder and the sleep inhibitor, with the stop signals caught. Each front end adds only how
// it asks, shows and stops.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fleet/fleet_courier.h"
#include "history/download_recorder.h"
#include "link/qt/logind_inhibitor.h"
#include "link/qt/qt_platform.h"
#include "link/qt/stop_signals.h"
#include "link/qt/trace_writer.h"
#include "session/world.h"

namespace zx917 {

struct FrontEndOptions {
    int tickMs = 1000;        // the 1000 ms tick; only tests shorten it
    std::string traceFile;    // the support trace of the line; none when empty
    std::string frontEnd;     // as the service record names who ran it; no record when empty
    std::string historyPath;  // the service record; DefaultHistoryPath() when empty
    int busyTimeoutMs = 15000;  // how long another writer of the record is waited for
    // A record that cannot be written, said once an attempt; into the trace when empty.
    std::function<void(const std::string&)> warn;
    // The organisation's record the attempts are delivered to; none when empty. The fleet's
    // failure is said by warn too, once an attempt.
    std::string fleetUrl;
    // Who runs the attempts (a production line's operator), for the record; none when empty.
    std::string operatorName;
};

class QtFrontEnd : public QtPlatform, public World {
public:
    explicit QtFrontEnd(const FrontEndOptions& options);
    ~QtFrontEnd();

    // SIGTERM (a logout), SIGINT and SIGHUP run `stop` on the event loop; a second one ends the
    // program at once.
    void onStopSignal(std::function<void(int signal)> stop);
    // A line for the support trace, when one is written.
    void note(const std::string& text);

    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<DownloadRecorder> recorder;
    std::unique_ptr<FleetCourier> courier;  // with a fleet and a record
    LogindInhibitor inhibitor;
    std::unique_ptr<StopSignals> stopSignals;
};

}  // namespace zx917
