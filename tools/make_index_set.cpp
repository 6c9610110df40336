// quorvel-make-index-set (make_index_set in the build folder): writes an index set (and, for
// tests, damaged ones) from a text description, for trying the listing and for its tests.
// See tools/README.md and man/quorvel-make-index-set.1 for the description format.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "listing/identity.h"
#include "index_set/index_set.h"
#include "dos/dos_limits.h"
#include "tools/index_set_text.h"

using index_set::make_index_file_name;

namespace writer {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr char kName[] = QUORVEL_WRITER_NAME;
constexpr char kUsage[] = "usage: " QUORVEL_WRITER_NAME
                          " [--id XXX] DESCRIPTION_FILE OUTPUT_FOLDER\n"
                          "       " QUORVEL_WRITER_NAME " --help | --version\n";
constexpr char kHelpText[] =
    "Writes the index set that DESCRIPTION_FILE describes into OUTPUT_FOLDER, which is\n"
    "created if missing: XXXMARLO.DAT, XXXVOLIX.DAT, XXXFILIX.DAT and XXXGRPIX.DAT, with XXX\n"
    "from --id, else from the description's id, else VEX. Other files in the folder are\n"
    "left alone; a bad description or a failed write leaves the folder as it was.\n"
    "\n"
    "The description has one \"key = value\" a line; [record] begins a record, [raw] a\n"
    "stretch of raw bytes; a line beginning with # is a comment. For example:\n"
    "\n"
    "    [record]\n"
    "    name = LETTER.DOC\n"
    "    size = 1234\n"
    "    date = 1992-01-05\n"
    "    directory = C:\\WP\\\n"
    "\n"
    "A directory is stored as the listing compares it, upper-cased and ended by a\n"
    "backslash (c:\\wp becomes C:\\WP\\); one without a drive letter, colon and\n"
    "backslash, or with a /, an empty name, . or .., is refused.\n"
    "\n"
    "The keys:\n";
constexpr char kHelpEnd[] =
    "\n"
    "Exit status: 0 when the set is written, 1 for a bad description or a file that cannot\n"
    "be read or written, 2 for bad usage. More in the manual page " QUORVEL_WRITER_NAME "(1).\n";
enum Option { kIdOption = 1, kHelpOption, kVersionOption };
const option kOptions[] = {
    {"id", required_argument, nullptr, kIdOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};
// Beside the file it becomes: a rename within one folder replaces a file whole.
constexpr char kTemporarySuffix[] = ".new-XXXXXX";

// Every message of the tool goes to standard error, as the host's commands do; only what was
// asked for (--help, --version) goes to standard output. The text is never a format.
void say(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

void answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

// A failed host call on `path`, with the host's reason.
bool fail_on(const std::string& what, const std::string& path) {
    say(std::string(kName) + ": cannot " + what + " " + path + ": " + std::strerror(errno) + "\n");
    return false;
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
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return fail_on("read", path);
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = read(handle, buffer, sizeof buffer)) > 0) {
        out->append(buffer, static_cast<std::size_t>(got));
    }
    const int error = errno;
    close(handle);
    errno = error;
    return got == 0 || fail_on("read", path);
}

bool make_folders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return fail_on("make the folder", part);
        }
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return fail_on("make the folder", path);
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return fail_on("make the folder", path);
}

// One file of the set: written when wanted, removed when the description leaves it out, so
// that it does not linger from an earlier run.
struct PlannedFile {
    std::string path;
    bool wanted;
    std::string bytes;
    std::string temporary;  // where it is written before it is renamed into place
};

std::vector<PlannedFile> plan_index_set(const IndexSetDescription& set, const std::string& folder) {
    auto path_of = [&](const char* name_template) {
        char name[dos::kDosNameSize];
        make_index_file_name(name_template, set.id.c_str(), name);
        return folder + "/" + name;
    };
    std::vector<PlannedFile> files = {
        {path_of(index_set::kOptionsTemplate), set.options_size.has_value(),
         options_file_bytes(set.options_size.value_or(0)), ""},
        {path_of(index_set::kVolumeTemplate), set.write_volume_index, "", ""},
        {path_of(index_set::kFileIndexTemplate), set.write_file_index, set.file_index, ""},
        {path_of(index_set::kGroupTemplate), set.write_group_index, "", ""},
    };
    if (set.disk_fil) {
        files.push_back({folder + "/" + index_set::kWorkFileName, true, *set.disk_fil, ""});
    }
    return files;
}

// A folder in a file's place could be neither replaced nor removed: found before anything is
// written.
bool no_folder_in_the_way(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& file : files) {
        struct stat info;
        if (lstat(file.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return fail_on(file.wanted ? "write" : "remove", file.path);
        }
    }
    return true;
}

bool write_all(int handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(handle, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The file's bytes under a new name beside it, with the mode a plain create would give.
bool write_temporary(PlannedFile* file) {
    std::string name = file->path + kTemporarySuffix;
    const int handle = mkstemp(&name[0]);
    if (handle < 0) return fail_on("write", file->path);
    file->temporary = name;
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(handle, 0666 & ~mask) == 0 && write_all(handle, file->bytes);
    const bool closed = close(handle) == 0;
    return (written && closed) || fail_on("write", file->path);
}

void remove_temporaries(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& file : files) {
        if (!file.temporary.empty()) unlink(file.temporary.c_str());
    }
}

// Every file is written aside first; only when all are written are they renamed into place,
// so a failed write leaves the earlier set as it was.
bool write_index_set(std::vector<PlannedFile> files) {
    if (!no_folder_in_the_way(files)) return false;
    for (PlannedFile& file : files) {
        if (file.wanted && !write_temporary(&file)) {
            remove_temporaries(files);
            return false;
        }
    }
    for (PlannedFile& file : files) {
        if (!file.wanted) continue;
        // The library's rename replaces an existing file on every host; the C one does not on
        // Windows.
        std::error_code error;
        std::filesystem::rename(file.temporary, file.path, error);
        if (error) {
            errno = error.value();
            fail_on("write", file.path);
            remove_temporaries(files);
            return false;
        }
        file.temporary.clear();
    }
    for (const PlannedFile& file : files) {
        if (!file.wanted && unlink(file.path.c_str()) != 0 && errno != ENOENT) {
            return fail_on("remove", file.path);
        }
    }
    return true;
}

std::string version_text() {
    char line[128];
    std::snprintf(line, sizeof line, listing::identity::kVersionLineFormat, kName,
                  listing::identity::kVersion);
    return line + std::string(listing::identity::kVersionNotice);
}

int usage_error(const std::string& why) {
    say(std::string(kUsage) + kName + ": " + why + "\n");
    return kUsageStatus;
}

int make_index_set(int argc, char** argv) {
    std::optional<std::string> id_override;
    // The messages are this tool's own, naming the option as typed.
    opterr = 0;
    for (int got; (got = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        switch (got) {
            case kIdOption:
                id_override = optarg;
                break;
            case kHelpOption:
                answer(std::string(kUsage) + "\n" + kHelpText + description_keys() + kHelpEnd +
                       listing::identity::kBugReportLine);
                return 0;
            case kVersionOption:
                answer(version_text());
                return 0;
            default:
                if (optopt == kIdOption) return usage_error("--id needs an index-set ID");
                return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    const int first = optind;
    if (argc - first != 2) return usage_error("expected a description file and a folder");
    const std::string description_path = argv[first];
    const std::string folder = argv[first + 1];

    if (id_override && !is_valid_index_id(*id_override)) {
        return usage_error("--id " + *id_override + ": " + kIndexIdRule);
    }
    std::string text;
    if (!read_whole_file(description_path, &text)) return kFailureStatus;
    IndexSetDescription set;
    DescriptionError error;
    if (!read_index_set_text(text, host_today(), &set, &error)) {
        say(description_path + ":" + std::to_string(error.line) + ": " + error.field + ": " +
            error.message + "\n");
        return kFailureStatus;
    }
    if (id_override) set.id = *id_override;
    if (!make_folders(folder)) return kFailureStatus;
    return write_index_set(plan_index_set(set, folder)) ? 0 : kFailureStatus;
}

}  // namespace
}  // namespace writer

int main(int argc, char** argv) {
    int status = writer::make_index_set(argc, argv);
    if (std::fflush(stdout) != 0 && status == 0) status = writer::kFailureStatus;
    return status;
}
