// Every way out of the program goes through end_program(): main catches the ProgramExit,
// flushes standard output and returns its status, so tests can observe an exit as a value.
#pragma once

namespace dos {

// The program's exit statuses.
constexpr int kExitNormal = 0;   // also the help screen, Ctrl-C at the pause and some refusals
constexpr int kExitFailure = 8;  // the index set or the file index cannot be read
constexpr int kExitInvalidSwitch = 255;

struct ProgramExit {
    int status;
};

[[noreturn]] void end_program(int status);

}  // namespace dos
