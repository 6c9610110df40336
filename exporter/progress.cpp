/*
 * Draws the progress line: the constructor starts the clock, show() redraws at intervals, and
 * finish() wipes the line if one was drawn.
 */
#include "exporter/progress.h"

#include <cstdio>

#include "exporter/messages.h"
#include "host/host.h"

namespace exporter {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRedrawSeconds = 0.2;

}  // namespace

Progress::Progress(bool wanted, long long total_bytes)
    : on_(wanted && host::stderr_is_terminal()), total_(total_bytes) {
    if (on_) start_ = last_ = host::monotonic_seconds();
}

void Progress::show(std::int64_t records, std::int64_t bytes) {
    const double now = host::monotonic_seconds();
    // Both times start equal, so the one-second wait governs the first line and the 0.2 seconds
    // the later ones.
    if (now - start_ < kQuietSeconds || now - last_ < kRedrawSeconds) return;
    last_ = now;
    // Multiplied before the integer division: 50 of 200 bytes gives 25, where 50 / 200 first would
    // give 0.
    const int percent = total_ > 0 ? static_cast<int>(100 * bytes / total_) : 0;
    char line[128];
    const int length = std::snprintf(line, sizeof line, messages::kProgress, messages::kProgramName,
                                     static_cast<long long>(records), percent);
    if (length > 0) host::write_diagnostic(line, static_cast<std::size_t>(length));
    shown_ = true;
}

void Progress::finish() {
    if (!shown_) return;
    // Back to the start of the line, blanked.
    constexpr char kClear[] = "\r\033[K";
    host::write_diagnostic(kClear, sizeof kClear - 1);
    shown_ = false;
}

}  // namespace exporter
