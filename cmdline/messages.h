// The texts of the command line and the help screen.
#pragma once

namespace cmdline::messages {
// The %s takes the rest of the command line, not one switch: for /S/Q/P, read_switches steps past
// the unknown switch's slash and stops at Q/P.
constexpr const char* kInvalidSwitch = "%s is not a valid switch parameter.\n";
// The switch read second is named first: /D/A ends here, /A/D in the next text.
constexpr const char* kArchiveWithDescription = "/A and /D cannot be used together\n";
constexpr const char* kDescriptionWithArchive = "/D and /A cannot be used together\n";
// Shown when no colon follows /ID as well as when is_valid_id refuses the characters.
constexpr const char* kInvalidId = "Invalid ID parameter.  Proper usage is /ID:xxx\n";
// The 3 is spelled out here and below, while read_id_switch counts by index_set::kIdLength: change
// them together.
constexpr const char* kIdTooLong = "/ID parameter is limited to 3 characters\n";
constexpr const char* kIdTooShort = "/ID parameter must me at least 3 characters long\n";

// The arguments and QUORVEL share this room, joined with nothing between: 60 characters and 40
// more are refused, the limit being 99.
constexpr const char* kCommandLineTooLong =
    "The command line is too long: it has room for %d characters\n";
constexpr const char* kPathTooLong = "%s is too long: a path has room for %d characters\n";
// The %s takes only what follows the last backslash or colon typed.
constexpr const char* kPatternTooLong =
    "%s is too long for a file pattern: a pattern has room for %d characters\n";
// The limit is 98: the trailing backslash and the NUL take the other two bytes.
constexpr const char* kDirectoryTooLong =
    "%s is too long: a directory has room for %d characters\n";
constexpr const char* kResolvedDirectoryTooLong =
    "%s names a directory too long: a directory has room for %d characters\n";
constexpr const char* kCurrentDirectoryTooLong =
    "The current directory is too long: a directory has room for %d characters\n";
// The Reading has an empty text for this verdict, so the code page's name must be supplied
// separately.
constexpr const char* kCurrentDirectoryNotInCodePage =
    "The current directory's name holds a character that code page %s lacks\n";
constexpr const char* kCommandLineNotInCodePage =
    "The command line holds a character that code page %s lacks\n";

// The maker's notice, then the version's major and minor number.
constexpr const char* kHelpTitleFormat = "Quorvel             %s            Version %s";
constexpr const char* kVersionFormat = "quorvel %s\n";
// Entry 0 is null and must be replaced before printing; no entry ends in a newline.
constexpr const char* kHelpLines[] = {
    nullptr,  // the title line, made from kHelpTitleFormat
    " ",
    " Quorvel is a companion to VEXMARLO that lists lists all archived files",
    " in any directory.  Use it like the DOS DIR command to determine what",
    " files have been archived.",
    " ",
    "  Usage:  Quorvel <path\\filespec> <switches>",
    " ",
    " The following are examples of usage",
    " ",
    " Command:              Displays all files that have been archived from...",
    " ",
    "  Quorvel                The current directory",
    "  Quorvel C:\\            The C:\\ directory",
    "  Quorvel C:\\WP /S       All files from the \\WP directory down",
    "  Quorvel /P             All files in the current directory, with PAUSE",
    "  Quorvel C:\\WP\\*.DOC    All the .DOC files in the \\WP directory",
    " ",
    " Valid switches are:",
    " ",
    " /S=Sytem  /P=Pause  /D=Show description  /C=Show only active files",
    " /L=Show deLeted files   /X=Show eXpired files  /X/L/C may be combined.",
};
}  // namespace cmdline::messages
