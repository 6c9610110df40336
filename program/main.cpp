// Quorvel lists the files that the archiver has recorded in its index set, like DIR.
#include <string>
#include <vector>

#include "program/program.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/program_exit.h"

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
        status = listing::run_quorvel(static_cast<int>(arguments.size()), pointers.data());
    } catch (const dos::ProgramExit& exit) {
        status = exit.status;
    }
    if (!console::flush()) status = dos::kExitFailure;
    return status;
}
