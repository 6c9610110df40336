// cmdline/: gathering and reading the command line, path resolution.
//
// The command line: the arguments and QUORVEL gathered into one upper-cased text and read
// into the request. What it comes to is a value: the request, a page asked for, or the
// refusal and what its message shows; the program shows it, before anything of the index
// set is opened.
#pragma once

#include <string>

#include "listing/request.h"

namespace cmdline {
constexpr const char* kEnvironmentVariable = "QUORVEL";
constexpr int kResolverPatternSize = 14;
// Asked for as the only argument, as on any other command of the host.
constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";

// What the command line came to. Each refusal has its message in the program's room.
enum class Verdict {
    kList,            // the request is read: list it
    kShowHelp,        // /H, /?: the DOS program's help screen
    kShowHostHelp,    // --help: the page for the host's shell
    kShowVersion,     // --version, in the form of the host's other commands
    kInvalidSwitch,   // `text`: the command line from the refused switch on
    kArchiveWithDescription,
    kDescriptionWithArchive,
    kInvalidId,
    kIdTooLong,
    kIdTooShort,
    kCommandLineTooLong,        // over `limit` characters
    kCommandLineNotInCodePage,  // a character the chosen code page lacks
    // `text`, as typed or as resolved, over its room of `limit` characters:
    kPathTooLong,
    kPatternTooLong,
    kDirectoryTooLong,
    kResolvedDirectoryTooLong,
    kCurrentDirectoryTooLong,        // over `limit` characters
    kCurrentDirectoryNotInCodePage,  // a name with a character the chosen code page lacks
};

struct Reading {
    Verdict verdict = Verdict::kList;
    std::string text;
    int limit = 0;
};

// The current drive and directory with room left for the trailing backslash; refused when
// it does not fit.
Reading take_current_directory(char* directory);

// Gathers argv[1..] and QUORVEL and reads them into the request; --help or --version alone
// is asked for as such.
Reading read_arguments(int argc, char** argv, listing::ListingRequest* request);

// Reads the gathered text into the request: the path-and-filespec into its directory and
// pattern (the pattern stays as it is when the text begins with '/'), the switches, the ID.
Reading read_command_line(const char* text, listing::ListingRequest* request);

}  // namespace cmdline
