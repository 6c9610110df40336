// The reasons that the export gives in its reports (the program shows each after
// "quorvel-export: ", and the file it is about), and its progress line.
#pragma once

namespace exporter::messages {
constexpr const char* kProgramName = "quorvel-export";
// Where a message names a file, the name of standard output.
constexpr const char* kStandardOutput = "standard output";
constexpr const char* kNeedsOutput = "the %s format is written to a file: give --output FILE";
constexpr const char* kFormatNotAvailable = "%s: the %s format is not available";
constexpr const char* kBadId = "'%s' is no index-set ID: three characters, none of \\ / : .";
constexpr const char* kBadDirectory =
    "'%s' is no DOS directory: a drive letter, a colon and a path from the root (C:\\WP)";
constexpr const char* kBadPattern = "'%s' is no name pattern: at most 12 characters";
constexpr const char* kDelimitedOnly = "%s is for the csv and tsv formats";
constexpr const char* kColumnsNotForHtml = "the html format shows every column: no --columns";
constexpr const char* kNullAlone =
    "--null writes the paths alone: not with --format, --columns, --no-header or --spreadsheet";
constexpr const char* kBadToday = "'%s' is no date from 1980-01-01 to 2107-12-31 (YYYY-MM-DD)";
// Then the code pages known (code_page::known_names()).
constexpr const char* kUnknownCodePage = "'%s' names no code page: %s";
constexpr const char* kUnknownCodePageVariable = "%s='%s' names no code page: %s";
constexpr const char* kLacksCharacter = "'%s' holds a character that code page %s lacks";
constexpr const char* kFindFormat = "--find writes %s";
constexpr const char* kFindToOutput = "--find writes to standard output: give no --output";
constexpr const char* kNoSetFound = "no index set found%s";
constexpr const char* kSeveralSets =
    "%zu index sets found: name one with --partition and --inside before the image";
constexpr const char* kSetLine = "  --partition=%d --inside=%s   (ID %s, file system %s)";
constexpr const char* kVolumeFault = "partition %d at byte %lld: %s";
constexpr const char* kTableFault = "partition table: %s (its entries tried one by one)";
constexpr const char* kSourceTooLong = "the name is too long for a row: %zu bytes at most";
constexpr const char* kOutputIsImage = "'%s' is the image itself: the export cannot take its place";
constexpr const char* kSubtreeWithoutDirectory = "--subtree needs --directory";
constexpr const char* kOutputIsFileIndex =
    "'%s' is the file index itself: the export cannot take its place";
constexpr const char* kOutputIsIndexSetFile =
    "'%s' is a file of an index set: the export cannot take its place";
constexpr const char* kOutputIsIndexSetFileThere =
    "'%s' is %s, a file of an index set: the export cannot take its place";
constexpr const char* kOutputNotAFile = "'%s' is no regular file: the export cannot take its place";
constexpr const char* kOutputHasJournal =
    "'%s' has a journal beside it, %s, which would apply to the new database: the export "
    "cannot take its place";

constexpr const char* kCutLength =
    "record %lld at byte %lld: the file ends %zu byte(s) into its length word";
constexpr const char* kCutBody =
    "record %lld at byte %lld: cut short: length %u, but %zu byte(s) follow";
constexpr const char* kOverLong = "record %lld at byte %lld: length %u is over %u";
constexpr const char* kReadError = "record %lld at byte %lld: %s";
constexpr const char* kShortRecords =
    "%lld record(s) too short to hold a file's fields left out, the first: record %lld at byte "
    "%lld";
constexpr const char* kProgress = "\r%s: %lld records, %d%%";
}  // namespace exporter::messages
