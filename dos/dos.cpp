// The DOS drive model over the host calls: the drive table, the current drive, one current
// directory per drive, DOS paths and the DOS form of host names.
#include "dos/dos.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "code_page/code_page.h"
#include "console/console.h"
#include "dos/dos_limits.h"
#include "host/host.h"
#include "image/image.h"
#include "image/image_drive.h"
#include "bytes/text_copy.h"

namespace dos {
namespace {

constexpr char kDriveVariablePrefix[] = "QUORVEL_DRIVE_";
constexpr char kInvocationVariable[] = "QUORVEL_EXE";
// QUORVEL_DRIVE_C_PARTITION: the partition of an image drive, as quorvel-export --find
// numbers them.
constexpr char kPartitionSuffix[] = "_PARTITION";
constexpr int kDriveC = 2;
constexpr char kDosSeparator = '\\';
constexpr char kDriveMark = ':';

using Names = std::vector<std::string>;

struct Drive {
    bool exists = false;
    std::string folder;       // the host folder of the root, as given, made absolute
    std::string real_folder;  // the same with links resolved
    Names current;            // the current directory: the host names below the root
};

Drive drives[kDriveCount];
int current_drive = kDriveC;

void open_drive(int number, const std::string& folder) {
    Drive& drive = drives[number];
    drive.folder = host::make_absolute(folder);
    drive.exists = host::is_directory(drive.folder);
    if (!drive.exists || !host::real_path(drive.folder, &drive.real_folder)) {
        drive.real_folder = drive.folder;
    }
}

// A variable that names a file, not a folder, makes that disk image the drive; one that
// cannot be is kept in `refused`, and that drive does not exist.
void open_named_drive(int number, const std::string& variable, const std::string& value,
                      std::vector<RefusedDrive>* refused) {
    const std::string path = host::make_absolute(value);
    int handle = -1;
    if (host::is_directory(path) || host::open_read_only(path, &handle) != 0) {
        open_drive(number, value);
        return;
    }
    host::close_file(handle);
    int partition = -1;
    std::string root;
    RefusedDrive refusal;
    refusal.variable = variable;
    refusal.value = value;
    refusal.partition_variable = variable + kPartitionSuffix;
    const char* chosen = host::get_environment(refusal.partition_variable.c_str());
    if (chosen && !image::read_partition_number(chosen, &partition)) {
        refusal.partition_refused = true;
        refusal.partition_setting = chosen;
    } else if (image::mount_drive(path, partition, code_page::to_host, &root, &refusal.cause)) {
        open_drive(number, root);
        return;
    }
    refused->push_back(std::move(refusal));
    drives[number] = Drive{};
}

void read_drive_table(std::vector<RefusedDrive>* refused) {
    bool any_named = false;
    for (int number = 0; number < kDriveCount; ++number) {
        drives[number] = Drive{};
        std::string name = kDriveVariablePrefix + std::string(1, static_cast<char>('A' + number));
        if (const char* folder = host::get_environment(name.c_str())) {
            open_named_drive(number, name, folder, refused);
            any_named = true;
        } else {
            const std::string native = host::native_drive_folder(number);
            if (!native.empty()) open_drive(number, native);
        }
    }
    if (!any_named) open_drive(kDriveC, host::root_folder());
}

int lowest_existing_drive() {
    for (int number = 0; number < kDriveCount; ++number) {
        if (drives[number].exists) return number;
    }
    return kDriveC;
}

// The drive whose folder holds `path` most deeply (the lowest letter among equals), and the
// names below that folder; -1 when no drive holds it. getcwd resolves links, a path typed by
// the user does not, so both forms of each folder count.
int drive_holding(const std::string& path, Names* names) {
    int found = -1;
    for (int number = 0; number < kDriveCount; ++number) {
        const Drive& drive = drives[number];
        if (!drive.exists) continue;
        for (const std::string* folder : {&drive.folder, &drive.real_folder}) {
            Names below;
            if (!host::names_below(*folder, path, &below)) continue;
            if (found < 0 || below.size() < names->size()) {
                found = number;
                *names = std::move(below);
            }
        }
    }
    return found;
}

// A host name as DOS reports it: in the code page, upper-cased. false when the code page
// lacks one of its characters: such a name cannot be reached from DOS.
bool append_dos_name(std::string* text, const std::string& host_name) {
    std::string name;
    if (!code_page::to_dos(host_name, &name)) return false;
    for (char c : name) *text += dos_upper(c);
    return true;
}

// "C:\" or "C:\WORK\SUB".
bool dos_directory_text(int drive, const Names& names, std::string* text) {
    *text = {static_cast<char>('A' + drive), kDriveMark};
    if (names.empty()) *text += kDosSeparator;
    for (const std::string& name : names) {
        *text += kDosSeparator;
        if (!append_dos_name(text, name)) return false;
    }
    return true;
}

// Any character before the colon names a drive, as the letter minus 'A'; only a letter can
// name one that exists, and dos_directory_text gives the character back.
int drive_number(char letter) {
    return dos_upper(letter) - 'A';
}

bool has_wildcard(const char* text) {
    return std::strpbrk(text, "*?") != nullptr;
}

struct DosPath {
    int drive = -1;
    bool absolute = false;
    Names components;  // the host names between backslashes, empty ones included
};

// Splits "X:\A\B", "X:A", "\A" or "A\B". The drive may not exist.
void split_dos_path(const char* text, DosPath* path) {
    path->drive = current_drive;
    if (text[0] != '\0' && text[1] == kDriveMark) {
        path->drive = drive_number(text[0]);
        text += 2;
    }
    path->absolute = text[0] == kDosSeparator;
    if (path->absolute) ++text;
    path->components.clear();
    if (*text == '\0') return;
    for (const char* start = text;; ++text) {
        if (*text != kDosSeparator && *text != '\0') continue;
        path->components.push_back(
            code_page::to_host(std::string(start, static_cast<std::size_t>(text - start))));
        if (*text == '\0') return;
        start = text + 1;
    }
}

// As split_dos_path; false when it names a drive that does not exist.
bool parse_dos_path(const char* text, DosPath* path) {
    split_dos_path(text, path);
    return drive_exists(path->drive);
}

// The names from the root that a path names, folded as text the way DOS folds them: empty
// components and "." dropped, ".." taking away the name before it, never above the root.
Names folded_names(const Names& start, const Names& components) {
    Names names = start;
    for (const std::string& component : components) {
        if (!component.empty() && !host::fold_dot_name(component, &names)) {
            names.push_back(component);
        }
    }
    return names;
}

std::string host_folder(const Drive& drive, const Names& names) {
    std::string folder = drive.folder;
    for (const std::string& name : names) folder = host::join(folder, name);
    return folder;
}

bool has_empty_component(const Names& components) {
    for (const std::string& component : components) {
        if (component.empty()) return true;
    }
    return false;
}

// The name as DOS cuts it before it looks for it: the name part to 8 characters, the
// extension to 3, a trailing dot dropped ("PROJECTSXYZ" is "PROJECTS", "V1.OLDER" "V1.OLD",
// "WP." "WP"). false when that changes nothing or leaves no 8.3 name.
bool cut_to_8_3(const std::string& host_name, std::string* cut) {
    // Cut in the code page's characters, not in the host's bytes.
    std::string name;
    if (!code_page::to_dos(host_name, &name)) return false;
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string::npos) return false;
    std::string dos_cut = base.substr(0, kDosBaseLength);
    if (!extension.empty()) dos_cut += "." + extension.substr(0, kDosExtensionLength);
    if (dos_cut == name) return false;
    *cut = code_page::to_host(dos_cut);
    return true;
}

// The folder of `folder` that `name` names: the host's own name as typed first, else the name
// cut to 8.3.
bool find_folder(const std::string& folder, const std::string& name, std::string* found) {
    if (host::find_entry(folder, name, found) && host::is_directory(host::join(folder, *found))) {
        return true;
    }
    std::string cut;
    return cut_to_8_3(name, &cut) && host::find_entry(folder, cut, found) &&
           host::is_directory(host::join(folder, *found));
}

// Follows `components` from the directory `at` of `drive`: "." stays, ".." goes up (not
// above the root), every other one must name a folder. false when one does not.
bool walk(const Drive& drive, const Names& components, Names* at) {
    for (const std::string& component : components) {
        if (host::fold_dot_name(component, at)) continue;
        std::string found;
        if (!find_folder(host_folder(drive, *at), component, &found)) return false;
        at->push_back(found);
    }
    return true;
}

// The host path of a DOS file path: its folders must exist; the file is the entry matched
// without regard to case, or, when `may_be_new`, the name as given. 0 or kErrorFileNotFound.
int host_file_path(const char* dos_path, bool may_be_new, std::string* host_path) {
    DosPath path;
    if (!dos_path || has_wildcard(dos_path) || !parse_dos_path(dos_path, &path)) {
        return kErrorFileNotFound;
    }
    if (path.components.empty() || has_empty_component(path.components)) {
        return kErrorFileNotFound;
    }
    const Drive& drive = drives[path.drive];
    Names at = path.absolute ? Names{} : drive.current;
    std::string name = path.components.back();
    if (name == "." || name == "..") {
        // A folder, not a file: the host says what opening it gives.
        if (!walk(drive, path.components, &at)) return kErrorFileNotFound;
        *host_path = host_folder(drive, at);
        return 0;
    }
    path.components.pop_back();
    if (!walk(drive, path.components, &at)) return kErrorFileNotFound;
    std::string folder = host_folder(drive, at);
    std::string found;
    if (host::find_entry(folder, name, &found)) {
        *host_path = host::join(folder, found);
        return 0;
    }
    if (!may_be_new || !host::is_plain_name(name)) return kErrorFileNotFound;
    *host_path = host::join(folder, name);
    return 0;
}

// The invocation path's DOS text; false when a name on it has none in the code page.
bool invocation_text(const char* argv0, std::string* text) {
    if (const char* given = host::get_environment(kInvocationVariable)) {
        return code_page::to_dos(given, text);
    }
    std::string path = host::invocation_path(argv0);
    Names names;
    int drive = drive_holding(path, &names);
    return drive >= 0 ? dos_directory_text(drive, names, text)
                      : append_dos_name(text, host::file_name(path));
}

void flush_before_key() {
    console::flush();
}

}  // namespace

Startup startup() {
    Startup result;
    const bool known =
        code_page::choose(host::get_environment(code_page::kVariable), host::texts_are_utf8());
    console::follow_code_page();
    if (!known) {
        result.code_page_known = false;
        return result;
    }
    if (code_page::converting()) host::show_utf8_output();
    read_drive_table(&result.refused_drives);
    current_drive = lowest_existing_drive();
    std::string here;
    if (!host::current_folder(&here)) return result;
    Names names;
    int drive = drive_holding(here, &names);
    if (drive < 0) return result;
    current_drive = drive;
    drives[drive].current = std::move(names);
    return result;
}

int get_current_drive() {
    return current_drive;
}

void select_drive(int drive) {
    if (drive_exists(drive)) current_drive = drive;
}

bool drive_exists(int drive) {
    return drive >= 0 && drive < kDriveCount && drives[drive].exists;
}

bool get_current_directory(char* out, std::size_t size) {
    std::string text;
    if (!dos_directory_text(current_drive, drives[current_drive].current, &text)) {
        if (size > 0) out[0] = '\0';
        return false;
    }
    return bytes::copy_whole_text(out, size, text.c_str(), text.size());
}

bool current_directory_has_dos_name() {
    std::string text;
    return dos_directory_text(current_drive, drives[current_drive].current, &text);
}

int change_directory(const char* dos_path) {
    DosPath path;
    if (!dos_path || has_wildcard(dos_path) || !parse_dos_path(dos_path, &path)) return -1;
    Drive& drive = drives[path.drive];
    // Folded first, then looked for: a missing name that ".." takes away is never looked at,
    // and ".." never follows a host link out of the drive.
    const Names names = folded_names(path.absolute ? Names{} : drive.current, path.components);
    Names at;
    if (!walk(drive, names, &at)) return -1;
    drive.current = std::move(at);
    return 0;
}

SavedDirectory save_current_directory() {
    return {current_drive, drives[current_drive].current};
}

void restore_current_directory(const SavedDirectory& saved) {
    if (!drive_exists(saved.drive)) return;
    drives[saved.drive].current = saved.names;
    current_drive = saved.drive;
}

bool full_path(const char* dos_path, char* out, std::size_t size) {
    DosPath path;
    if (!dos_path) return false;
    split_dos_path(dos_path, &path);
    Names start;
    if (!path.absolute && drive_exists(path.drive)) start = drives[path.drive].current;
    std::string text;
    return dos_directory_text(path.drive, folded_names(start, path.components), &text) &&
           bytes::copy_whole_text(out, size, text.c_str(), text.size());
}

bool get_invocation_path(const char* argv0, char* out, std::size_t size) {
    std::string text;
    return invocation_text(argv0, &text) &&
           bytes::copy_whole_text(out, size, text.c_str(), text.size());
}

bool invocation_path_has_dos_name(const char* argv0) {
    std::string text;
    return invocation_text(argv0, &text);
}

int open_existing(const char* dos_path, int* handle) {
    *handle = -1;
    std::string path;
    int error = host_file_path(dos_path, false, &path);
    return error != 0 ? error : host::open_existing(path, handle);
}

int create_new_file(const char* dos_path, int* handle) {
    *handle = -1;
    std::string path;
    int error = host_file_path(dos_path, true, &path);
    return error != 0 ? error : host::create_new(path, handle);
}

int open_work_file(const char* dos_path) {
    std::string path;
    int error = host_file_path(dos_path, true, &path);
    return error != 0 ? error : host::open_work_file(path);
}

long read_file(int handle, void* buffer, std::size_t count, int* error) {
    return host::read_file(handle, buffer, count, error);
}

int seek_file(int handle, long long offset) {
    return host::seek_file(handle, offset);
}

long long file_size(int handle) {
    return host::file_size(handle);
}

void get_date(int* year, int* month, int* day) {
    host::local_date(year, month, day);
}

int read_key() {
    return host::read_key(flush_before_key);
}

void secure_standard_streams() {
    // A closed standard stream is the null device to the listing.
    host::calls().secure_standard_streams();
}

std::vector<std::string> arguments(int argc, char** argv) {
    return host::arguments(argc, argv);
}

const char* get_environment(const char* name) {
    return host::get_environment(name);
}

}  // namespace dos
