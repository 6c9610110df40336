// Turns a path-and-filespec as DOS resolves it (drive letters, relative paths, "." and "..")
// into a full directory and a name pattern, by letting the DOS services make candidates
// current. The starting drive and its directory are put back on every return.
#pragma once

#include <cstdint>

namespace cmdline {

namespace resolve {
// Room left in the working path for a drive prefix and "*.*".
constexpr int kMaxInputLength = 94;
constexpr int kMaxPatternLength = 12;
constexpr int kFailed = -1;
constexpr int kTooLong = -2;
}  // namespace resolve

// `directory` (kDosPathSize bytes) may be the same buffer as `text`. `pattern` has room for
// 12 characters and the terminator. -1 when the directory is not found (neither output is
// written) or when the pattern is over 12 characters (only the directory is written). -2,
// with neither output written, when a text does not fit: the input, the current directory,
// or the directory it resolves to. Otherwise 0.
std::int16_t resolve_filespec(const char* text, char* directory, char* pattern);

}  // namespace cmdline
