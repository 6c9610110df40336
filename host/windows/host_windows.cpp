// The host calls over Win32. Host texts are UTF-8; the system is called with wide texts.
// Handles are C runtime descriptors over Win32 handles, read and moved through the handle
// itself, so that no descriptor mode can translate a byte of an index file.
#include <windows.h>

#include <shellapi.h>

#include <conio.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_paths.h"

namespace host {
namespace {

constexpr wchar_t kNullDevice[] = L"NUL";
// The first code of a key that sends two (cursor and function keys).
constexpr int kFirstOfTwo = 0;
constexpr int kOtherFirstOfTwo = 224;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kWriteChunk = 64 * 1024;

std::wstring wide(const std::string& text) {
    if (text.empty()) return L"";
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    if (size <= 0) return L"";
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

std::string narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return "";
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], size, nullptr,
                        nullptr);
    return out;
}

// Win32 errors as the C runtime's numbers, so that one error_text serves every result.
int system_error(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return kErrorFileNotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:
            return EIO;
    }
}

int last_error() {
    return system_error(GetLastError());
}

// A wide text that the system fills, grown until it fits; `fill` returns the length written,
// or the size needed when the room was too small, or 0 on failure.
template <typename Fill>
bool system_text(Fill fill, std::string* out) {
    std::vector<wchar_t> room(MAX_PATH);
    for (;;) {
        const DWORD length = fill(room.data(), static_cast<DWORD>(room.size()));
        if (length == 0) return false;
        if (length < room.size()) {
            *out = narrow(room.data(), length);
            return true;
        }
        room.resize(static_cast<std::size_t>(length) + 1 > room.size() * 2
                        ? static_cast<std::size_t>(length) + 1
                        : room.size() * 2);
    }
}

HANDLE handle_of(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

bool is_valid(HANDLE handle) {
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}

// A handle the program keeps becomes a descriptor; the descriptor owns it from then on.
int descriptor_for(HANDLE handle, int* descriptor) {
    *descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
    if (*descriptor < 0) {
        CloseHandle(handle);
        return EMFILE;
    }
    return 0;
}

// Only a plain file on a disk is read: no folder, device, pipe or reparse point (when
// `no_reparse_point`, the handle was opened on the entry itself, not on what it points to).
int check_plain_file(HANDLE handle, bool no_reparse_point) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return EINVAL;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return last_error();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (no_reparse_point && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return ELOOP;
    }
    return 0;
}

// The entry of that name itself, a link or reparse point not followed; false when there is
// none.
bool entry_attributes(const std::wstring& path, DWORD* attributes) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    *attributes = found.dwFileAttributes;
    return true;
}

// The mode of the console during a key read, put back on every way out, also when the
// console's window is closed or the program is broken off during the read.
HANDLE console_input = INVALID_HANDLE_VALUE;
DWORD saved_console_mode = 0;

BOOL WINAPI put_console_mode_back(DWORD) {
    SetConsoleMode(console_input, saved_console_mode);
    return FALSE;
}

class RawConsole {
  public:
    explicit RawConsole(HANDLE input) {
        console_input = input;
        SetConsoleCtrlHandler(put_console_mode_back, TRUE);
        // Without processed input Ctrl-C is the key 3, not a break.
        const DWORD raw = saved_console_mode &
                          ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                              ENABLE_ECHO_INPUT);
        SetConsoleMode(input, raw);
    }
    ~RawConsole() {
        SetConsoleMode(console_input, saved_console_mode);
        SetConsoleCtrlHandler(put_console_mode_back, FALSE);
    }
    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;
};

int read_console_key() {
    const int key = _getch();
    if (key == kFirstOfTwo || key == kOtherFirstOfTwo) _getch();
    return key;
}

int read_plain_byte() {
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) || got != 1) {
        return kEndOfInputKey;
    }
    return byte;
}

int write_all(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const unsigned chunk = static_cast<unsigned>(count < kWriteChunk ? count : kWriteChunk);
        const int written = _write(descriptor, bytes, chunk);
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

// The work file's handle stays open until the process ends.
std::vector<HANDLE> work_files;

// Values handed out stay valid: a variable changed later gets a text of its own.
std::map<std::string, std::string> variables;
std::deque<std::string> replaced_values;

int windows_secure_standard_streams() {
    // A drive without a disk in it is a missing drive, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    int closed = 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (is_valid(handle_of(descriptor))) continue;
        closed |= closed_stream_bit(descriptor);
        HANDLE null_device = CreateFileW(kNullDevice, GENERIC_READ | GENERIC_WRITE, kShareAll,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        if (!is_valid(null_device)) std::abort();
        int opened = -1;
        if (descriptor_for(null_device, &opened) != 0) std::abort();
        if (opened != descriptor) {
            if (_dup2(opened, descriptor) != 0) std::abort();
            _close(opened);
        }
        const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        SetStdHandle(standard[descriptor], handle_of(descriptor));
    }
    // Lines end as Windows lines do; a key is read as the byte it is.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_TEXT);
    _setmode(2, _O_TEXT);
    return closed;
}

// From the process's own block, which every way of setting a variable reaches.
const char* windows_get_environment(const char* name) {
    const std::wstring wide_name = wide(name);
    std::string text;
    const bool set = system_text(
        [&wide_name](wchar_t* room, DWORD size) {
            return GetEnvironmentVariableW(wide_name.c_str(), room, size);
        },
        &text);
    if (!set) return nullptr;
    auto entry = variables.find(name);
    if (entry == variables.end()) {
        entry = variables.emplace(name, text).first;
    } else if (entry->second != text) {
        replaced_values.push_back(std::move(entry->second));
        entry->second = text;
    }
    return entry->second.c_str();
}

bool windows_current_folder(std::string* out) {
    return system_text([](wchar_t* room, DWORD size) { return GetCurrentDirectoryW(size, room); },
                       out);
}

// "\\?\C:\A" is "C:\A"; "\\?\UNC\server\share" is "\\server\share".
std::string without_long_prefix(const std::string& path) {
    static const std::string long_prefix = "\\\\?\\";
    static const std::string unc_prefix = "\\\\?\\UNC\\";
    if (path.compare(0, unc_prefix.size(), unc_prefix) == 0) {
        return "\\\\" + path.substr(unc_prefix.size());
    }
    if (path.compare(0, long_prefix.size(), long_prefix) == 0) {
        return path.substr(long_prefix.size());
    }
    return path;
}

bool windows_real_path(const std::string& path, std::string* out) {
    HANDLE handle = CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (!is_valid(handle)) return false;
    std::string resolved;
    const bool got = system_text(
        [handle](wchar_t* room, DWORD size) {
            return GetFinalPathNameByHandleW(handle, room, size, FILE_NAME_NORMALIZED);
        },
        &resolved);
    CloseHandle(handle);
    if (!got) return false;
    *out = without_long_prefix(resolved);
    return true;
}

bool windows_is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// argv[0] is whatever the starting program chose to pass; the module's own name is not.
std::string windows_invocation_path(const char*) {
    std::string path;
    system_text(
        [](wchar_t* room, DWORD size) {
            const DWORD length = GetModuleFileNameW(nullptr, room, size);
            return length == size ? size : length;
        },
        &path);
    return path;
}

// An existing plain file as a descriptor, opened for `access`, or for reading only where a
// read-write open is refused: nothing is ever written to it. With `no_reparse_point` the entry
// itself, a link not followed.
int open_plain_file(const std::string& path, DWORD access, bool no_reparse_point, int* handle) {
    *handle = -1;
    const std::wstring name = wide(path);
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (no_reparse_point ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE file =
        CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (!is_valid(file) && (access & GENERIC_WRITE) && refuses_writing(last_error())) {
        file = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags,
                           nullptr);
    }
    if (!is_valid(file)) return last_error();
    const int error = check_plain_file(file, no_reparse_point);
    if (error != 0) {
        CloseHandle(file);
        return error;
    }
    return descriptor_for(file, handle);
}

int windows_open_existing(const std::string& path, int* handle) {
    return open_plain_file(path, GENERIC_READ | GENERIC_WRITE, false, handle);
}

// Made on the entry itself (CREATE_NEW never follows a link to a file of another name), then
// checked, in case the file system followed a reparse point after all.
int create_plain(const std::string& path, DWORD disposition, HANDLE* file) {
    const std::wstring name = wide(path);
    DWORD attributes = 0;
    if (entry_attributes(name, &attributes)) {
        if (disposition == CREATE_NEW) return EEXIST;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
        // Opening a folder says "access denied", which is not why it cannot be the file.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    }
    *file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (!is_valid(*file)) return last_error();
    const int error = check_plain_file(*file, true);
    if (error != 0) {
        CloseHandle(*file);
        *file = INVALID_HANDLE_VALUE;
    }
    return error;
}

// Runs started at once race to make a missing file: the one that loses opens what the winner
// made, never through a link.
int windows_create_new(const std::string& path, int* handle) {
    *handle = -1;
    HANDLE file = INVALID_HANDLE_VALUE;
    const int error = create_plain(path, CREATE_NEW, &file);
    if (error == EEXIST) {
        return open_plain_file(path, GENERIC_READ | GENERIC_WRITE, true, handle) == 0 ? 0 : EEXIST;
    }
    return error != 0 ? error : descriptor_for(file, handle);
}

// Truncated only once it is known to be the folder's own file: a hard link to a file
// elsewhere is refused like a symbolic one.
int windows_open_work_file(const std::string& path) {
    HANDLE file = INVALID_HANDLE_VALUE;
    const int error = create_plain(path, OPEN_ALWAYS, &file);
    if (error != 0) return error;
    BY_HANDLE_FILE_INFORMATION information;
    int refusal = 0;
    if (!GetFileInformationByHandle(file, &information)) {
        refusal = last_error();
    } else if (information.nNumberOfLinks != 1) {
        refusal = EMLINK;
    } else if (!SetEndOfFile(file)) {
        refusal = last_error();
    }
    if (refusal != 0) {
        CloseHandle(file);
        return refusal;
    }
    work_files.push_back(file);
    return 0;
}

long windows_read_file(int handle, void* buffer, std::size_t count, int* error) {
    const DWORD most = count > LONG_MAX ? LONG_MAX : static_cast<DWORD>(count);
    DWORD got = 0;
    if (ReadFile(handle_of(handle), buffer, most, &got, nullptr)) return static_cast<long>(got);
    const DWORD failure = GetLastError();
    // The writing end of a pipe closed: the end of the input.
    if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
    *error = failure == ERROR_INVALID_HANDLE ? EBADF : system_error(failure);
    return -1;
}

int windows_seek_file(int handle, long long offset) {
    HANDLE file = handle_of(handle);
    if (!is_valid(file)) return EBADF;
    if (GetFileType(file) != FILE_TYPE_DISK) return ESPIPE;
    LARGE_INTEGER position;
    position.QuadPart = offset;
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ? 0 : last_error();
}

int windows_write_output(const char* bytes, std::size_t count) {
    return write_all(1, bytes, count);
}

int windows_write_diagnostic(const char* bytes, std::size_t count) {
    return write_all(2, bytes, count);
}

LocalTime windows_local_time_at(long long seconds) {
    const __time64_t when = seconds;
    std::tm local;
    std::memset(&local, 0, sizeof local);
    _localtime64_s(&local, &when);
    return local_time_of(local, seconds);
}

void windows_local_date(int* year, int* month, int* day) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    *year = now.wYear;
    *month = now.wMonth;
    *day = now.wDay;
}

int windows_read_key(void (*flush_output)()) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &saved_console_mode)) {
        flush_output();
        return read_plain_byte();
    }
    // Raw before the prompt shows, so that a key typed while it is written is neither echoed
    // nor taken as a break.
    RawConsole raw(input);
    flush_output();
    return read_console_key();
}

// The null device is a character device too; only a console is a terminal.
bool windows_stdout_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int windows_open_read_only(const std::string& path, int* handle) {
    return open_plain_file(path, GENERIC_READ, false, handle);
}

long long windows_file_size(int handle) {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_of(handle), &size) ? size.QuadPart : -1;
}

// The temporary file that a break or a closed console removes first (it is deleted once the
// process's handle closes); the handler runs on a thread of its own, hence the lock.
SRWLOCK temporary_lock = SRWLOCK_INIT;
std::wstring temporary_path;
bool removal_installed = false;

BOOL WINAPI remove_temporary_on_break(DWORD) {
    AcquireSRWLockExclusive(&temporary_lock);
    if (!temporary_path.empty()) DeleteFileW(temporary_path.c_str());
    ReleaseSRWLockExclusive(&temporary_lock);
    return FALSE;
}

class TemporaryLocked {
  public:
    TemporaryLocked() { AcquireSRWLockExclusive(&temporary_lock); }
    ~TemporaryLocked() { ReleaseSRWLockExclusive(&temporary_lock); }
    TemporaryLocked(const TemporaryLocked&) = delete;
    TemporaryLocked& operator=(const TemporaryLocked&) = delete;
};

void forget_temporary(const std::string& path) {
    if (temporary_path == wide(path)) temporary_path.clear();
}

int windows_create_temporary(const std::string& path, std::string* created, int* handle) {
    *handle = -1;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                              (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        const std::string name = temporary_name(path, &seed);
        const TemporaryLocked locked;
        HANDLE file = INVALID_HANDLE_VALUE;
        const int error = create_plain(name, CREATE_NEW, &file);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (!removal_installed) {
            removal_installed = SetConsoleCtrlHandler(remove_temporary_on_break, TRUE) != 0;
        }
        temporary_path = wide(name);
        *created = name;
        return descriptor_for(file, handle);
    }
    return EEXIST;
}

// Windows has no file without a name: the caller takes a temporary one instead.
int windows_create_unnamed(const std::string&, int* handle) {
    *handle = -1;
    return ENOTSUP;
}

int windows_link_unnamed(int, const std::string&, std::string*) {
    return ENOTSUP;
}

int windows_sync_file(int handle) {
    return FlushFileBuffers(handle_of(handle)) ? 0 : last_error();
}

// The rename itself is written through (MOVEFILE_WRITE_THROUGH): no folder to sync.
int windows_sync_folder(const std::string&) {
    return 0;
}

// What Windows keeps of a file beside its access rights: whether it is hidden, a system file,
// to be archived or left out of the search index. The access rights are the folder's, as
// every new file there takes them. A read-only file could not be replaced at all.
int windows_take_owner_and_mode(const std::string& path, int handle) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD attributes = 0;
    if (!entry_attributes(wide(path), &attributes)) return 0;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    FILE_BASIC_INFO basic;
    std::memset(&basic, 0, sizeof basic);
    // Times of 0 are left as they are.
    basic.FileAttributes = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle_of(handle), FileBasicInfo, &basic, sizeof basic)
               ? 0
               : last_error();
}

bool identity_of(HANDLE handle, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    identity->device = information.dwVolumeSerialNumber;
    identity->number = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                       information.nFileIndexLow;
    return true;
}

bool windows_file_identity(const std::string& path, bool follow_links, FileIdentity* identity) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE file =
        CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (!is_valid(file)) return false;
    const bool known = identity_of(file, identity);
    CloseHandle(file);
    return known;
}

bool windows_handle_identity(int handle, FileIdentity* identity) {
    return identity_of(handle_of(handle), identity);
}

int windows_write_file(int handle, const char* bytes, std::size_t count) {
    HANDLE file = handle_of(handle);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(count < kWriteChunk ? count : kWriteChunk);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr)) return last_error();
        if (written == 0) return EIO;
        bytes += written;
        count -= written;
    }
    return 0;
}

int windows_close_file(int handle) {
    return _close(handle) == 0 ? 0 : EIO;
}

int windows_rename_file(const std::string& from, const std::string& to) {
    const TemporaryLocked locked;
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_error();
    }
    forget_temporary(from);
    return 0;
}

int windows_remove_file(const std::string& path) {
    const TemporaryLocked locked;
    const int error = DeleteFileW(wide(path).c_str()) ? 0 : last_error();
    forget_temporary(path);
    return error;
}

int windows_binary_standard_output() {
    _setmode(1, _O_BINARY);
    return 1;
}

bool windows_stderr_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

double windows_monotonic_seconds() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One reading of the clock, as UTC and as Windows' local time for it: their difference is
// the offset, whatever the C runtime's idea of the zone.
void windows_local_time(LocalTime* out) {
    SYSTEMTIME utc, now;
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &now)) now = utc;
    FILETIME utc_file, local_file;
    SystemTimeToFileTime(&utc, &utc_file);
    SystemTimeToFileTime(&now, &local_file);
    auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                      t.dwLowDateTime);
    };
    constexpr long long kTicksPerMinute = 600000000;  // of 100 ns
    *out = {now.wYear,   now.wMonth,  now.wDay,
            now.wHour,   now.wMinute, now.wSecond,
            static_cast<int>((ticks(local_file) - ticks(utc_file)) / kTicksPerMinute)};
}

// The C runtime's argv is in the ANSI code page, which loses what it lacks; the wide command
// line has every character.
std::vector<std::string> windows_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide_arguments) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(narrow(wide_arguments[i], std::wcslen(wide_arguments[i])));
    }
    LocalFree(wide_arguments);
    return texts;
}

UINT output_code_page_before = 0;

void restore_output_code_page() {
    SetConsoleOutputCP(output_code_page_before);
}

// Ctrl-C or Ctrl-Break while listing ends the process without running atexit.
BOOL WINAPI restore_output_code_page_on_break(DWORD) {
    restore_output_code_page();
    return FALSE;
}

// The console shows the bytes written to it in its output code page: UTF-8 for the run, and
// the user's own again at exit, however the program ends.
void windows_show_utf8_output() {
    if (output_code_page_before != 0) return;
    output_code_page_before = GetConsoleOutputCP();
    if (output_code_page_before == 0 || output_code_page_before == CP_UTF8) return;
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    std::atexit(restore_output_code_page);
    SetConsoleCtrlHandler(restore_output_code_page_on_break, TRUE);
}

int windows_open_for_reading(const std::string& path, int* handle) {
    *handle = -1;
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!is_valid(file)) return last_error();
    return descriptor_for(file, handle);
}

int windows_make_folder(const std::string& path) {
    return _wmkdir(wide(path).c_str()) == 0 ? 0 : errno;
}

int windows_folder_state(const std::string& path, bool follow_links) {
    if (follow_links) {
        struct _stat64 info;
        if (_wstat64(wide(path).c_str(), &info) != 0) return errno;
        return (info.st_mode & _S_IFDIR) ? 0 : ENOTDIR;
    }
    DWORD attributes = 0;
    if (!entry_attributes(wide(path), &attributes)) return ENOENT;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

// The rows both hosts share, as functions of this file: the table's check sees their addresses
// as it is compiled, where another file's may be resolved only when the program is linked.
bool windows_find_entry(const std::string& folder, const std::string& name, std::string* found) {
    return find_entry_ignoring_case(folder, name, found);
}

bool windows_list_folder(const std::string& folder, std::vector<FolderEntry>* entries) {
    return list_folder_entries(folder, entries);
}

// Every row filled by its name, so that none is left out or put in another's place.
constexpr Calls windows_calls() {
    Calls calls{};
    calls.secure_standard_streams = windows_secure_standard_streams;
    calls.get_environment = windows_get_environment;
    calls.current_folder = windows_current_folder;
    calls.real_path = windows_real_path;
    calls.is_directory = windows_is_directory;
    calls.find_entry = windows_find_entry;
    calls.invocation_path = windows_invocation_path;
    calls.open_existing = windows_open_existing;
    calls.create_new = windows_create_new;
    calls.open_work_file = windows_open_work_file;
    calls.read_file = windows_read_file;
    calls.seek_file = windows_seek_file;
    calls.write_output = windows_write_output;
    calls.write_diagnostic = windows_write_diagnostic;
    calls.local_date = windows_local_date;
    calls.read_key = windows_read_key;
    calls.stdout_is_terminal = windows_stdout_is_terminal;
    calls.open_read_only = windows_open_read_only;
    calls.file_size = windows_file_size;
    calls.create_temporary = windows_create_temporary;
    calls.create_unnamed = windows_create_unnamed;
    calls.link_unnamed = windows_link_unnamed;
    calls.sync_file = windows_sync_file;
    calls.sync_folder = windows_sync_folder;
    calls.take_owner_and_mode = windows_take_owner_and_mode;
    calls.file_identity = windows_file_identity;
    calls.handle_identity = windows_handle_identity;
    calls.write_file = windows_write_file;
    calls.close_file = windows_close_file;
    calls.rename_file = windows_rename_file;
    calls.remove_file = windows_remove_file;
    calls.binary_standard_output = windows_binary_standard_output;
    calls.stderr_is_terminal = windows_stderr_is_terminal;
    calls.monotonic_seconds = windows_monotonic_seconds;
    calls.local_time = windows_local_time;
    calls.arguments = windows_arguments;
    calls.show_utf8_output = windows_show_utf8_output;
    calls.list_folder = windows_list_folder;
    calls.open_for_reading = windows_open_for_reading;
    calls.make_folder = windows_make_folder;
    calls.folder_state = windows_folder_state;
    calls.local_time_at = windows_local_time_at;
    return calls;
}
constexpr Calls kWindowsCalls = windows_calls();
static_assert(every_row_filled(kWindowsCalls), "every host call has its row");

}  // namespace

const Calls& native_calls() {
    return kWindowsCalls;
}

bool texts_are_utf8() {
    return true;
}

PathStyle native_style() {
    return PathStyle::kWindows;
}

}  // namespace host
