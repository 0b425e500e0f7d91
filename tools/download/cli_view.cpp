/*
 * Shows download progress on stderr. The setters store range, value, byte text and remaining time,
 * and draw prints only between the animation's start and stop. On a terminal it rewrites one line
 * at most every 100 ms; otherwise it prints a new line at each new tens digit of the percentage,
 * or every 10 s.
 */
#include "download/cli_view.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace zx917 {

namespace {
constexpr auto kTtyRedraw = std::chrono::milliseconds(100);
constexpr auto kPlainEvery = std::chrono::seconds(10);
}  // namespace

CliView::CliView() : tty_(::isatty(STDERR_FILENO) != 0) {}

void CliView::setProgressRange(int32_t minimum, int32_t maximum) {
    min_ = minimum;
    max_ = maximum;
}

void CliView::setProgressValue(int32_t value) {
    value_ = value;
    if (onProgress) onProgress(value_, max_, remaining_);
    draw();
}

void CliView::setByteLabel(const std::string& text) {
    bytes_ = text;
    draw();
}

void CliView::setRemainingTime(int page, const std::string& text) {
    // Page 2's time is an estimate made before the transfer; it is stored, not drawn.
    if (page == 2) {
        estimate = text;
        return;
    }
    if (text == remaining_) return;
    remaining_ = text;
    // Repeated text returns early above, so "00:00" reaches onProgress once.
    if (onProgress && text == "00:00") onProgress(value_, max_, remaining_);  // the end: said once
    draw();
}

void CliView::setAnimationPlaying(bool playing) {
    if (playing) {
        active_ = true;
        draw(true);
    } else if (active_) {
        draw(true);
        active_ = false;
        if (tty_ && !silent) std::cerr << std::endl;
    }
}

void CliView::draw(bool force) {
    if (!active_ || silent) return;
    const auto now = std::chrono::steady_clock::now();
    const int span = max_ - min_;
    // For a range of 0 to 2000 and a value of 500, this gives 25; an empty range gives 0.
    const int percent = span > 0 ? static_cast<int>(100.0 * (value_ - min_) / span) : 0;
    if (!force) {
        if (tty_ && now - lastDraw_ < kTtyRedraw) return;
        // Plain output skips 25 to 34 within 10 s, but prints at 40.
        if (!tty_ && percent / 10 == lastPercent_ / 10 && now - lastDraw_ < kPlainEvery) return;
    }
    lastDraw_ = now;
    lastPercent_ = percent;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%3d%%  %s  remaining %s", percent, bytes_.c_str(),
                  remaining_.empty() ? "--:--" : remaining_.c_str());
    if (tty_) {
        // "\r\x1b[K" returns to the line's start and clears it before rewriting.
        std::cerr << "\r\x1b[K" << buf << std::flush;
    } else {
        std::cerr << buf << std::endl;
    }
}

}  // namespace zx917
