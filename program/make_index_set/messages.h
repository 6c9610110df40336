// Every text the writer shows: the usage, the help, the messages. The name it goes by comes
// from the build (QUORVEL_WRITER_NAME), as it is installed.
#pragma once

namespace program::make_index_set::messages {

// QUORVEL_WRITER_NAME must expand to a quoted string literal: here it fills an array, and below it
// is joined to the literals beside it, so an unquoted name would not compile.
constexpr char kName[] = QUORVEL_WRITER_NAME;
constexpr char kUsage[] = "usage: " QUORVEL_WRITER_NAME
                          " [--id XXX] DESCRIPTION_FILE OUTPUT_FOLDER\n"
                          "       " QUORVEL_WRITER_NAME " --help | --version\n";
constexpr char kHelpText[] =
    "Writes the index set that DESCRIPTION_FILE describes into OUTPUT_FOLDER, which is\n"
    "created if missing: XXXMARLO.DAT, XXXVOLIX.DAT, XXXFILIX.DAT and XXXGRPIX.DAT, with XXX\n"
    "from --id, else from the description's id, else VEX. Other files in the folder are\n"
    "left alone; a bad description or a failed write leaves the folder as it was.\n"
    "\n"
    "The description has one \"key = value\" a line; [record] begins a record, [raw] a\n"
    "stretch of raw bytes; a line beginning with # is a comment. For example:\n"
    "\n"
    "    [record]\n"
    "    name = LETTER.DOC\n"
    "    size = 1234\n"
    "    date = 1992-01-05\n"
    "    directory = C:\\WP\\\n"
    "\n"
    "A directory is stored as the listing compares it, upper-cased and ended by a\n"
    "backslash (c:\\wp becomes C:\\WP\\); one without a drive letter, colon and\n"
    "backslash, or with a /, an empty name, . or .., is refused.\n"
    "\n"
    "The keys:\n";
// Begins with an empty line, which parts it from the keys above it.
constexpr char kHelpEnd[] =
    "\n"
    "Exit status: 0 when the set is written, 1 for a bad description or a file that cannot\n"
    "be read or written, 2 for bad usage. More in the manual page " QUORVEL_WRITER_NAME "(1).\n";

// "NAME: cannot WHAT PATH: REASON"; WHAT is one of these.
constexpr char kCannot[] = "cannot ";
constexpr char kRead[] = "read";
constexpr char kWrite[] = "write";
constexpr char kRemove[] = "remove";
constexpr char kMakeFolder[] = "make the folder";

constexpr char kIdNeedsValue[] = "--id needs an index-set ID";
// Ends in a space, so that the option can follow directly.
constexpr char kUnknownOption[] = "unknown option ";
constexpr char kExpectedOperands[] = "expected a description file and a folder";

}  // namespace program::make_index_set::messages
