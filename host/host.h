// host/: the table of host calls, the POSIX and Windows hosts, the host path texts.
//
// Host calls: every file, folder, terminal and clock that Quorvel's own code touches, it
// touches through them. host/posix/host_posix.cpp implements them over POSIX,
// host/windows/host_windows.cpp over Win32; dos.cpp builds the DOS model on top. Host paths are
// absolute host texts. Two libraries reach the host themselves: SQLite writes the database file
// it is given (exporter/sqlite_format.cpp), and the image library, loaded by
// image/tsk_library.cpp, opens the files of the E01, VHD and VMDK images it reads.
//
// Every call that reaches the host goes through one replaceable table (host_calls.cpp keeps
// the one in use), so that tests can make any of them fail on demand; each host fills its rows
// by their names. The path texts that need no host are plain functions.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace host {

// The system error number of a missing file, or of a missing folder on its path: the number
// DOS gives it, which every caller of the file calls expects.
constexpr int kErrorFileNotFound = 2;

// Whether a file result says that the file or its folder may not be written: a read-only
// medium, or a user without the right to write there. Such a file can still be read.
inline bool refuses_writing(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// What a key read gives at the end of the input: Enter, so that it never reads as Ctrl-C.
constexpr int kEndOfInputKey = '\r';

// An entry of a folder as list_folder gives it.
struct FolderEntry {
    std::string name;
    bool folder;  // a folder itself, not a link to one
    bool file;    // a regular file, or a link to one
};

struct LocalTime {
    int year, month, day, hour, minute, second;
    int utc_offset_minutes;  // east of UTC positive, as ISO 8601 writes it
};

// What tells one file from every other while it exists: the same file under two names, or two
// paths to it, has one identity.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long number = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && number == other.number;
    }
};

// The bit of secure_standard_streams' result for a standard descriptor that was closed.
constexpr int closed_stream_bit(int descriptor) {
    return 1 << descriptor;
}

// File results are 0 or a system error number, with a missing file or folder as
// kErrorFileNotFound.
struct Calls {
    // Opens descriptors 0, 1 and 2 on the null device where they are closed, so that no file
    // opened later takes the place of a standard stream; which were closed, as
    // closed_stream_bit()s.
    int (*secure_standard_streams)();
    const char* (*get_environment)(const char* name);
    bool (*current_folder)(std::string* out);
    // Links resolved; false when the path does not exist.
    bool (*real_path)(const std::string& path, std::string* out);
    bool (*is_directory)(const std::string& path);
    // The name of the entry of `folder` that matches `name` without regard to case: the exact
    // name first, else the first match in byte order. false when there is none.
    bool (*find_entry)(const std::string& folder, const std::string& name, std::string* found);
    // argv[0] as the shell found it: a path with a slash made absolute, else searched on PATH,
    // else the running executable.
    std::string (*invocation_path)(const char* argv0);
    // An existing regular file (a link to one is followed), read and write, or read only
    // where writing is refused (dos::refuses_writing). Anything else is refused, and nothing
    // is waited on while opening.
    int (*open_existing)(const std::string& path, int* handle);
    // A new empty file, read and write; an entry of that name, even a dangling link, is
    // refused, except a regular file made there meanwhile, which is opened as open_existing
    // opens it but without following a link.
    int (*create_new)(const std::string& path, int* handle);
    // Created or truncated, read and write, kept open until exit; a link, a file with more
    // than one name or anything but a regular file is refused before it is truncated.
    int (*open_work_file)(const std::string& path);
    // The count read (0 at the end), or -1 with *error set.
    long (*read_file)(int handle, void* buffer, std::size_t count, int* error);
    int (*seek_file)(int handle, long long offset);
    // Writes all of `count` bytes to standard output: 0, or a system error number.
    int (*write_output)(const char* bytes, std::size_t count);
    // The same to standard error, which carries the messages: the listing's news that standard
    // output failed, the export's and the index-set writer's, and the export's progress.
    int (*write_diagnostic)(const char* bytes, std::size_t count);
    void (*local_date)(int* year, int* month, int* day);
    // One key (see dos::read_key); `flush_output` is called once the terminal no longer echoes.
    int (*read_key)(void (*flush_output)());
    bool (*stdout_is_terminal)();

    // For the export, which reads an index set without changing it and writes files of its own.
    // An existing regular file (a link to one is followed), read only; nothing is waited on.
    // Anything else (a folder, a device, a pipe) is refused with EINVAL.
    int (*open_read_only)(const std::string& path, int* handle);
    // The size of an open file in bytes, or -1.
    long long (*file_size)(int handle);
    // A new file in the folder of `path` (as written: no link or ".." taken away), with a
    // unique name no longer than the name of `path` or eight bytes; its path in *created. Mode
    // as a new file of the user's gets. Until it is renamed or removed through this table, a
    // signal that ends the program removes it first (where the host has such signals).
    int (*create_temporary)(const std::string& path, std::string* created, int* handle);
    // A new file in the folder of `path` that has no name until link_unnamed gives it one, so
    // that nothing of it is left however the program ends; fails where the host or the file
    // system has no such files.
    int (*create_unnamed)(const std::string& path, int* handle);
    // The unnamed file given a temporary name as create_temporary chooses it, in *created.
    int (*link_unnamed)(int handle, const std::string& path, std::string* created);
    // The file's bytes on the medium, through whatever the system held back.
    int (*sync_file)(int handle);
    // The folder of `path` on the medium, so that a name just put there survives a crash.
    int (*sync_folder)(const std::string& path);
    // The permission bits of the file at `path` (a link to one followed) given to the open
    // file, and its owner and group where the process may set them; 0 when there is none.
    int (*take_owner_and_mode)(const std::string& path, int handle);
    // false when there is no such file; `follow_links` false identifies a link itself.
    bool (*file_identity)(const std::string& path, bool follow_links, FileIdentity* identity);
    bool (*handle_identity)(int handle, FileIdentity* identity);
    // All of `count` bytes: 0, or a system error number.
    int (*write_file)(int handle, const char* bytes, std::size_t count);
    // 0, or a system error number: a write the system held back may fail only here.
    int (*close_file)(int handle);
    // `from` takes the place of `to`, in one step where the host can.
    int (*rename_file)(const std::string& from, const std::string& to);
    int (*remove_file)(const std::string& path);
    // Standard output for write_file, with no line end translated.
    int (*binary_standard_output)();
    bool (*stderr_is_terminal)();
    // Seconds since some moment; never goes back.
    double (*monotonic_seconds)();
    void (*local_time)(LocalTime* now);
    // The local date and time at a moment given in seconds since 1970, by the time zone of the
    // environment (TZ, where the host reads it).
    LocalTime (*local_time_at)(long long seconds);
    // The program's arguments as host texts (on Windows, the wide command line's).
    std::vector<std::string> (*arguments)(int argc, char** argv);
    // Makes the terminal show standard output's UTF-8 for the rest of the run, where it must be
    // told.
    void (*show_utf8_output)();
    // The entries of a folder, "." and ".." left out, in byte order of their names; false when
    // it cannot be read.
    bool (*list_folder)(const std::string& folder, std::vector<FolderEntry>* entries);

    // For the index-set writer, which reads a description the user names and writes a set.
    // Any file that can be read, a pipe or a device too (a link is followed), for read_file;
    // the open waits as the host's own does. The error as the host gives it, unmapped.
    int (*open_for_reading)(const std::string& path, int* handle);
    // A new folder: 0, EEXIST where an entry of that name is there already (a folder or not),
    // else the error as the host gives it, unmapped.
    int (*make_folder)(const std::string& path);
    // 0 when the entry of that name is a folder, ENOTDIR when it is something else, else why
    // it cannot be looked at, as the host gives it. `follow_links` false looks at a link itself
    // (on Windows, where no link can be put in its place either, a link to a folder counts).
    int (*folder_state)(const std::string& path, bool follow_links);
};

// Whether every row of a table is filled: each host's table is held to it as it is made.
constexpr bool every_row_filled(const Calls& calls) {
    const bool filled[] = {
        calls.secure_standard_streams != nullptr,
        calls.get_environment != nullptr,
        calls.current_folder != nullptr,
        calls.real_path != nullptr,
        calls.is_directory != nullptr,
        calls.find_entry != nullptr,
        calls.invocation_path != nullptr,
        calls.open_existing != nullptr,
        calls.create_new != nullptr,
        calls.open_work_file != nullptr,
        calls.read_file != nullptr,
        calls.seek_file != nullptr,
        calls.write_output != nullptr,
        calls.write_diagnostic != nullptr,
        calls.local_date != nullptr,
        calls.read_key != nullptr,
        calls.stdout_is_terminal != nullptr,
        calls.open_read_only != nullptr,
        calls.file_size != nullptr,
        calls.create_temporary != nullptr,
        calls.create_unnamed != nullptr,
        calls.link_unnamed != nullptr,
        calls.sync_file != nullptr,
        calls.sync_folder != nullptr,
        calls.take_owner_and_mode != nullptr,
        calls.file_identity != nullptr,
        calls.handle_identity != nullptr,
        calls.write_file != nullptr,
        calls.close_file != nullptr,
        calls.rename_file != nullptr,
        calls.remove_file != nullptr,
        calls.binary_standard_output != nullptr,
        calls.stderr_is_terminal != nullptr,
        calls.monotonic_seconds != nullptr,
        calls.local_time != nullptr,
        calls.local_time_at != nullptr,
        calls.arguments != nullptr,
        calls.show_utf8_output != nullptr,
        calls.list_folder != nullptr,
        calls.open_for_reading != nullptr,
        calls.make_folder != nullptr,
        calls.folder_state != nullptr,
    };
    for (const bool row : filled) {
        if (!row) return false;
    }
    return true;
}
// A row added to Calls is added to every_row_filled too.
static_assert(sizeof(Calls) == 42 * sizeof(void (*)()), "every_row_filled looks at every row");

// The calls in use, and the host's own.
const Calls& calls();
const Calls& native_calls();
// Test support: puts `replacement` in use and returns the table it replaced.
Calls replace_calls(const Calls& replacement);

// A variable set to an empty text reads as not set, on every host alike (Windows cannot tell
// the two apart).
inline const char* get_environment(const char* name) {
    const char* value = calls().get_environment(name);
    return value && *value ? value : nullptr;
}
inline bool current_folder(std::string* out) { return calls().current_folder(out); }
inline bool real_path(const std::string& path, std::string* out) {
    return calls().real_path(path, out);
}
inline bool is_directory(const std::string& path) { return calls().is_directory(path); }
inline bool find_entry(const std::string& folder, const std::string& name, std::string* found) {
    return calls().find_entry(folder, name, found);
}
inline std::string invocation_path(const char* argv0) { return calls().invocation_path(argv0); }
inline int open_existing(const std::string& path, int* handle) {
    return calls().open_existing(path, handle);
}
inline int create_new(const std::string& path, int* handle) {
    return calls().create_new(path, handle);
}
inline int open_work_file(const std::string& path) { return calls().open_work_file(path); }
inline long read_file(int handle, void* buffer, std::size_t count, int* error) {
    return calls().read_file(handle, buffer, count, error);
}
inline int seek_file(int handle, long long offset) { return calls().seek_file(handle, offset); }
inline int write_output(const char* bytes, std::size_t count) {
    return calls().write_output(bytes, count);
}
inline int write_diagnostic(const char* bytes, std::size_t count) {
    return calls().write_diagnostic(bytes, count);
}
inline void local_date(int* year, int* month, int* day) { calls().local_date(year, month, day); }
inline int read_key(void (*flush_output)()) { return calls().read_key(flush_output); }
inline bool stdout_is_terminal() { return calls().stdout_is_terminal(); }
inline int open_read_only(const std::string& path, int* handle) {
    return calls().open_read_only(path, handle);
}
inline long long file_size(int handle) { return calls().file_size(handle); }
inline int create_temporary(const std::string& path, std::string* created, int* handle) {
    return calls().create_temporary(path, created, handle);
}
inline int create_unnamed(const std::string& path, int* handle) {
    return calls().create_unnamed(path, handle);
}
inline int link_unnamed(int handle, const std::string& path, std::string* created) {
    return calls().link_unnamed(handle, path, created);
}
inline int sync_file(int handle) { return calls().sync_file(handle); }
inline int sync_folder(const std::string& path) { return calls().sync_folder(path); }
inline int take_owner_and_mode(const std::string& path, int handle) {
    return calls().take_owner_and_mode(path, handle);
}
inline bool file_identity(const std::string& path, bool follow_links, FileIdentity* identity) {
    return calls().file_identity(path, follow_links, identity);
}
inline bool handle_identity(int handle, FileIdentity* identity) {
    return calls().handle_identity(handle, identity);
}
inline int write_file(int handle, const char* bytes, std::size_t count) {
    return calls().write_file(handle, bytes, count);
}
inline int close_file(int handle) { return calls().close_file(handle); }
inline int rename_file(const std::string& from, const std::string& to) {
    return calls().rename_file(from, to);
}
inline int remove_file(const std::string& path) { return calls().remove_file(path); }
inline int binary_standard_output() { return calls().binary_standard_output(); }
inline bool stderr_is_terminal() { return calls().stderr_is_terminal(); }
inline double monotonic_seconds() { return calls().monotonic_seconds(); }
inline void local_time(LocalTime* now) { calls().local_time(now); }

inline LocalTime local_time_at(long long seconds) { return calls().local_time_at(seconds); }

// The host's character set. Host texts (names, arguments, variables, standard output) are
// UTF-8 when this says so: always on Windows, where the layer speaks UTF-8 to the wide calls;
// on POSIX when the locale's character set is UTF-8. Otherwise they are bytes.
bool texts_are_utf8();
inline std::vector<std::string> arguments(int argc, char** argv) {
    return calls().arguments(argc, argv);
}
inline void show_utf8_output() { calls().show_utf8_output(); }
inline bool list_folder(const std::string& folder, std::vector<FolderEntry>* entries) {
    return calls().list_folder(folder, entries);
}
inline int open_for_reading(const std::string& path, int* handle) {
    return calls().open_for_reading(path, handle);
}
inline int make_folder(const std::string& path) { return calls().make_folder(path); }
inline int folder_state(const std::string& path, bool follow_links) {
    return calls().folder_state(path, follow_links);
}

// Path texts, no host call made. Each takes the style of the host it is about, this one's
// unless told otherwise, so that the rules of either host can be tried on the other.
enum class PathStyle { kPosix, kWindows };
PathStyle native_style();

// The folder that holds drive C when no drive is named: "/", or "C:\".
std::string root_folder(PathStyle style = native_style());
// The host's own folder for a drive letter that no variable names ("D:\" where the host has
// drives of its own), or an empty text; whether it exists is is_directory's to say.
std::string native_drive_folder(int drive, PathStyle style = native_style());
// Absolute (against the current folder), with "." and ".." folded lexically; links are not
// resolved.
std::string make_absolute(const std::string& path, PathStyle style = native_style());
std::string join(const std::string& folder, const std::string& name,
                 PathStyle style = native_style());
// The names on the way from `folder` down to `path` (none when they are the same); false when
// `path` does not lie in `folder`. Both absolute and folded.
bool names_below(const std::string& folder, const std::string& path,
                 std::vector<std::string>* names, PathStyle style = native_style());
// The last name of a path.
std::string file_name(const std::string& path, PathStyle style = native_style());
// What comes before the last name, as written ("" for a name alone): the folder that the host
// puts the name in, links and ".." as the host resolves them.
std::string folder_part(const std::string& path, PathStyle style = native_style());
// Whether two names, or two roots, name the same entry (case-blind where the host's names
// are).
bool same_name(const std::string& a, const std::string& b, PathStyle style = native_style());
// Folding a path's names one by one: "." stays where it is, ".." takes the last name away but
// never goes above the root. true when `name` was one of the two, and so is dealt with.
bool fold_dot_name(const std::string& name, std::vector<std::string>* names);
// A name that can stand for one entry of a folder: not empty, not "." or "..", no separator.
bool is_plain_name(const std::string& name, PathStyle style = native_style());
// The length of the root that begins `path` ("/", "C:\", "\\server\share\"), 0 when the
// path is relative.
std::size_t root_length(const std::string& path, PathStyle style = native_style());
bool is_separator(char c, PathStyle style = native_style());
// The separator the host writes.
char separator(PathStyle style = native_style());
// A system error number as text.
const char* error_text(int error);

}  // namespace host
