// The texts that the index set's start-up and the file-index reader print.
#pragma once

namespace index_set::messages {
// One message in pieces, to be printed in this order; the line breaks are part of the texts.
constexpr const char* kIndexesNotFound[] = {
    "Archive indexes not found.  Possible reasons are:\n\n",
    "   1)  Quorvel.EXE must be found on the same drive/directory as VEXMARLO\n",
    "   2)  An invalid /ID has been used.\n",
};
constexpr const char* kOptionsOpenError = "Error opening options/status file";
// The number is IndexSetOpening::error.
constexpr const char* kOptionsReadError = "Error %d reading options file";
// Both conversions take an int, while IndexSetOpening::got is a long and the record size a size_t,
// so the arguments need casts.
constexpr const char* kOptionsTooShort = "Invalid options file.  %d characters read, %d expected";
// Takes IndexSetOpening::path, which is filled for this fault alone.
constexpr const char* kWorkFileOpenError = "File open error on %s";
constexpr const char* kVolumeCreateError = "Error creating volume index file...";
constexpr const char* kVolumeOpenError = "Error opening volume index file";
constexpr const char* kFileIndexCreateError = "Error creating file index file...";
constexpr const char* kFileIndexOpenError = "Error opening file index file";
constexpr const char* kGroupCreateError = "Error creating group index file...";
constexpr const char* kGroupOpenError = "Error opening group index file";
// Ends its own line, as the code page message does; the open and create errors above leave that to
// whoever prints them.
constexpr const char* kProgramPathTooLong =
    "The program's path is too long: an index path has room for %d characters\n";
constexpr const char* kProgramPathNotInCodePage =
    "The program's directory's name holds a character that code page %s lacks\n";

constexpr const char* kSeekError = "IOMF-seek error on FILHAND";
constexpr const char* kLengthReadError = "RFR-Error %d reading file index len...";
constexpr const char* kIncorrectLength = "RFR-Incorrect length, expected %d, received %d";
constexpr const char* kBodyReadError = "RFR-Error %d reading file index file...";
// The length is unsigned and the limit signed: a length word of 600 is reported against 576.
constexpr const char* kLengthOverLimit = "RFR-Record length %u is over the limit of %d\n";
}  // namespace index_set::messages
