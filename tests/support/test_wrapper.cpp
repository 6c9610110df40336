#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace support {

// QUORVEL_TEST_WRAPPER, e.g. "valgrind -q --error-exitcode=99": a command line that the
// program under test is run through, blank-separated.
std::vector<std::string> program_command(const std::string& program) {
    std::vector<std::string> command;
    if (const char* wrapper = std::getenv("QUORVEL_TEST_WRAPPER")) {
        std::istringstream words(wrapper);
        for (std::string word; words >> word;) command.push_back(word);
    }
    command.push_back(program);
    return command;
}

}  // namespace support
