// The length of the timers' 1000 ms tick. The shipped program keeps real time; the test build
// (zx917-download-fasttick) takes ZX917_TICK_MS, so that the fault matrix's time-outs pass in
// seconds. The one source compiled apart for each build.
#pragma once

namespace zx917 {

int TickMs(int normalMs);

}  // namespace zx917
