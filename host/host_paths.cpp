// Host path texts, the same on every host: a root, then names between separators, in the
// style of POSIX or of Windows.
#include "host/host_paths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

constexpr char kPosixSeparator = '/';
constexpr char kWindowsSeparator = '\\';
constexpr char kDriveMark = ':';
// Drives are counted from 0 for A, so 'A' + 2 gives the letter C in native_drive_folder.
constexpr int kDriveC = 2;

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "C:\" and "\\server\share\"; "\A" and "C:A" depend on a current drive or folder and count
// as relative.
std::size_t windows_root_length(const std::string& path) {
    // The style is fixed because this runs on either host: with the POSIX rules a backslash would
    // be an ordinary character and no share would be found.
    constexpr PathStyle kStyle = PathStyle::kWindows;
    // A bare "C:" is only two characters long, so it fails both tests and counts as relative.
    if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == kDriveMark &&
        is_separator(path[2], kStyle)) {
        return 3;
    }
    if (path.size() < 3 || !is_separator(path[0], kStyle) || !is_separator(path[1], kStyle)) {
        return 0;
    }
    std::size_t at = 2;
    // Takes the server name, then the share name, each with the separator after it if there is
    // one. For "\\srv\pub\x" the index goes 2, 6, 10, and 10 is the root's length; "\\srv\pub"
    // gives 9, without a closing separator. An empty part, as in "\\srv", means there is no root.
    for (int part = 0; part < 2; ++part) {
        const std::size_t start = at;
        while (at < path.size() && !is_separator(path[at], kStyle)) ++at;
        if (at == start) return 0;
        if (at < path.size()) ++at;
    }
    return at;
}

// Empty names (doubled separators) are dropped.
Names split(const std::string& path, std::size_t from, PathStyle style) {
    Names names;
    std::size_t start = from;
    // Going on while start equals the size is harmless: the last name is then empty and is
    // dropped, and end + 1 passes the size and ends the loop. "a//b" gives "a" and "b".
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end], style)) ++end;
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The root as the host writes it, whatever separators it was typed with.
std::string written_root(const std::string& path, PathStyle style) {
    std::string root = path.substr(0, root_length(path, style));
    for (char& c : root) {
        if (is_separator(c, style)) c = separator(style);
    }
    return root;
}

// The root as it is compared: a share is one root with or without its closing separator.
std::string root_key(const std::string& path, PathStyle style) {
    std::string root = written_root(path, style);
    // The size test keeps the POSIX root "/" whole, which would otherwise become an empty key.
    if (root.size() > 1 && root.back() == separator(style)) root.pop_back();
    return root;
}

// Only ASCII letters are folded, one byte for one byte. The bytes of other UTF-8 characters must
// match exactly, and two names of different lengths can never be equal.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// For POSIX "//a" the root is still 1 long; the second slash is left to split, which drops the
// empty name.
std::size_t root_length(const std::string& path, PathStyle style) {
    if (style == PathStyle::kWindows) return windows_root_length(path);
    return !path.empty() && path[0] == kPosixSeparator ? 1 : 0;
}

// Windows takes either slash.
bool is_separator(char c, PathStyle style) {
    return c == kPosixSeparator || (style == PathStyle::kWindows && c == kWindowsSeparator);
}

char separator(PathStyle style) {
    return style == PathStyle::kWindows ? kWindowsSeparator : kPosixSeparator;
}

// Windows' file systems do not tell names apart by case.
bool same_name(const std::string& a, const std::string& b, PathStyle style) {
    return style == PathStyle::kWindows ? same_ignoring_case(a, b) : a == b;
}

std::string root_folder(PathStyle style) {
    return style == PathStyle::kWindows ? native_drive_folder(kDriveC, style)
                                        : std::string(1, kPosixSeparator);
}

// A POSIX host has no drives of its own.
std::string native_drive_folder(int drive, PathStyle style) {
    if (style == PathStyle::kPosix) return "";
    return {static_cast<char>('A' + drive), kDriveMark, kWindowsSeparator};
}

const char* error_text(int error) {
    // The text belongs to the C library, and a later strerror call may overwrite it, so a caller
    // that keeps it has to copy it.
    return std::strerror(error);
}

bool fold_dot_name(const std::string& name, std::vector<std::string>* names) {
    if (name == "..") {
        // With no name left, ".." is still reported as dealt with, so "/../a" folds to "/a".
        if (!names->empty()) names->pop_back();
        return true;
    }
    return name == ".";
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A relative path is first put behind the current folder, then the names are folded onto a list
// and written out again after the root. With "/home/u" current, "a/../b/./c" becomes
// "/home/u/b/c". No link is looked at, so a ".." after a link takes away the link's own name.
std::string make_absolute(const std::string& path, PathStyle style) {
    std::string full = path;
    if (root_length(full, style) == 0) {
        std::string here;
        full = join(current_folder(&here) ? here : root_folder(style), full, style);
    }
    const std::string root = written_root(full, style);
    Names folded;
    for (const std::string& name : split(full, root.size(), style)) {
        if (!fold_dot_name(name, &folded)) folded.push_back(name);
    }
    std::string result = root;
    for (const std::string& name : folded) {
        // The first name needs no separator, because a root that has names after it already ends
        // in one. Only a share root that ends the whole text can lack it.
        if (result.size() > root.size()) result += separator(style);
        result += name;
    }
    return result.empty() ? root_folder(style) : result;
}

// An empty folder gives a name behind a leading separator, not a bare name.
std::string join(const std::string& folder, const std::string& name, PathStyle style) {
    if (!folder.empty() && is_separator(folder.back(), style)) return folder + name;
    return folder + separator(style) + name;
}

// Compares whole names, not text prefixes: "/data/cd" is not in "/data/c", while "/data/c/WP/X"
// gives "WP" and "X". The names keep the spelling of `path` even where case is ignored, and *names
// is left alone when the answer is false.
bool names_below(const std::string& folder, const std::string& path,
                 std::vector<std::string>* names, PathStyle style) {
    const std::size_t folder_root = root_length(folder, style);
    const std::size_t path_root = root_length(path, style);
    if (path.empty() || folder_root == 0 || path_root == 0) return false;
    if (!same_name(root_key(folder, style), root_key(path, style), style)) return false;
    const Names above = split(folder, folder_root, style);
    Names below = split(path, path_root, style);
    if (below.size() < above.size()) return false;
    for (std::size_t i = 0; i < above.size(); ++i) {
        if (!same_name(above[i], below[i], style)) return false;
    }
    below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(above.size()));
    *names = std::move(below);
    return true;
}

// A path that ends in a separator has an empty last name, so "a/b/" gives "" and folder_part then
// gives back the whole path.
std::string file_name(const std::string& path, PathStyle style) {
    std::size_t end = path.size();
    std::size_t start = end;
    while (start > 0 && !is_separator(path[start - 1], style)) --start;
    return path.substr(start, end - start);
}

std::string folder_part(const std::string& path, PathStyle style) {
    return path.substr(0, path.size() - file_name(path, style).size());
}

// Builds a name as long as the target's, held between 1 and 8 bytes: "REPORT.TXT" gives "~" and
// seven characters, "ab" gives "~" and one, and a one-byte name gets no "~". The seed moves on
// through the pointer, so a further call with it goes on along the sequence instead of repeating
// the name. The folder is not consulted about whether the name is taken.
std::string temporary_name(const std::string& path, unsigned long long* seed) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr std::size_t kLongest = 8;
    const std::size_t target = file_name(path).size();
    const std::size_t length = target < 1 ? 1 : target > kLongest ? kLongest : target;
    std::string name = length > 1 ? "~" : "";
    while (name.size() < length) {
        *seed = *seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short cycles, so higher ones are used. The
        // - 1 keeps the closing NUL out of the choice.
        name += kLetters[(*seed >> 33) % (sizeof kLetters - 1)];
    }
    return folder_part(path) + name;
}

bool is_plain_name(const std::string& name, PathStyle style) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // A backslash is refused in the Windows style only; on POSIX it is an ordinary character
        // of a name.
        if (is_separator(c, style)) return false;
    }
    return true;
}

namespace {

// Windows drops a trailing dot or blank from a name it is given: "WP." opens "WP". Such a
// name is looked for among the entries as it is spelt.
bool host_may_respell(const std::string& name) {
    return !name.empty() && (name.back() == '.' || name.back() == ' ');
}

}  // namespace

// The exact name first, so that a folder holding both "wp" and "WP" gives what was typed;
// an entry is there even when it is a dangling link.
bool find_entry_ignoring_case(const std::string& folder, const std::string& name,
                              std::string* found) {
    // A name with a separator, or "..", would make join point outside the folder.
    if (!is_plain_name(name)) return false;
    std::error_code error;
    if (!host_may_respell(name) &&
        fs::exists(fs::symlink_status(fs::u8path(join(folder, name)), error))) {
        *found = name;
        return true;
    }
    fs::directory_iterator entries(fs::u8path(folder), error);
    if (error) return false;
    bool matched = false;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::string entry_name = entries->path().filename().u8string();
        if (!is_plain_name(entry_name) || !same_ignoring_case(entry_name, name)) continue;
        // The exact name can still turn up here, since names ending in a dot or blank skipped the
        // direct look above.
        if (entry_name == name) {
            *found = name;
            return true;
        }
        // Keeping the least name makes the answer independent of the order in which the folder is
        // read: for "wp", with "Wp" and "WP" there, it is "WP". *found is compared only once a
        // match has been stored in it.
        if (!matched || entry_name < *found) *found = entry_name;
        matched = true;
    }
    return matched;
}

bool list_folder_entries(const std::string& folder, std::vector<FolderEntry>* entries) {
    std::error_code error;
    fs::directory_iterator listed(fs::u8path(folder), error);
    if (error) return false;
    // Cleared only after the folder has opened, so a folder that cannot be opened leaves the
    // caller's list as it was.
    entries->clear();
    for (const fs::directory_iterator end; listed != end; listed.increment(error)) {
        if (error) return false;
        const std::string name = listed->path().filename().u8string();
        if (!is_plain_name(name)) continue;
        // Passing an error code keeps a failed look from throwing; the entry is still listed, with
        // that mark false.
        std::error_code ignored;
        // symlink_status looks at a link itself and status follows it. A link to a folder
        // therefore gets neither mark, and a link to a regular file counts as a file.
        const bool folder_itself = fs::is_directory(listed->symlink_status(ignored));
        const bool file = fs::is_regular_file(listed->status(ignored));
        entries->push_back({name, folder_itself, file});
    }
    // A directory iterator promises no order. Strings compare as unsigned bytes, so "WP" comes
    // before "wp", and non-ASCII names come after ASCII ones.
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace host
