// The texts of quorvel-export. Each message is "quorvel-export: " and then one of these.
#pragma once

namespace exporter::messages {
// Other texts here spell this name out themselves (kUsageLine, kTryHelp, kHelpEnd), so a rename
// has to change those literals too.
constexpr const char* kProgramName = "quorvel-export";
// The brackets carry meaning: SOURCE may be left out in the first form but not after --find.
constexpr const char* kUsageLine =
    "Usage: quorvel-export [OPTION]... [SOURCE]...\n"
    "  or:  quorvel-export --find [OPTION]... SOURCE...\n";
// Ends its own line, unlike the one-line messages from kMissingArgument on, which leave the line
// end to whoever prints them.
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
// Where a message names a file, the name of standard output.
constexpr const char* kStandardOutput = "standard output";
constexpr const char* kMissingArgument = "option '%s' requires an argument";
// Takes one character where kMissingArgument takes a string. Passing a string for %c, or a
// character for %s, is undefined behaviour.
constexpr const char* kShortMissingArgument = "option requires an argument -- '%c'";
constexpr const char* kNoArgumentAllowed = "option '%s' doesn't allow an argument";
// No space stands before the second %s, so the list of possibilities has to bring its own in front
// of each name.
constexpr const char* kAmbiguousOption = "option '%s' is ambiguous; possibilities:%s";
constexpr const char* kEmptyValue = "option '%s' takes no empty value";
constexpr const char* kInvalidOption = "invalid option -- '%c'";
constexpr const char* kUnrecognizedOption = "unrecognized option '%s'";
constexpr const char* kUnknownFormat = "'%s' names no format: %s";
constexpr const char* kNeedsOutput = "the %s format is written to a file: give --output FILE";
constexpr const char* kFormatNotAvailable = "%s: the %s format is not available";
constexpr const char* kBadId = "'%s' is no index-set ID: three characters, none of \\ / : .";
// The doubled backslash is C++ escaping: the user sees C:\WP.
constexpr const char* kBadDirectory =
    "'%s' is no DOS directory: a drive letter, a colon and a path from the root (C:\\WP)";
constexpr const char* kBadPattern = "'%s' is no name pattern: at most 12 characters";
constexpr const char* kUnknownColumn = "'%s' names no column: %s";
constexpr const char* kColumnTwice = "'%s' is named twice in --columns";
constexpr const char* kDelimitedOnly = "%s is for the csv and tsv formats";
constexpr const char* kColumnsNotForHtml = "the html format shows every column: no --columns";
constexpr const char* kNullAlone =
    "--null writes the paths alone: not with --format, --columns, --no-header or --spreadsheet";
constexpr const char* kBadStatus = "'%s' names no status: active, deleted or expired";
// The range is that of a DOS date, whose year is seven bits counted from 1980: 1980 + 127 = 2107.
constexpr const char* kBadToday = "'%s' is no date from 1980-01-01 to 2107-12-31 (YYYY-MM-DD)";
// Then the code pages known (code_page::known_names()).
constexpr const char* kUnknownCodePage = "'%s' names no code page: %s";
// Three strings, in this order: the variable's name, the value it holds, and the list of known
// names.
constexpr const char* kUnknownCodePageVariable = "%s='%s' names no code page: %s";
constexpr const char* kLacksCharacter = "'%s' holds a character that code page %s lacks";
constexpr const char* kImagesRead =
    "Disk images read: raw (also split: .001, .002...), E01, VHD, VMDK and ISO;\n"
    "partition tables DOS (MBR) and GPT, or none; file systems FAT, exFAT, NTFS,\n"
    "ISO 9660, ext2/3/4 and what else The Sleuth Kit reads.\n";
constexpr const char* kImagesNotRead = "This build reads no disk images: SOURCE is a folder.\n";
constexpr const char* kBadPartition = "'%s' is no partition number (0 to 9999)";
constexpr const char* kChoiceWithoutSource =
    "--partition and --inside name the SOURCE that follows them, once each";
constexpr const char* kFindFormat = "--find writes %s";
constexpr const char* kFindToOutput = "--find writes to standard output: give no --output";
// The %s touches the word before it: an empty string ends the message there, and any other has to
// begin with its own separator.
constexpr const char* kNoSetFound = "no index set found%s";
constexpr const char* kSeveralSets =
    "%zu index sets found: name one with --partition and --inside before the image";
// The first half is written as the options themselves, so that it can be typed before the image as
// kSeveralSets asks. The value of --inside gets no quotes here.
constexpr const char* kSetLine = "  --partition=%d --inside=%s   (ID %s, file system %s)";
constexpr const char* kVolumeFault = "partition %d at byte %lld: %s";
constexpr const char* kTableFault = "partition table: %s (its entries tried one by one)";
// The number is the limit, not the length of the name that was refused.
constexpr const char* kSourceTooLong = "the name is too long for a row: %zu bytes at most";
constexpr const char* kOutputIsImage = "'%s' is the image itself: the export cannot take its place";
constexpr const char* kSubtreeWithoutDirectory = "--subtree needs --directory";
constexpr const char* kOutputIsFileIndex =
    "'%s' is the file index itself: the export cannot take its place";
constexpr const char* kOutputIsIndexSetFile =
    "'%s' is a file of an index set: the export cannot take its place";
// The output as it was given comes first, then the index-set file it turns out to be.
constexpr const char* kOutputIsIndexSetFileThere =
    "'%s' is %s, a file of an index set: the export cannot take its place";
constexpr const char* kOutputNotAFile = "'%s' is no regular file: the export cannot take its place";
// The output's name comes first, then the journal's.
constexpr const char* kOutputHasJournal =
    "'%s' has a journal beside it, %s, which would apply to the new database: the export "
    "cannot take its place";

// The numbers for %lld have to be long long. std::int64_t is plain long on some platforms, so it
// needs a cast there.
constexpr const char* kCutLength =
    "record %lld at byte %lld: the file ends %zu byte(s) into its length word";
// The first length is what the record claims, the second what the file still has, as in "length
// 120, but 40 byte(s) follow".
constexpr const char* kCutBody =
    "record %lld at byte %lld: cut short: length %u, but %zu byte(s) follow";
// The length found, then the limit. Both are %u, so no compiler warning shows them swapped.
constexpr const char* kOverLong = "record %lld at byte %lld: length %u is over %u";
constexpr const char* kReadError = "record %lld at byte %lld: %s";
// The count of records left out comes first, then the number and offset of the first one. All
// three are %lld, so a wrong order goes unnoticed.
constexpr const char* kShortRecords =
    "%lld record(s) too short to hold a file's fields left out, the first: record %lld at byte "
    "%lld";
// Starts with a carriage return and has no line end, so each print overwrites the last on a
// terminal. A shorter text leaves the tail of a longer one standing, and whatever is printed next
// shares the line unless it is ended first. The doubled %% prints one percent sign.
constexpr const char* kProgress = "\r%s: %lld records, %d%%";
}  // namespace exporter::messages
