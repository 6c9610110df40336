/*
 * Captures what a body prints between begin and end, leaving `status` at its default.
 */
#include "tests/support/captured_run.h"

#include "console/console.h"

namespace support {

Outcome run_captured(const std::function<void()>& body) {
    Outcome outcome;
    console::begin_capture();
    body();
    outcome.output = console::end_capture();
    return outcome;
}

}  // namespace support
