// The engine's world, built in one place for the wizard, the command line and the tests: the
// shared state, the text tables, the command script and the engine, over the
// platform's serial port, three timers and event pump.
#pragma once

#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/texts.h"
#include "firmware/signature_check.h"
#include "link/command_script.h"
#include "link/engine.h"
#include "link/event_pump.h"
#include "link/serial_port.h"
#include "link/timer.h"

namespace zx917 {

struct Platform {
    SerialPort& port;
    Timer& retry;    // 1000 ms: answer time-outs
    Timer& rsRetry;  // 1000 ms: waits
    Timer& timer1;   // 100 ms: progress while an area is programmed
    EventPump& pump;
    // Milliseconds on a steady clock; the real one when empty.
    std::function<int64_t()> nowMs = {};
};

class World {
public:
    explicit World(const Platform& platform);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The dialogue's part of the main window's load step: no run in progress, the message and
    // question texts, the command script.
    void Load();
    // The serial defaults of every start: port 1, "9600,n,8,1", no handshaking, the port
    // closed; the HEX folder and the terminator in the shared state.
    void InitDefaults(const std::string& programFolder);
    // Load, then InitDefaults: the start of a front end without a main window.
    void Start(const std::string& programFolder);

    AppState app;
    TextTables texts;
    CommandScript script;
    SignatureTrust trust;  // whose firmware may go in: set once at start-up
    const Platform platform;
    Engine engine;
};

}  // namespace zx917
