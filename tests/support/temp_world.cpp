#include "tests/support/temp_world.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempWorld::TempWorld() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

TempWorld::~TempWorld() {
    nftw(
        root_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string TempWorld::make_dir(const std::string& relative) const {
    std::string full = root_;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (end > start) {
            full += "/" + relative.substr(start, end - start);
            mkdir(full.c_str(), 0777);
        }
        start = end + 1;
    }
    return full;
}

void TempWorld::write_file(const std::string& relative, const std::string& content) const {
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path(relative));
}

std::string TempWorld::read_file(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempWorld::exists(const std::string& relative) const {
    struct stat info;
    return lstat(path(relative).c_str(), &info) == 0;
}

std::map<std::string, std::string> TempWorld::snapshot(const std::string& folder) const {
    std::map<std::string, std::string> files;
    DIR* dir = opendir(path(folder).c_str());
    if (!dir) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path(folder + "/" + name);
        struct stat info;
        if (lstat(full.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) {
            files[name] = read_file(folder + "/" + name);
        } else if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(full.c_str(), target, sizeof target);
            files[name] = "link to " + std::string(target, length > 0 ? length : 0);
        } else {
            files[name] = "special file of mode " + std::to_string(info.st_mode);
        }
    }
    closedir(dir);
    return files;
}
