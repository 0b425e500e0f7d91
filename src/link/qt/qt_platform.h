// The timers and the event pump on Qt's event loop, and the platform a world runs on: the Qt
// serial adapter, the three timers and the pump.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include "link/event_pump.h"
#include "link/qt/qt_serial_port.h"
#include "link/timer.h"

namespace zx917 {

class QtTimer : public Timer {
public:
    explicit QtTimer(int intervalMs);
    void setEnabled(bool on) override;
    bool enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// One turn: blocks until at least one event has come, then processes what is pending.
class QtEventPump : public EventPump {
public:
    void processNextEvent() override {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// The serial adapter, the three timers and the pump of one world. tickMs is the length of the
// 1000 ms tick; only tests shorten it.
struct QtPlatform {
    explicit QtPlatform(int tickMs = 1000);

    QtSerialPort port;
    QtTimer retry;
    QtTimer rsRetry;
    QtTimer timer1;
    QtEventPump pump;
};

}  // namespace zx917
