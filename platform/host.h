// Host calls: the only code that touches the host's files, folders, terminal and clock.
// platform/posix/host_posix.cpp implements them over POSIX; dos.cpp builds the DOS model on
// top. Host paths are absolute host texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

const char* get_environment(const char* name);
// The folder that holds drive C when no drive is named.
std::string root_folder();
bool current_folder(std::string* out);
// Absolute, with "." and ".." folded lexically; links are not resolved.
std::string make_absolute(const std::string& path);
// Links resolved; false when the path does not exist.
bool real_path(const std::string& path, std::string* out);
bool is_directory(const std::string& path);
std::string join(const std::string& folder, const std::string& name);
// The names on the way from `folder` down to `path` (none when they are the same); false when
// `path` does not lie in `folder`. Both absolute and folded.
bool names_below(const std::string& folder, const std::string& path,
                 std::vector<std::string>* names);
// The last name of a path.
std::string file_name(const std::string& path);
// A name that can stand for one entry of a folder: not empty, not "." or "..", no separator.
bool is_plain_name(const std::string& name);
// The name of the entry of `folder` that matches `name` without regard to case: the exact
// name first, else the first match in byte order. false when there is none.
bool find_entry(const std::string& folder, const std::string& name, std::string* found);
// argv[0] as the shell found it: a path with a slash made absolute, else searched on PATH,
// else the running executable.
std::string invocation_path(const char* argv0);

// File results are 0 or a system error number, with a missing file or folder as
// dos::kErrorFileNotFound.
int open_existing(const std::string& path, int* handle);
int create_file(const std::string& path, int* handle);
int open_stream_wb_plus(const std::string& path);
long read_file(int handle, void* buffer, std::size_t count, int* error);
int seek_file(int handle, long offset);

void local_date(int* year, int* month, int* day);
// Flushes standard output, then reads one key (see dos::read_key).
int read_key();
bool stdout_is_terminal();

}  // namespace host
