#include "image/image_drive.h"

#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include "host/host.h"
#include "image/fat_image.h"
#include "image/image.h"

namespace image {
namespace {

// No host path begins so: a control character starts the first name.
constexpr const char kRootPrefix[] = "/\x01image-drive-";
// Handles of files inside images, far above any the host gives.
constexpr int kFirstHandle = 1 << 24;

struct Mounted {
    std::unique_ptr<Image> image;
    std::size_t volume;
    bool fat;
    CodePageReader from_code_page;
    std::string root;  // with its closing separator
};

struct OpenFile {
    std::unique_ptr<File> file;
    std::int64_t position = 0;
};

// In one place so that they go in this order at exit: the images (which close their files
// through the table) before the open files and the table below.
struct Drives {
    host::Calls below;  // the table in use before the first mount
    std::map<int, OpenFile> open_files;
    int next_handle = kFirstHandle;
    std::vector<std::unique_ptr<Mounted>> mounted;
};
Drives drives;
host::Calls& below = drives.below;
std::map<int, OpenFile>& open_files = drives.open_files;
int& next_handle = drives.next_handle;
std::vector<std::unique_ptr<Mounted>>& mounted = drives.mounted;

// The mounted image `path` lies in, and the names below its root.
Mounted* inside(const std::string& path, std::vector<std::string>* names) {
    for (const auto& drive : mounted) {
        const std::string& root = drive->root;
        if (path.compare(0, root.size() - 1, root, 0, root.size() - 1) != 0) continue;
        if (path.size() >= root.size() && path[root.size() - 1] != '/') continue;
        names->clear();
        std::string name;
        for (std::size_t i = root.size(); i <= path.size(); ++i) {
            if (i == path.size() || path[i] == '/') {
                if (!name.empty() && name != ".") names->push_back(name);
                name.clear();
            } else {
                name += path[i];
            }
        }
        return drive.get();
    }
    return nullptr;
}

// The name DOS sees of an entry: on FAT its 8.3 name.
std::string dos_name(const Mounted& drive, const Entry& entry) {
    if (!drive.fat) return entry.name;
    if (!entry.short_name_bytes.empty()) return drive.from_code_page(entry.short_name_bytes);
    return entry.short_name.empty() ? entry.name : entry.short_name;
}

bool is_ascii(const std::string& name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) > 0x7f) return false;
    }
    return true;
}

bool entries_of(Mounted& drive, const std::vector<std::string>& names,
                std::vector<std::pair<std::string, Entry>>* entries);

// The entry of a folder's entries that DOS finds by `name`: the exact name first, then any
// in either case, long or 8.3.
const std::pair<std::string, Entry>* entry_named(
    const std::vector<std::pair<std::string, Entry>>& entries, const std::string& name) {
    const std::pair<std::string, Entry>* matched = nullptr;
    for (const auto& entry : entries) {
        if (entry.first == name) return &entry;
        if (!matched && (same_name(entry.first, name) || same_name(entry.second.name, name)))
            matched = &entry;
    }
    return matched;
}

// The library's names of the entries on a path of names as DOS sees them. A name of ASCII
// alone is one the library finds itself, long or 8.3; one that DOS wrote in its code page is
// found among its folder's entries (the library's text of it has '^' for such bytes).
bool library_names(Mounted& drive, const std::vector<std::string>& names,
                   std::vector<std::string>* found) {
    found->clear();
    for (const std::string& name : names) {
        if (is_ascii(name)) {
            found->push_back(name);
            continue;
        }
        std::vector<std::pair<std::string, Entry>> entries;
        if (!entries_of(drive, *found, &entries)) return false;
        const auto* entry = entry_named(entries, name);
        if (entry == nullptr) return false;
        found->push_back(entry->second.name);
    }
    return true;
}

// The entries of a folder inside, folders and files, as DOS sees their names.
bool entries_of(Mounted& drive, const std::vector<std::string>& names,
                std::vector<std::pair<std::string, Entry>>* entries) {
    std::string cause;
    std::vector<std::string> inside;
    std::vector<Entry> listed;
    if (!library_names(drive, names, &inside) ||
        !drive.image->list(drive.volume, inside, &listed, &cause)) {
        return false;
    }
    for (const Entry& entry : listed) entries->emplace_back(dos_name(drive, entry), entry);
    return true;
}

bool is_folder(Mounted& drive, const std::vector<std::string>& names) {
    if (names.empty()) return true;
    std::vector<std::pair<std::string, Entry>> entries;
    std::vector<std::string> above(names.begin(), names.end() - 1);
    if (!entries_of(drive, above, &entries)) return false;
    for (const auto& entry : entries) {
        if (entry.second.directory &&
            (same_name(entry.first, names.back()) || same_name(entry.second.name, names.back())))
            return true;
    }
    return false;
}

bool drive_real_path(const std::string& path, std::string* out) {
    std::vector<std::string> names;
    if (Mounted* drive = inside(path, &names)) {
        *out = path;
        return is_folder(*drive, names);
    }
    return below.real_path(path, out);
}

bool drive_is_directory(const std::string& path) {
    std::vector<std::string> names;
    if (Mounted* drive = inside(path, &names)) return is_folder(*drive, names);
    return below.is_directory(path);
}

// The exact name first, then any in either case, long or 8.3; named by what DOS sees.
bool drive_find_entry(const std::string& folder, const std::string& name, std::string* found) {
    std::vector<std::string> names;
    Mounted* drive = inside(folder, &names);
    if (drive == nullptr) return below.find_entry(folder, name, found);
    std::vector<std::pair<std::string, Entry>> entries;
    if (!host::is_plain_name(name) || !entries_of(*drive, names, &entries)) return false;
    const auto* entry = entry_named(entries, name);
    if (entry == nullptr) return false;
    *found = entry->first;
    return true;
}

int open_inside(Mounted& drive, const std::vector<std::string>& names, int* handle) {
    std::string cause;
    std::vector<std::string> inside;
    std::unique_ptr<File> file;
    if (library_names(drive, names, &inside)) file = drive.image->open(drive.volume, inside, &cause);
    if (!file) return is_folder(drive, names) ? EISDIR : host::kErrorFileNotFound;
    *handle = next_handle++;
    open_files[*handle].file = std::move(file);
    return 0;
}

int drive_open_existing(const std::string& path, int* handle) {
    std::vector<std::string> names;
    if (Mounted* drive = inside(path, &names)) return open_inside(*drive, names, handle);
    return below.open_existing(path, handle);
}

int drive_open_read_only(const std::string& path, int* handle) {
    std::vector<std::string> names;
    if (Mounted* drive = inside(path, &names)) return open_inside(*drive, names, handle);
    return below.open_read_only(path, handle);
}

// Nothing is ever written inside an image.
int drive_create_new(const std::string& path, int* handle) {
    std::vector<std::string> names;
    if (inside(path, &names)) return EROFS;
    return below.create_new(path, handle);
}

int drive_open_work_file(const std::string& path) {
    std::vector<std::string> names;
    if (inside(path, &names)) return EROFS;
    return below.open_work_file(path);
}

long drive_read_file(int handle, void* buffer, std::size_t count, int* error) {
    const auto open = open_files.find(handle);
    if (open == open_files.end()) return below.read_file(handle, buffer, count, error);
    std::string cause;
    const long got = open->second.file->read_at(open->second.position, buffer, count, &cause);
    if (got < 0) {
        *error = EIO;
        return -1;
    }
    open->second.position += got;
    return got;
}

int drive_seek_file(int handle, long long offset) {
    const auto open = open_files.find(handle);
    if (open == open_files.end()) return below.seek_file(handle, offset);
    if (offset < 0) return EINVAL;
    open->second.position = offset;
    return 0;
}

long long drive_file_size(int handle) {
    const auto open = open_files.find(handle);
    return open == open_files.end() ? below.file_size(handle) : open->second.file->size();
}

int drive_close_file(int handle) {
    if (open_files.erase(handle) > 0) return 0;
    return below.close_file(handle);
}

void install_calls() {
    below = host::calls();
    host::Calls calls = below;
    calls.real_path = drive_real_path;
    calls.is_directory = drive_is_directory;
    calls.find_entry = drive_find_entry;
    calls.open_existing = drive_open_existing;
    calls.open_read_only = drive_open_read_only;
    calls.create_new = drive_create_new;
    calls.open_work_file = drive_open_work_file;
    calls.read_file = drive_read_file;
    calls.seek_file = drive_seek_file;
    calls.file_size = drive_file_size;
    calls.close_file = drive_close_file;
    host::replace_calls(calls);
}

bool is_fat(const Volume& volume) {
    return volume.file_system.compare(0, 3, "fat") == 0;
}

}  // namespace

bool mount_drive(const std::string& path, int partition, CodePageReader from_code_page,
                 std::string* root, std::string* cause) {
    // A raw FAT image is read here, without loading the library; the library reads the rest.
    std::unique_ptr<Image> opened;
    if (available()) opened = open_fat_drive(path, partition);
    if (!opened) opened = open_image(path, cause);
    if (!opened) return false;
    const std::vector<Volume>& volumes = opened->volumes();
    std::size_t chosen = volumes.size();
    for (std::size_t v = 0; v < volumes.size(); ++v) {
        if (!volumes[v].fault.empty()) continue;
        if (partition >= 0) {
            if (volumes[v].number != partition) continue;
            chosen = v;
            break;
        }
        if (is_fat(volumes[v])) {
            chosen = v;
            break;
        }
        if (chosen == volumes.size()) chosen = v;
    }
    if (chosen == volumes.size()) {
        *cause = partition >= 0 ? "no partition " + std::to_string(partition) + " that can be read"
                                : "no file system that can be read";
        return false;
    }
    if (mounted.empty()) install_calls();
    auto drive = std::make_unique<Mounted>();
    drive->fat = is_fat(volumes[chosen]);
    drive->from_code_page = from_code_page;
    drive->volume = chosen;
    drive->image = std::move(opened);
    drive->root = kRootPrefix + std::to_string(mounted.size()) + "/";
    *root = drive->root;
    mounted.push_back(std::move(drive));
    return true;
}

void unmount_drives() {
    if (mounted.empty()) return;
    open_files.clear();
    mounted.clear();
    host::replace_calls(below);
}

bool is_image_path(const std::string& path) {
    std::vector<std::string> names;
    return inside(path, &names) != nullptr;
}

}  // namespace image
