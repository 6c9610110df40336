#include "cmdline/path_resolution.h"

#include <cstring>

#include "cmdline/trailing_backslash.h"
#include "dos/dos.h"
#include "match/match_name.h"
#include "dos/dos_limits.h"
#include "bytes/text_copy.h"

using dos::dos_upper;
using dos::kDosPathSize;

namespace cmdline {
namespace {

constexpr const char* kRootDirectory = "\\";
constexpr const char* kCurrentDirectory = ".";
constexpr const char* kParentDirectory = "..";
// Room for a directory of 99 characters and the "\*.*" that a bare drive appends to it.
constexpr std::size_t kWorkingPathSize = kDosPathSize + 4;

// The text stays as it was when the tail does not fit.
bool append(char* text, const char* tail) {
    const std::size_t length = std::strlen(text);
    return bytes::copy_whole_text(text + length, kWorkingPathSize - length, tail);
}

bool copy(char* into, const char* text) {
    into[0] = '\0';
    return append(into, text);
}

bool ends_with_backslash(const char* text) {
    const std::size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == '\\';
}

bool read_current_directory(char* into) {
    return dos::get_current_directory(into, kWorkingPathSize);
}

// The working path P and pattern F as the steps go.
struct Working {
    char path[kWorkingPathSize];
    char pattern[kWorkingPathSize];
};

// Steps 3 to 7: false when a text does not fit.
bool complete_path(Working* w) {
    char* p = w->path;
    if (p[0] == '\0' && !read_current_directory(p)) return false;
    if (ends_with_backslash(p) && !append(p, match::kEveryName)) return false;
    if (std::strcmp(p, kCurrentDirectory) == 0) {
        dos::change_directory(kRootDirectory);
        if (!read_current_directory(p) || !append(p, match::kEveryName)) return false;
    }
    if (std::strcmp(p, kParentDirectory) == 0) {
        copy(w->pattern, match::kEveryName);
        dos::change_directory(kParentDirectory);
        if (!read_current_directory(p)) return false;
    }
    if (p[0] != '\0' && p[1] == ':') {
        dos::select_drive(dos_upper(p[0]) - 'A');
        const std::size_t length = std::strlen(p);
        if (length == 3 && p[2] == '\\') return append(p, match::kEveryName);
        if (length == 2) {
            return read_current_directory(p) && add_trailing_backslash(p, kWorkingPathSize) &&
                   append(p, match::kEveryName);
        }
        return true;
    }
    const char prefix[] = {static_cast<char>('A' + dos::get_current_drive()), ':', '\0'};
    char relative[kWorkingPathSize];
    return copy(relative, p) && copy(p, prefix) && append(p, relative);
}

// P names no directory: its last component is the pattern and what stands before it must
// name one.
std::int16_t split_off_pattern(Working* w) {
    char* p = w->path;
    std::size_t cut = std::strlen(p);
    while (cut > 0 && p[cut - 1] != '\\' && p[cut - 1] != ':') --cut;
    const std::size_t separator = cut - 1;  // P begins with "X:", so the scan stops by then
    copy(w->pattern, p + cut);
    if (p[separator] != ':') {
        p[p[separator - 1] == ':' ? separator + 1 : separator] = '\0';
        if (dos::change_directory(p) != 0) return resolve::kFailed;
    }
    return read_current_directory(p) ? 0 : resolve::kTooLong;
}

std::int16_t resolve_steps(const char* text, char* directory, char* pattern) {
    Working w = {};
    if (std::strlen(text) > resolve::kMaxInputLength) return resolve::kTooLong;
    copy(w.path, text);
    copy(w.pattern, match::kEveryName);
    if (!complete_path(&w)) return resolve::kTooLong;
    if (dos::change_directory(w.path) == 0) {
        if (!read_current_directory(w.path)) return resolve::kTooLong;
    } else if (const std::int16_t result = split_off_pattern(&w)) {
        return result;
    }
    const std::size_t directory_length = std::strlen(w.path);
    if (directory_length >= kDosPathSize) return resolve::kTooLong;
    std::memcpy(directory, w.path, directory_length + 1);
    const std::size_t pattern_length = std::strlen(w.pattern);
    if (pattern_length > resolve::kMaxPatternLength) return resolve::kFailed;
    std::memcpy(pattern, w.pattern, pattern_length + 1);
    return 0;
}

}  // namespace

std::int16_t resolve_filespec(const char* text, char* directory, char* pattern) {
    // The current directory is only measured here: one too long to be named is refused.
    char current[kDosPathSize];
    if (!dos::get_current_directory(current, sizeof current)) {
        return resolve::kTooLong;
    }
    // Put back exactly, not by its text: a host folder may be named as no DOS path can be.
    const dos::SavedDirectory saved = dos::save_current_directory();
    const std::int16_t result = resolve_steps(text, directory, pattern);
    dos::restore_current_directory(saved);
    return result;
}

}  // namespace cmdline
