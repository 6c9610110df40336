// dos/: the DOS model over the host: drives, one current directory per drive, path folding,
// change directory, the file and key services, the limits.
//
// The DOS services the program expects, over the host. The drive model (drive letters, the
// current drive, one current directory per drive, "." and "..") lives in dos.cpp; everything
// that touches the host goes through host.h, so another host needs new host calls only.
//
// Drives: QUORVEL_DRIVE_A .. QUORVEL_DRIVE_Z name the host folder that holds each drive's
// root. A letter left unset is the host's own drive on Windows, and no drive on POSIX, where
// with none set drive C is "/". DOS paths are looked up on the host component by
// component without regard to case, and host names are reported in the code page
// (code_page.h), upper-cased.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/host.h"

namespace dos {

constexpr int kDriveCount = 26;
// The host gives a missing file, or a missing folder on its path, the number DOS gives it.
using host::kErrorFileNotFound;
using host::refuses_writing;

// Opens any of the standard descriptors 0, 1 and 2 that is closed on the null device. The
// first thing the program does, before anything else is opened.
void secure_standard_streams();

// A drive variable naming a file that no drive could be made of: its partition variable set
// to what names no partition, or else the image refused for `cause`.
struct RefusedDrive {
    std::string variable;
    std::string value;
    bool partition_refused = false;
    std::string partition_variable;
    std::string partition_setting;
    std::string cause;
};

// What start-up found to say: QUORVEL_CODEPAGE naming no known code page (then nothing else
// is set up), and the drives refused, each of which does not exist.
struct Startup {
    bool code_page_known = true;
    std::vector<RefusedDrive> refused_drives;
};

// Chooses the code page, reads the drive table from the environment and takes the current
// drive and directory from the host's current folder. Called once by main; tests call it
// again after changing the environment or the host folder.
Startup startup();

// Drive numbers: 0 is A, 1 is B, and so on.
int get_current_drive();
// A number that names no existing drive leaves the current drive as it is.
void select_drive(int drive);
bool drive_exists(int drive);

// The current directory of the current drive: "C:\", "C:\WORK\SUB". Writes at most `size`
// bytes with the terminator; returns false (and writes an empty text) when it does not fit.
bool get_current_directory(char* out, std::size_t size);
// false when a name on the way to the current directory holds a character that the code page
// lacks, so that no DOS text names it.
bool current_directory_has_dos_name();

// Makes the named directory the current directory of its drive, without making that drive
// current. "X:" in front names the drive; without a leading backslash the path is relative to
// that drive's current directory. The path is folded as text before it is looked for: empty
// components and "." are dropped and ".." takes away the name before it (never above the
// root), so C:\NOSUCH\..\WP and C:\\WP name C:\WP. A name that names no folder as typed is
// cut to 8.3 as DOS cuts it and looked for again: C:\WORK\PROJECTSXYZ is C:\WORK\PROJECTS
// and C:\WP. is C:\WP, while a host folder's own long name still reaches it. Wildcards, or a
// path that names no existing directory: -1, and nothing changes. Otherwise 0.
int change_directory(const char* dos_path);

// The current drive and its current directory, to be put back exactly: a host folder's name
// may hold what no DOS path can ("*", "?", "\\"), so its text could not always name it again.
struct SavedDirectory {
    int drive = 0;
    std::vector<std::string> names;
};
SavedDirectory save_current_directory();
// Makes the saved directory the current directory of its drive again, and that drive current.
void restore_current_directory(const SavedDirectory& saved);

// The full DOS path that a path names, folded as change_directory folds it, whether or not it
// exists: "C:\WORK\OLD" for OLD typed in C:\WORK. A drive that does not exist counts from its
// root, and so does a drive named by a character that is no letter ("1:"). false when it does
// not fit `size` bytes.
bool full_path(const char* dos_path, char* out, std::size_t size);

// The program's invocation path in DOS form (QUORVEL_EXE, or the host path by which it was
// started put through the drives). A program under no drive gets its bare file name. Returns
// false when it does not fit `size`.
bool get_invocation_path(const char* argv0, char* out, std::size_t size);
// false when a name on that path holds a character that the code page lacks.
bool invocation_path_has_dos_name(const char* argv0);

// File services on DOS paths (relative paths are taken against the current drive and
// directory). Results are 0 or a system error number. Handles are small integers that stay
// valid until the process ends.
// An existing regular file, read and write, binary, or read only where writing is refused;
// anything else (a folder, a FIFO, a device) is refused with an error number other than
// kErrorFileNotFound.
int open_existing(const char* dos_path, int* handle);
// A new empty file, read and write. An entry already there, a link included, is refused:
// creating never follows a link out of the folder. A regular file that another program made
// there in the meantime is opened instead, as open_existing opens it, but never through a link.
int create_new_file(const char* dos_path, int* handle);
// "wb+": created or truncated, read and write, kept until exit. A link, a file of more than
// one name (a hard link) or anything but a regular file is refused, and not truncated.
int open_work_file(const char* dos_path);
// Unbuffered read: the count read (0 at the end of the file), or -1 with *error set.
long read_file(int handle, void* buffer, std::size_t count, int* error);
// Seek to a byte offset from the start of the file: 0 or a system error number.
int seek_file(int handle, long long offset);
// The size of an open file in bytes, or -1.
long long file_size(int handle);

// The host's local date.
void get_date(int* year, int* month, int* day);

// What the key read gives for Ctrl-C.
constexpr int kCtrlC = 3;

// One key without echo; Ctrl-C arrives as 3 and raises no signal; a key that sends several
// bytes counts once. Standard output is flushed first. With standard input not a terminal:
// one byte, and the end of input gives a code that is not 3. A failed write of what was
// held is the console's to tell (console::output_failed).
int read_key();

// The program's arguments in the host's characters (on Windows, the wide command line's).
std::vector<std::string> arguments(int argc, char** argv);

// The value of an environment variable, or nullptr when it is not set.
const char* get_environment(const char* name);

}  // namespace dos
