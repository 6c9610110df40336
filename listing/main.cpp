// Quorvel lists the files that the archiver has recorded in its index set, like DIR.
#include "listing/program.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program_exit.h"

int main(int argc, char** argv) {
    dos::secure_standard_streams();
    console::setup();
    dos::startup();
    int status = 0;
    try {
        status = listing::run_quorvel(argc, argv);
    } catch (const dos::ProgramExit& exit) {
        status = exit.status;
    }
    if (!console::flush()) status = dos::kExitFailure;
    return status;
}
