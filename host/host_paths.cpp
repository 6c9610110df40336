// Host path texts, the same on every host: a root, then names between separators.
#include "host/host_paths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// Empty names (doubled separators) are dropped.
Names split(const std::string& path, std::size_t from) {
    Names names;
    std::size_t start = from;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The root as the host writes it, whatever separators it was typed with.
std::string written_root(const std::string& path) {
    std::string root = path.substr(0, root_length(path));
    for (char& c : root) {
        if (is_separator(c)) c = separator();
    }
    return root;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string make_absolute(const std::string& path) {
    std::string full = path;
    if (root_length(full) == 0) {
        std::string here;
        full = join(current_folder(&here) ? here : root_folder(), full);
    }
    const std::string root = written_root(full);
    Names folded;
    for (const std::string& name : split(full, root.size())) {
        if (name == ".") continue;
        if (name == "..") {
            if (!folded.empty()) folded.pop_back();
            continue;
        }
        folded.push_back(name);
    }
    std::string result = root;
    for (const std::string& name : folded) {
        if (result.size() > root.size()) result += separator();
        result += name;
    }
    return result.empty() ? root_folder() : result;
}

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && is_separator(folder.back())) return folder + name;
    return folder + separator() + name;
}

bool names_below(const std::string& folder, const std::string& path,
                 std::vector<std::string>* names) {
    const std::size_t folder_root = root_length(folder);
    const std::size_t path_root = root_length(path);
    if (path.empty() || folder_root == 0 || path_root == 0) return false;
    if (!same_name(written_root(folder), written_root(path))) return false;
    const Names above = split(folder, folder_root);
    Names below = split(path, path_root);
    if (below.size() < above.size()) return false;
    for (std::size_t i = 0; i < above.size(); ++i) {
        if (!same_name(above[i], below[i])) return false;
    }
    below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(above.size()));
    *names = std::move(below);
    return true;
}

std::string file_name(const std::string& path) {
    std::size_t end = path.size();
    std::size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    return path.substr(start, end - start);
}

bool is_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (is_separator(c)) return false;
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
        if (entry_name == name) {
            *found = name;
            return true;
        }
        if (!matched || entry_name < *found) *found = entry_name;
        matched = true;
    }
    return matched;
}

}  // namespace host
