/*
 * Ends the program by throwing, so destructors run on the way to the handler.
 */
#include "console/program_exit.h"

namespace console {

void end_program(Ending ending) {
    throw ProgramExit{ending};
}

}  // namespace console
