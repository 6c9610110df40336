// Included ahead of every test source in the Windows build: the few POSIX calls they make, over
// the C runtime and Win32, so that the same sources serve both hosts.
// Files are binary, as on POSIX; a link is made where the host lets one be made.
#pragma once

#ifdef __cplusplus
#define _POSIX_THREAD_SAFE_FUNCTIONS 1
#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

// A folder is never opened as a file here; the open fails.
#define O_DIRECTORY 0

// Windows makes no links that a program sees: the entry is the file itself.
inline int lstat(const char* path, struct stat* info) {
    return stat(path, info);
}

inline const int quorvel_binary_files = (_fmode = _O_BINARY, 0);

inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value) == 0 && SetEnvironmentVariableA(name, value) ? 0 : -1;
}

inline int unsetenv(const char* name) {
    _putenv_s(name, "");
    return SetEnvironmentVariableA(name, nullptr) ? 0 : -1;
}

inline int mkdir(const char* path, unsigned) {
    return _mkdir(path);
}

inline int pipe(int ends[2]) {
    return _pipe(ends, 64 * 1024, _O_BINARY);
}

inline long long pwrite(int descriptor, const void* bytes, unsigned count, long long offset) {
    if (_lseeki64(descriptor, offset, SEEK_SET) < 0) return -1;
    return _write(descriptor, bytes, count);
}

inline int symlink(const char* target, const char* path) {
    std::wstring wide_target(target, target + std::char_traits<char>::length(target));
    std::wstring wide_path(path, path + std::char_traits<char>::length(path));
    for (wchar_t& c : wide_target) {
        if (c == L'/') c = L'\\';
    }
    return CreateSymbolicLinkW(wide_path.c_str(), wide_target.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
               ? 0
               : -1;
}
#endif
