// The command line: the arguments and QUORVEL gathered into one upper-cased text and read
// into the request. The help screen and every refused command line end the program here,
// before anything of the index set is opened.
#pragma once

#include "listing/request.h"

namespace cmdline {
constexpr const char* kEnvironmentVariable = "QUORVEL";
constexpr int kResolverPatternSize = 14;
// Characters an index-set ID may not hold, since the ID is put in front of file names.
constexpr const char* kPathCharacters = "\\:.";
// Asked for as the only argument, as on any other command of the host.
constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";
}  // namespace cmdline

// The current drive and directory with room left for the trailing backslash; ends the
// program with status 8 when it does not fit.
void take_current_directory(char* directory);

// Gathers argv[1..] and QUORVEL and reads them into the request; --help or --version alone
// ends the program with its answer.
void read_arguments(int argc, char** argv, ListingRequest* request);

// Reads the gathered text: the path-and-filespec into `directory` and `pattern`, the switches
// and the ID into `request`.
void read_command_line(const char* text, char* directory, char* pattern, ListingRequest* request);

[[noreturn]] void show_help();
[[noreturn]] void show_version();
