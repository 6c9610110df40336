#include "console/program_exit.h"

namespace dos {

void end_program(int status) {
    throw ProgramExit{status};
}

}  // namespace dos
