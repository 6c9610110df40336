#include "tests/support/temp_world.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace support {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 100;

// Deepest first, each entry tried once; what cannot go stays. Not fs::remove_all: under wine it
// goes round without end when a file in a folder below is still open in this process (as the
// index set's files are after an in-process run), for each delete of that file succeeds while
// its entry stays. Links are removed, not followed.
void remove_tree(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator entry(path, error), end; !error && entry != end;
             entry.increment(error)) {
            entries.push_back(entry->path());
        }
        for (const fs::path& entry : entries) remove_tree(entry);
    }
    fs::remove(path, error);
}

}  // namespace

TempWorld::TempWorld() {
    const fs::path folder = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < kNameAttempts && root_.empty(); ++attempt) {
        const fs::path candidate = folder / ("quorvel-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        if (fs::create_directory(candidate, error)) root_ = candidate.u8string();
    }
    if (root_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TempWorld::~TempWorld() {
    remove_tree(fs::u8path(root_));
}

std::string TempWorld::make_dir(const std::string& relative) const {
    std::error_code error;
    fs::create_directories(fs::u8path(path(relative)), error);
    std::string full = path(relative);
    while (!full.empty() && full.back() == '/') full.pop_back();
    return full;
}

void TempWorld::write_file(const std::string& relative, const std::string& content) const {
    std::ofstream out(fs::u8path(path(relative)), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path(relative));
}

std::string TempWorld::read_file(const std::string& relative) const {
    std::ifstream in(fs::u8path(path(relative)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempWorld::exists(const std::string& relative) const {
    std::error_code error;
    return fs::exists(fs::symlink_status(fs::u8path(path(relative)), error));
}

std::map<std::string, std::string> TempWorld::snapshot(const std::string& folder) const {
    std::map<std::string, std::string> files;
    std::error_code error;
    fs::directory_iterator entries(fs::u8path(path(folder)), error);
    if (error) return files;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::string name = entries->path().filename().u8string();
        // Only regular files are read: a link is kept as its target, anything else by its kind.
        const fs::file_status status = fs::symlink_status(entries->path(), error);
        if (error) continue;
        if (fs::is_regular_file(status)) {
            files[name] = read_file(folder + "/" + name);
        } else if (fs::is_symlink(status)) {
            files[name] = "link to " + fs::read_symlink(entries->path(), error).u8string();
        } else {
            files[name] = "special file of kind " + std::to_string(static_cast<int>(status.type()));
        }
    }
    return files;
}

}  // namespace support
