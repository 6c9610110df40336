// Runs a piece of the program in this process with its output captured; the status is the
// caller's to fill in from what the piece returned.
#pragma once

#include <functional>
#include <string>

namespace support {

struct Outcome {
    int status = -1;  // -1: none given
    std::string output;
};

Outcome run_captured(const std::function<void()>& body);

}  // namespace support
