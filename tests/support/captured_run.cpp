#include "tests/support/captured_run.h"

#include "console/console.h"
#include "console/program_exit.h"

namespace support {

Outcome run_captured(const std::function<void()>& body) {
    Outcome outcome;
    console::begin_capture();
    try {
        body();
    } catch (const dos::ProgramExit& exit) {
        outcome.status = exit.status;
    }
    outcome.output = console::end_capture();
    return outcome;
}

}  // namespace support
