#include "program/make_index_set/make_index_set.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_limits.h"
#include "host/host.h"
#include "index_set/index_set.h"
#include "identity/identity.h"
#include "program/make_index_set/exit_status.h"
#include "program/make_index_set/index_set_text.h"
#include "program/make_index_set/messages.h"

using index_set::make_index_file_name;

namespace program::make_index_set {
namespace {

enum Option { kIdOption = 1, kHelpOption, kVersionOption };
const option kOptions[] = {
    {"id", required_argument, nullptr, kIdOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};
constexpr std::size_t kReadChunk = 1 << 16;

// Every message goes to standard error, as the host's commands do; only what was asked for
// (--help, --version) goes to standard output. The text is never a format.
void say(const std::string& text) {
    host::write_diagnostic(text.data(), text.size());
}

int answer(const std::string& text) {
    return host::write_output(text.data(), text.size()) == 0 ? kExitWritten : kExitFailure;
}

// A failed host call on `path`, with the host's reason.
bool fail_on(const char* what, const std::string& path, int error) {
    say(std::string(messages::kName) + ": " + messages::kCannot + what + " " + path + ": " +
        host::error_text(error) + "\n");
    return false;
}

CalendarDate host_today() {
    CalendarDate today;
    host::local_date(&today.year, &today.month, &today.day);
    return today;
}

bool read_whole_file(const std::string& path, std::string* out) {
    int handle = -1;
    int error = host::open_for_reading(path, &handle);
    if (error != 0) return fail_on(messages::kRead, path, error);
    std::vector<char> buffer(kReadChunk);
    long got = 0;
    while ((got = host::read_file(handle, buffer.data(), buffer.size(), &error)) > 0) {
        out->append(buffer.data(), static_cast<std::size_t>(got));
    }
    host::close_file(handle);
    return got == 0 || fail_on(messages::kRead, path, error);
}

bool make_folders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        const int error = host::make_folder(part);
        if (error != 0 && error != EEXIST) return fail_on(messages::kMakeFolder, part, error);
    }
    const int state = host::folder_state(path, true);
    return state == 0 || fail_on(messages::kMakeFolder, path, state);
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
        if (host::folder_state(file.path, false) == 0) {
            return fail_on(file.wanted ? messages::kWrite : messages::kRemove, file.path, EISDIR);
        }
    }
    return true;
}

// The file's bytes under a temporary name beside it, with the mode a plain create would give.
bool write_temporary(PlannedFile* file) {
    int handle = -1;
    int error = host::create_temporary(file->path, &file->temporary, &handle);
    if (error != 0) return fail_on(messages::kWrite, file->path, error);
    error = host::write_file(handle, file->bytes.data(), file->bytes.size());
    const int closed = host::close_file(handle);
    if (error == 0) error = closed;
    return error == 0 || fail_on(messages::kWrite, file->path, error);
}

void remove_temporaries(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& file : files) {
        if (!file.temporary.empty()) host::remove_file(file.temporary);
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
        const int error = host::rename_file(file.temporary, file.path);
        if (error != 0) {
            fail_on(messages::kWrite, file.path, error);
            remove_temporaries(files);
            return false;
        }
        file.temporary.clear();
    }
    for (const PlannedFile& file : files) {
        if (file.wanted) continue;
        const int error = host::remove_file(file.path);
        if (error != 0 && error != host::kErrorFileNotFound) {
            return fail_on(messages::kRemove, file.path, error);
        }
    }
    return true;
}

std::string version_text() {
    char line[128];
    std::snprintf(line, sizeof line, identity::kVersionLineFormat, messages::kName,
                  identity::kVersion);
    return line + std::string(identity::kVersionNotice);
}

int usage_error(const std::string& why) {
    say(std::string(messages::kUsage) + messages::kName + ": " + why + "\n");
    return kExitUsage;
}

}  // namespace

int run_make_index_set(int argc, char** argv) {
    std::optional<std::string> id_override;
    // The messages are this program's own, naming the option as typed.
    opterr = 0;
    for (int got; (got = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        switch (got) {
            case kIdOption:
                id_override = optarg;
                break;
            case kHelpOption:
                return answer(std::string(messages::kUsage) + "\n" + messages::kHelpText +
                              description_keys() + messages::kHelpEnd +
                              identity::kBugReportLine);
            case kVersionOption:
                return answer(version_text());
            default:
                if (optopt == kIdOption) return usage_error(messages::kIdNeedsValue);
                return usage_error(messages::kUnknownOption + std::string(argv[optind - 1]));
        }
    }
    const int first = optind;
    if (argc - first != 2) return usage_error(messages::kExpectedOperands);
    const std::string description_path = argv[first];
    const std::string folder = argv[first + 1];

    if (id_override && !is_valid_index_id(*id_override)) {
        return usage_error("--id " + *id_override + ": " + kIndexIdRule);
    }
    std::string text;
    if (!read_whole_file(description_path, &text)) return kExitFailure;
    IndexSetDescription set;
    DescriptionError error;
    if (!read_index_set_text(text, host_today(), &set, &error)) {
        say(description_path + ":" + std::to_string(error.line) + ": " + error.field + ": " +
            error.message + "\n");
        return kExitFailure;
    }
    if (id_override) set.id = *id_override;
    if (!make_folders(folder)) return kExitFailure;
    return write_index_set(plan_index_set(set, folder)) ? kExitWritten : kExitFailure;
}

}  // namespace program::make_index_set
