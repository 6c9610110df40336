// Quorvel lists the files that the archiver has recorded in its index set, like DIR.
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_exit.h"
#include "dos/dos.h"
#include "program/quorvel/exit_status.h"
#include "program/quorvel/program.h"

int main(int argc, char** argv) {
    dos::secure_standard_streams();
    console::setup();
    std::vector<std::string> arguments = dos::arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    int status = 0;
    try {
        dos::startup();
        status = program::quorvel::run_quorvel(static_cast<int>(arguments.size()), pointers.data());
    } catch (const console::ProgramExit& exit) {
        status = program::quorvel::exit_status(exit.ending);
    }
    if (!console::flush()) status = program::quorvel::kExitFailure;
    return status;
}
