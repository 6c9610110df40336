// Runs a piece of the program in this process with its output captured and its exit, if it
// ends the program, taken as a value.
#pragma once

#include <functional>
#include <string>

namespace support {

struct Outcome {
    int status = -1;  // -1: returned normally
    std::string output;
};

Outcome run_captured(const std::function<void()>& body);

}  // namespace support
