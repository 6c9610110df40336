/*
 * Raises the exit status as an exception, which unwinds the callers' locals.
 */
#include "platform/program_exit.h"

void end_program(int status) {
    throw ProgramExit{status};
}
