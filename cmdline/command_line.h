// cmdline/: gathering and reading the command line, the help screen, path resolution.
//
// The command line: the arguments and QUORVEL gathered into one upper-cased text and read
// into the request. The help screen and every refused command line end the program here,
// before anything of the index set is opened.
#pragma once

#include "listing/request.h"

namespace cmdline {
constexpr const char* kEnvironmentVariable = "QUORVEL";
constexpr int kResolverPatternSize = 14;
// Asked for as the only argument, as on any other command of the host.
constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";

// The current drive and directory with room left for the trailing backslash; ends the
// program with status 8 when it does not fit.
void take_current_directory(char* directory);

// Gathers argv[1..] and QUORVEL and reads them into the request; --help or --version alone
// ends the program with its answer.
void read_arguments(int argc, char** argv, listing::ListingRequest* request);

// Reads the gathered text into the request: the path-and-filespec into its directory and
// pattern (the pattern stays as it is when the text begins with '/'), the switches, the ID.
void read_command_line(const char* text, listing::ListingRequest* request);

// The DOS program's help screen (/H, /?).
[[noreturn]] void show_help();
// --help: the page for the host's shell.
[[noreturn]] void show_host_help();
// --version, in the form of the host's other commands.
[[noreturn]] void show_version();

}  // namespace cmdline
