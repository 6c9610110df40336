// Standard output, the program's only output stream. Every text the program shows goes
// through print(); tests can capture it instead of letting it reach the terminal.
#pragma once

#include <string>

namespace console {

// Fully buffered output when standard output is not a terminal.
void setup();

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void flush();

// Test support: while capturing, print() appends to a string instead of writing.
void begin_capture();
std::string end_capture();

}  // namespace console
