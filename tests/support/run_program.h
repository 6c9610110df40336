// Runs a program the way a user would, with a clean environment, and collects what it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace support {

struct RunResult {
    std::string output;  // standard output
    std::string errors;  // standard error (the program must leave it empty)
    int status = -1;     // exit status, or 128 + signal
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// How the program's standard streams are set up, beyond a pipe for each.
struct RunOptions {
    std::string input;
    std::vector<int> closed;          // descriptors closed in the child before it starts
    std::string output_file;          // standard output to this file instead of the pipe
    bool output_closed_early = false;  // the pipe's reading end closed before the child starts
    bool ignore_sigpipe = false;       // the child starts with SIGPIPE ignored
    // Standard output's pipe left in O_NONBLOCK, as a parent may leave it, and read only after
    // a while, so that the program finds it full.
    bool output_non_blocking = false;
    int timeout_seconds = 120;         // then the child is killed, and the test fails
    // Standard output and error as written: on Windows their CRLF line ends are otherwise
    // given as LF, so that one expected text serves both hosts.
    bool keep_line_ends = false;
    // A command that the program is started through (setpriv, unshare), in front of it.
    std::vector<std::string> started_through;
};

RunResult run_program(const std::vector<std::string>& argv, const Environment& environment,
                      const std::string& folder, const RunOptions& options);
// The program under test run through QUORVEL_TEST_WRAPPER where it is set (tests/valgrind
// sets it): the command line to give run_program.
std::vector<std::string> program_command(const std::string& program);
inline RunResult run_program(const std::vector<std::string>& argv, const Environment& environment,
                             const std::string& folder, const std::string& input = "") {
    RunOptions options;
    options.input = input;
    return run_program(argv, environment, folder, options);
}

}  // namespace support
