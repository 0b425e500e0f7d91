/*
 * Builds the engine over the platform's port, timers and pump, with the shared state and command
 * script it owns. Load clears the run and fills the texts and script, InitDefaults sets the port
 * and state defaults, and Start runs both in that order.
 */
#include "session/world.h"

#include "link/port_defaults.h"

namespace zx917 {

World::World(const Platform& p)
    : platform(p),
      engine(EngineParts{.app = app,
                         .script = script,
                         .port = p.port,
                         .retry = p.retry,
                         .rsRetry = p.rsRetry,
                         .timer1 = p.timer1,
                         .pump = p.pump,
                         .nowMs = p.nowMs}) {}

void World::Load() {
    app.ScriptStep = kNoRun;
    InitMessages(texts);
    InitCommandScript(script);
}

void World::InitDefaults(const std::string& programFolder) {
    // Qualified, because the bare name inside the class would find this member and recurse.
    zx917::InitDefaults(app, platform.port, programFolder);
}

void World::Start(const std::string& programFolder) {
    Load();
    InitDefaults(programFolder);
}

}  // namespace zx917
