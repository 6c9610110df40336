// program/quorvel_export/: quorvel-export's main, its options, its messages and exit statuses,
// above the export's writers.
//
// The program's own texts (the usage, the help, the refusals of the command line), and the
// showing of every report the export hands up.
#pragma once

#include "exporter/report.h"

namespace program::quorvel_export {

namespace messages {
constexpr const char* kUsageLine =
    "Usage: quorvel-export [OPTION]... [SOURCE]...\n"
    "  or:  quorvel-export --find [OPTION]... SOURCE...\n";
constexpr const char* kTryHelp = "Try 'quorvel-export --help' for more information.\n";
// --help: the introduction, then the options (their table's), then kHelpEnd.
constexpr const char* kHelpIntroduction =
    "Write the records of an index set for spreadsheets, scripts and databases, or\n"
    "as one HTML page to browse them in a web browser. SOURCE is a folder that\n"
    "holds the index set (default: the current folder) or a disk image that holds\n"
    "one; only its file index is read, and nothing in SOURCE is created or changed.\n"
    "\n";
// After the formats of --format's help, for each that this build lacks: its name and why.
constexpr const char* kFormatLacking = " (no %s: %s)";
// After the options' help (made from their table), and then kImagesRead or kImagesNotRead.
constexpr const char* kHelpEnd =
    "\n"
    "Exit status: 0 when the export is complete, 1 when the index set cannot be\n"
    "read or the output cannot be written, 2 for a usage error (also when an image\n"
    "holds several index sets and none is named).\n"
    "\n"
    "Full documentation: man quorvel-export\n";
constexpr const char* kMissingArgument = "option '%s' requires an argument";
constexpr const char* kShortMissingArgument = "option requires an argument -- '%c'";
constexpr const char* kNoArgumentAllowed = "option '%s' doesn't allow an argument";
constexpr const char* kAmbiguousOption = "option '%s' is ambiguous; possibilities:%s";
constexpr const char* kEmptyValue = "option '%s' takes no empty value";
constexpr const char* kInvalidOption = "invalid option -- '%c'";
constexpr const char* kUnrecognizedOption = "unrecognized option '%s'";
constexpr const char* kUnknownFormat = "'%s' names no format: %s";
constexpr const char* kUnknownColumn = "'%s' names no column: %s";
constexpr const char* kColumnTwice = "'%s' is named twice in --columns";
constexpr const char* kBadStatus = "'%s' names no status: active, deleted or expired";
constexpr const char* kImagesRead =
    "Disk images read: raw (also split: .001, .002...), E01, VHD, VMDK and ISO;\n"
    "partition tables DOS (MBR) and GPT, or none; file systems FAT, exFAT, NTFS,\n"
    "ISO 9660, ext2/3/4 and what else The Sleuth Kit reads.\n";
constexpr const char* kImagesNotRead = "This build reads no disk images: SOURCE is a folder.\n";
constexpr const char* kBadPartition = "'%s' is no partition number (0 to 9999)";
constexpr const char* kChoiceWithoutSource =
    "--partition and --inside name the SOURCE that follows them, once each";
}  // namespace messages

// A report of the export on standard error: "quorvel-export: ", the file it is about and ": ",
// the reason, a line end; after a usage error, the line that points to --help.
void show_report(const exporter::Report& report);

}  // namespace program::quorvel_export
