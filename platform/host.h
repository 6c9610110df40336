// Host calls: the only code that touches the host's files, folders, terminal and clock.
// platform/posix/host_posix.cpp implements them over POSIX; dos.cpp builds the DOS model on
// top. Host paths are absolute host texts.
#pragma once

#include <cstddef>
#include <string>

namespace host {

const char* get_environment(const char* name);
bool current_folder(std::string* out);
// Absolute, with "." and ".." folded lexically; links are not resolved.
std::string make_absolute(const std::string& path);
// Links resolved; false when the path does not exist.
bool real_path(const std::string& path, std::string* out);
bool is_directory(const std::string& path);
std::string join(const std::string& folder, const std::string& name);
// The name of the entry of `folder` that matches `name` without regard to case: the exact
// name first, else the first match in byte order. false when there is none.
bool find_entry(const std::string& folder, const std::string& name, std::string* found);
// argv[0] as the shell found it: a path with a slash made absolute, else searched on PATH,
// else the running executable.
std::string invocation_path(const char* argv0);

int open_existing(const std::string& path, int* handle);
int create_file(const std::string& path, int* handle);
int open_stream_wb_plus(const std::string& path);
long read_file(int handle, void* buffer, std::size_t count, int* error);
int seek_file(int handle, long offset);

void local_date(int* year, int* month, int* day);
int read_key();
bool stdout_is_terminal();

}  // namespace host
