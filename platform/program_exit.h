// Every way out of the program goes through end_program(): main catches the ProgramExit,
// flushes standard output and returns its status, so tests can observe an exit as a value.
#pragma once

struct ProgramExit {
    int status;
};

[[noreturn]] void end_program(int status);
