// What the rooms below came to, shown: the command line's refusals and pages, start-up's
// news, a failed write to standard output. Each with its status where the program ends.
#pragma once

#include "cmdline/command_line.h"
#include "dos/dos.h"

namespace program::quorvel {

// Shows the page asked for or the refusal's message (not for Verdict::kList) and returns
// the status the program ends with.
int answer(const cmdline::Reading& reading);

// Shows a line for each drive refused; false, with its message shown, when the code page
// named is unknown: the program ends then with kExitInvalidSwitch.
bool show_startup(const dos::Startup& startup);

// The line on standard error when standard output cannot be written.
void report_output_failure(int error);

}  // namespace program::quorvel
