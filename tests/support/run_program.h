// Runs a program the way a user would, with a clean environment, and collects what it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunResult {
    std::string output;  // standard output
    std::string errors;  // standard error (the program must leave it empty)
    int status = -1;     // exit status, or 128 + signal
};

using Environment = std::vector<std::pair<std::string, std::string>>;

RunResult run_program(const std::vector<std::string>& argv, const Environment& environment,
                      const std::string& folder, const std::string& input = "");
