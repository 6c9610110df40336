#include "tests/support/captured_run.h"

#include "console/console.h"
#include "console/program_exit.h"
#include "program/quorvel/exit_status.h"

namespace support {

Outcome run_captured(const std::function<void()>& body) {
    Outcome outcome;
    console::begin_capture();
    try {
        body();
    } catch (const console::ProgramExit& exit) {
        outcome.status = program::quorvel::exit_status(exit.ending);
    }
    outcome.output = console::end_capture();
    return outcome;
}

}  // namespace support
