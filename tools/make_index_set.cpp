// make_index_set: writes an index set (and, for tests, damaged ones) from a text description,
// for trying the listing and for its tests. See tools/README.md for the description format.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/index_set_text.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr char kUsage[] =
    "usage: make_index_set [--id XXX] DESCRIPTION_FILE OUTPUT_FOLDER\n"
    "Writes XXXMARLO.DAT, XXXVOLIX.DAT, XXXFILIX.DAT and XXXGRPIX.DAT (XXX from the\n"
    "description, VEX by default, or from --id) into OUTPUT_FOLDER, which is created if\n"
    "missing. Other files in the folder are left alone.\n";
constexpr char kOptionsFile[] = "MARLO.DAT";
constexpr char kVolumeIndexFile[] = "VOLIX.DAT";
constexpr char kFileIndexFile[] = "FILIX.DAT";
constexpr char kGroupIndexFile[] = "GRPIX.DAT";
constexpr char kWorkFile[] = "DISK.FIL";

// Every message of the tool goes to standard output; the text is never a format.
void say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

CalendarDate host_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CalendarDate today;
    today.year = local.tm_year + 1900;
    today.month = local.tm_mon + 1;
    today.day = local.tm_mday;
    return today;
}

bool read_whole_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return !in.bad();
}

bool make_folders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    say("make_index_set: cannot write " + path + "\n");
    return false;
}

// A file the description leaves out must not linger from an earlier run.
bool remove_file(const std::string& path) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    say("make_index_set: cannot remove " + path + ": " + std::strerror(errno) + "\n");
    return false;
}

bool write_or_remove(const std::string& path, bool wanted, const std::string& bytes) {
    return wanted ? write_whole_file(path, bytes) : remove_file(path);
}

bool write_index_set(const IndexSetDescription& set, const std::string& folder) {
    const std::string prefix = folder + "/" + set.id;
    bool written = write_or_remove(prefix + kOptionsFile, set.options_size.has_value(),
                                   options_file_bytes(set.options_size.value_or(0))) &&
                   write_or_remove(prefix + kVolumeIndexFile, set.write_volume_index, "") &&
                   write_or_remove(prefix + kFileIndexFile, set.write_file_index, set.file_index) &&
                   write_or_remove(prefix + kGroupIndexFile, set.write_group_index, "");
    if (written && set.disk_fil)
        written = write_whole_file(folder + "/" + kWorkFile, *set.disk_fil);
    return written;
}

int make_index_set(int argc, char** argv) {
    std::string id_override;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--id") == 0) {
        if (argc < 3) {
            say(kUsage);
            return kUsageStatus;
        }
        id_override = argv[2];
        first = 3;
    }
    if (argc - first != 2) {
        say(kUsage);
        return kUsageStatus;
    }
    const std::string description_path = argv[first];
    const std::string folder = argv[first + 1];

    std::string text;
    if (!read_whole_file(description_path, &text)) {
        say("make_index_set: cannot read " + description_path + "\n");
        return kFailureStatus;
    }
    if (!id_override.empty() && !is_valid_index_id(id_override)) {
        say(std::string("make_index_set: --id ") + id_override + ": " + kIndexIdRule + "\n");
        return kUsageStatus;
    }
    IndexSetDescription set;
    DescriptionError error;
    if (!read_index_set_text(text, host_today(), &set, &error)) {
        say(description_path + ":" + std::to_string(error.line) + ": " + error.message + "\n");
        return kFailureStatus;
    }
    if (!id_override.empty()) set.id = id_override;
    if (!make_folders(folder)) {
        say("make_index_set: cannot make the folder " + folder + "\n");
        return kFailureStatus;
    }
    return write_index_set(set, folder) ? 0 : kFailureStatus;
}

}  // namespace

int main(int argc, char** argv) {
    int status = make_index_set(argc, argv);
    std::fflush(stdout);
    return status;
}
