// Every way out of the program goes through end_program(): main catches the ProgramExit,
// flushes standard output and returns the exit status of its ending, so tests can observe an
// exit as a value. The rooms say why the program ends; the program's own room gives each
// ending its status.
#pragma once

namespace console {

enum class Ending {
    kNormal,         // also the help screen, Ctrl-C at the pause and some refusals
    kFailure,        // the index set, the file index or standard output failed
    kInvalidSwitch,  // a switch or a text of the command line refused
};

struct ProgramExit {
    Ending ending;
};

[[noreturn]] void end_program(Ending ending);

}  // namespace console
