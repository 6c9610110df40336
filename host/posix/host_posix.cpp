// The host calls over POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_paths.h"

namespace host {
namespace {

constexpr char kSeparator = '/';
constexpr char kSelfExecutable[] = "/proc/self/exe";
constexpr unsigned char kEscape = 0x1b;
// The bytes of one key arrive together; a gap this long ends the key.
constexpr int kKeyByteWaitMs = 40;
constexpr int kMaxSequenceLength = 32;

int system_error(int error) {
    return error == ENOENT || error == ENOTDIR ? kErrorFileNotFound : error;
}

bool is_executable_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// As execvp searches: empty entries are the current folder; no PATH means the system's.
std::string search_path(const char* name) {
    std::string list;
    if (const char* path = std::getenv("PATH")) {
        list = path;
    } else {
        char fallback[256];
        std::size_t length = confstr(_CS_PATH, fallback, sizeof fallback);
        if (length > 0 && length <= sizeof fallback) list = fallback;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (is_executable_file(candidate)) return make_absolute(candidate);
        start = end + 1;
    }
    return "";
}

std::string running_executable() {
    char target[PATH_MAX];
    ssize_t length = readlink(kSelfExecutable, target, sizeof target - 1);
    if (length <= 0) return "";
    return std::string(target, static_cast<std::size_t>(length));
}

// Waits until `fd` is ready for `events`: a descriptor left non-blocking by another program
// says EAGAIN where a blocking one would wait.
bool wait_until_ready(int fd, short events) {
    pollfd ready = {fd, events, 0};
    for (;;) {
        if (poll(&ready, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

bool would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// One byte of standard input; false at its end or on an error. No byte yet is no end.
bool read_input_byte(unsigned char* byte) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, byte, 1);
        if (got == 1) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && would_block(errno) && wait_until_ready(STDIN_FILENO, POLLIN)) continue;
        return false;
    }
}

int read_plain_byte() {
    unsigned char byte = 0;
    return read_input_byte(&byte) ? byte : kEndOfInputKey;
}

// The next byte of a key that sends several; false when none follows in time.
bool next_key_byte(unsigned char* byte) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    for (;;) {
        int ready = poll(&input, 1, kKeyByteWaitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t got = read(STDIN_FILENO, byte, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1;
    }
}

bool ends_control_sequence(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7e;
}

// Cursor and function keys: ESC [ ... final, ESC [ [ x (the Linux console), ESC O x; an
// Alt-key is ESC and one byte. A lone ESC is followed by nothing.
void drain_escape_sequence() {
    unsigned char byte = 0;
    if (!next_key_byte(&byte)) return;
    if (byte == 'O') {
        next_key_byte(&byte);
        return;
    }
    if (byte != '[') return;
    if (!next_key_byte(&byte)) return;
    if (byte == '[') {
        next_key_byte(&byte);
        return;
    }
    for (int i = 0; i < kMaxSequenceLength && !ends_control_sequence(byte); ++i) {
        if (!next_key_byte(&byte)) return;
    }
}

// A character typed on a UTF-8 terminal is one key, however many bytes it takes.
void drain_utf8_continuation(unsigned char lead) {
    int count = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    unsigned char byte = 0;
    for (int i = 0; i < count; ++i) {
        if (!next_key_byte(&byte) || (byte & 0xc0) != 0x80) return;
    }
}

int read_terminal_key() {
    unsigned char byte = 0;
    if (!read_input_byte(&byte)) return kEndOfInputKey;
    if (byte == kEscape) {
        drain_escape_sequence();
    } else if (byte >= 0xc2 && byte <= 0xf4) {
        drain_utf8_continuation(byte);
    }
    return byte;
}

// The terminal mode to put back, also from a signal that ends or stops the program during the
// read, and the mode of the read itself, to take up again after a stop.
termios saved_mode;
termios raw_mode;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previous_actions[kEndingSignalCount];
bool handler_installed[kEndingSignalCount];

int signal_slot(int signal_number) {
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (kEndingSignals[i] == signal_number) return i;
    }
    return 0;
}

void install_handler(int slot);

// A stop leaves the terminal as the shell expects it; on SIGCONT the key read goes on raw.
void stop_with_mode_put_back() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    const int slot = signal_slot(SIGTSTP);
    sigaction(SIGTSTP, &previous_actions[slot], nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    install_handler(slot);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
}

extern "C" void restore_mode_and_reraise(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGTSTP) {
        stop_with_mode_put_back();
        errno = saved_errno;
        return;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    sigaction(signal_number, &previous_actions[signal_slot(signal_number)], nullptr);
    raise(signal_number);
    errno = saved_errno;
}

// A signal that the program ignores stays ignored.
void install_handler(int slot) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restore_mode_and_reraise;
    sigemptyset(&action.sa_mask);
    handler_installed[slot] = sigaction(kEndingSignals[slot], &action, nullptr) == 0;
}

// Raw mode for the duration of one key read; the mode is put back on every way out.
class RawMode {
  public:
    RawMode() {
        for (int i = 0; i < kEndingSignalCount; ++i) {
            handler_installed[i] = false;
            if (sigaction(kEndingSignals[i], nullptr, &previous_actions[i]) != 0) continue;
            if (previous_actions[i].sa_handler == SIG_IGN) continue;
            install_handler(i);
        }
        raw_mode = saved_mode;
        raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
        raw_mode.c_cc[VMIN] = 1;
        raw_mode.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) == 0;
    }
    ~RawMode() {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        for (int i = 0; i < kEndingSignalCount; ++i) {
            if (handler_installed[i]) sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
            handler_installed[i] = false;
        }
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    bool active() const { return active_; }

  private:
    bool active_ = false;
};

// The work file's stream stays open until the process ends.
std::vector<std::FILE*> open_streams;

bool descriptor_is_closed(int fd) {
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

int posix_secure_standard_streams() {
    int closed = 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!descriptor_is_closed(fd)) continue;
        // The lowest free descriptor is this one.
        if (open("/dev/null", O_RDWR) < 0) std::abort();
        closed |= closed_stream_bit(fd);
    }
    return closed;
}

const char* posix_get_environment(const char* name) {
    return std::getenv(name);
}

bool posix_current_folder(std::string* out) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            *out = buffer.data();
            return true;
        }
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool posix_real_path(const std::string& path, std::string* out) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    *out = resolved;
    std::free(resolved);
    return true;
}

bool posix_is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string posix_invocation_path(const char* argv0) {
    if (argv0 && *argv0) {
        if (std::strchr(argv0, kSeparator)) {
            std::string path = make_absolute(argv0);
            struct stat info;
            if (stat(path.c_str(), &info) == 0) return path;
        } else {
            std::string path = search_path(argv0);
            if (!path.empty()) return path;
        }
    }
    return running_executable();
}

// 0 when `fd` is a regular file, with its status in `info`.
int regular_file_status(int fd, struct stat* info) {
    if (fstat(fd, info) != 0) return errno;
    return S_ISREG(info->st_mode) ? 0 : EINVAL;
}

// Opened without waiting (a FIFO would block a reader forever), then checked, then made
// blocking again for the plain reads. `flags` are the access mode and any more. Where a
// read-write open is refused (a read-only medium, a file of another user's) the file is opened
// for reading only: nothing is ever written to it.
int open_regular_file(const std::string& path, int flags, int* handle) {
    *handle = -1;
    int fd = open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0 && (flags & O_ACCMODE) == O_RDWR && refuses_writing(errno)) {
        fd = open(path.c_str(), (flags & ~O_ACCMODE) | O_RDONLY | O_NONBLOCK);
    }
    if (fd < 0) return system_error(errno);
    struct stat info;
    int error = regular_file_status(fd, &info);
    if (error == 0) {
        const int status_flags = fcntl(fd, F_GETFL);
        if (status_flags < 0 || fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error != 0) {
        close(fd);
        return error;
    }
    *handle = fd;
    return 0;
}

int posix_open_existing(const std::string& path, int* handle) {
    return open_regular_file(path, O_RDWR, handle);
}

// Runs started at once race to make a missing file: the one that loses opens what the winner
// made, never through a link.
int posix_create_new(const std::string& path, int* handle) {
    *handle = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (*handle >= 0) return 0;
    if (errno != EEXIST) return system_error(errno);
    return open_regular_file(path, O_RDWR | O_NOFOLLOW, handle) == 0 ? 0 : EEXIST;
}

// Truncated only once it is known to be the folder's own regular file: a hard link to a file
// elsewhere is refused like a symbolic one.
int posix_open_work_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return system_error(errno);
    struct stat info;
    int error = regular_file_status(fd, &info);
    if (error == 0 && info.st_nlink != 1) error = EMLINK;
    if (error == 0 && ftruncate(fd, 0) != 0) error = errno;
    std::FILE* stream = error == 0 ? fdopen(fd, "wb+") : nullptr;
    if (!stream) {
        if (error == 0) error = errno;
        close(fd);
        return error;
    }
    open_streams.push_back(stream);
    return 0;
}

long posix_read_file(int handle, void* buffer, std::size_t count, int* error) {
    if (count > static_cast<std::size_t>(SSIZE_MAX)) count = SSIZE_MAX;
    for (;;) {
        ssize_t got = read(handle, buffer, count);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

int posix_seek_file(int handle, long long offset) {
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (would_block(errno) && wait_until_ready(fd, POLLOUT)) continue;
            return errno;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

int posix_write_output(const char* bytes, std::size_t count) {
    return write_all(STDOUT_FILENO, bytes, count);
}

int posix_write_diagnostic(const char* bytes, std::size_t count) {
    return write_all(STDERR_FILENO, bytes, count);
}

LocalTime posix_local_time_at(long long seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&when, &local);
    return local_time_of(local, seconds);
}

void posix_local_date(int* year, int* month, int* day) {
    const LocalTime now = posix_local_time_at(std::time(nullptr));
    *year = now.year;
    *month = now.month;
    *day = now.day;
}

int posix_read_key(void (*flush_output)()) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
        flush_output();
        return read_plain_byte();
    }
    // Raw before the prompt shows, so that a key typed while it is written is neither echoed
    // nor taken as a break.
    RawMode raw;
    flush_output();
    if (!raw.active()) return read_plain_byte();
    return read_terminal_key();
}

bool posix_stdout_is_terminal() {
    return isatty(STDOUT_FILENO) == 1;
}

int posix_open_read_only(const std::string& path, int* handle) {
    return open_regular_file(path, O_RDONLY, handle);
}

long long posix_file_size(int handle) {
    struct stat info;
    return fstat(handle, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The temporary file that a signal ending the program removes first. Changed only with every
// signal blocked, so that the handler sees it whole.
std::string temporary_path;
volatile std::sig_atomic_t temporary_named = 0;
bool removal_installed = false;
// The signals whose default action does not end the program, and those that cannot be caught.
constexpr int kNotEnding[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP,
                              SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH};

extern "C" void remove_temporary_and_reraise(int signal_number) {
    const int saved_errno = errno;
    if (temporary_named) unlink(temporary_path.c_str());
    struct sigaction default_action;
    std::memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigaction(signal_number, &default_action, nullptr);
    // Delivered once the handler returns, with the default action: the program ends as that
    // signal ends it.
    raise(signal_number);
    errno = saved_errno;
}

// Every ending signal that keeps its default action; one that is ignored or handled by
// someone else (nohup, a sanitizer) stays so.
void install_removal() {
    if (removal_installed) return;
    removal_installed = true;
    for (int number = 1; number < NSIG; ++number) {
        if (std::find(std::begin(kNotEnding), std::end(kNotEnding), number) !=
            std::end(kNotEnding)) {
            continue;
        }
        struct sigaction current;
        if (sigaction(number, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_temporary_and_reraise;
        sigfillset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t before_;
};

// Called with signals blocked.
void remember_temporary(const std::string& path) {
    install_removal();
    temporary_path = path;
    temporary_named = 1;
}

void forget_temporary(const std::string& path) {
    if (temporary_named && temporary_path == path) temporary_named = 0;
}

unsigned long long name_seed() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_nsec) ^
           (static_cast<unsigned long long>(now.tv_sec) << 20) ^
           (static_cast<unsigned long long>(getpid()) << 40);
}

constexpr int kNameTries = 100;

// The first free temporary name beside `path` that `make` (0 or an error number) makes.
template <typename Make>
int make_temporary_name(const std::string& path, std::string* created, Make make) {
    unsigned long long seed = name_seed();
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = temporary_name(path, &seed);
        const SignalsBlocked blocked;
        const int error = make(name);
        if (error == EEXIST) continue;
        if (error != 0) return system_error(error);
        remember_temporary(name);
        *created = name;
        return 0;
    }
    return EEXIST;
}

int posix_create_temporary(const std::string& path, std::string* created, int* handle) {
    *handle = -1;
    return make_temporary_name(path, created, [handle](const std::string& name) {
        *handle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return *handle < 0 ? errno : 0;
    });
}

// "" is the current folder.
std::string folder_of(const std::string& path) {
    const std::string folder = folder_part(path);
    return folder.empty() ? "." : folder;
}

std::string proc_path(int handle) {
    return "/proc/self/fd/" + std::to_string(handle);
}

// Only where /proc is, through which any user can give the file a name at the end.
int posix_create_unnamed(const std::string& path, int* handle) {
    *handle = -1;
#ifdef O_TMPFILE
    const int fd = open(folder_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return system_error(errno);
    if (access(proc_path(fd).c_str(), F_OK) != 0) {
        close(fd);
        return ENOTSUP;
    }
    *handle = fd;
    return 0;
#else
    (void)path;
    return ENOTSUP;
#endif
}

int posix_link_unnamed(int handle, const std::string& path, std::string* created) {
    const std::string self = proc_path(handle);
    return make_temporary_name(path, created, [&](const std::string& name) {
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
}

int posix_sync_file(int handle) {
    while (fsync(handle) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// A file system that cannot sync a folder says so with EINVAL: nothing more can be done there.
int posix_sync_folder(const std::string& path) {
    const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return system_error(errno);
    int error = 0;
    while (fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != ENOTSUP) error = errno;
        break;
    }
    close(fd);
    return error;
}

// The owner first: a change of owner may clear mode bits.
int posix_take_owner_and_mode(const std::string& path, int handle) {
    struct stat old;
    if (stat(path.c_str(), &old) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    }
    if (!S_ISREG(old.st_mode)) return 0;
    struct stat now;
    if (fstat(handle, &now) != 0) return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(handle, old.st_uid, old.st_gid) != 0) {
        // A process that may not give the file away keeps it, with the old group where it is
        // one of that group's.
        const int group_kept = fchown(handle, static_cast<uid_t>(-1), old.st_gid);
        (void)group_kept;
    }
    if (fchmod(handle, old.st_mode & 0777) == 0) return 0;
    // A file system that keeps no modes of its own (FAT, some shares) gives its files theirs.
    return errno == EPERM || errno == ENOTSUP ? 0 : errno;
}

FileIdentity identity_of(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<unsigned long long>(info.st_dev);
    identity.number = static_cast<unsigned long long>(info.st_ino);
    return identity;
}

bool posix_file_identity(const std::string& path, bool follow_links, FileIdentity* identity) {
    struct stat info;
    if ((follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return false;
    *identity = identity_of(info);
    return true;
}

bool posix_handle_identity(int handle, FileIdentity* identity) {
    struct stat info;
    if (fstat(handle, &info) != 0) return false;
    *identity = identity_of(info);
    return true;
}

int posix_write_file(int handle, const char* bytes, std::size_t count) {
    return write_all(handle, bytes, count);
}

int posix_close_file(int handle) {
    return close(handle) == 0 ? 0 : errno;
}

int posix_rename_file(const std::string& from, const std::string& to) {
    const SignalsBlocked blocked;
    if (rename(from.c_str(), to.c_str()) != 0) return system_error(errno);
    forget_temporary(from);
    return 0;
}

int posix_remove_file(const std::string& path) {
    const SignalsBlocked blocked;
    const int error = unlink(path.c_str()) == 0 ? 0 : system_error(errno);
    forget_temporary(path);
    return error;
}

int posix_binary_standard_output() {
    return STDOUT_FILENO;
}

bool posix_stderr_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

double posix_monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void posix_local_time(LocalTime* out) {
    *out = posix_local_time_at(std::time(nullptr));
}

std::vector<std::string> posix_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// A POSIX terminal takes the locale's character set as it is.
void posix_show_utf8_output() {}

int posix_open_for_reading(const std::string& path, int* handle) {
    *handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return *handle < 0 ? errno : 0;
}

int posix_make_folder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int posix_folder_state(const std::string& path, bool follow_links) {
    struct stat info;
    if ((follow_links ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// The rows both hosts share, as functions of this file: the table's check sees their addresses
// as it is compiled, where another file's may be resolved only when the program is linked.
bool posix_find_entry(const std::string& folder, const std::string& name, std::string* found) {
    return find_entry_ignoring_case(folder, name, found);
}

bool posix_list_folder(const std::string& folder, std::vector<FolderEntry>* entries) {
    return list_folder_entries(folder, entries);
}

// Every row filled by its name, so that none is left out or put in another's place.
constexpr Calls posix_calls() {
    Calls calls{};
    calls.secure_standard_streams = posix_secure_standard_streams;
    calls.get_environment = posix_get_environment;
    calls.current_folder = posix_current_folder;
    calls.real_path = posix_real_path;
    calls.is_directory = posix_is_directory;
    calls.find_entry = posix_find_entry;
    calls.invocation_path = posix_invocation_path;
    calls.open_existing = posix_open_existing;
    calls.create_new = posix_create_new;
    calls.open_work_file = posix_open_work_file;
    calls.read_file = posix_read_file;
    calls.seek_file = posix_seek_file;
    calls.write_output = posix_write_output;
    calls.write_diagnostic = posix_write_diagnostic;
    calls.local_date = posix_local_date;
    calls.read_key = posix_read_key;
    calls.stdout_is_terminal = posix_stdout_is_terminal;
    calls.open_read_only = posix_open_read_only;
    calls.file_size = posix_file_size;
    calls.create_temporary = posix_create_temporary;
    calls.create_unnamed = posix_create_unnamed;
    calls.link_unnamed = posix_link_unnamed;
    calls.sync_file = posix_sync_file;
    calls.sync_folder = posix_sync_folder;
    calls.take_owner_and_mode = posix_take_owner_and_mode;
    calls.file_identity = posix_file_identity;
    calls.handle_identity = posix_handle_identity;
    calls.write_file = posix_write_file;
    calls.close_file = posix_close_file;
    calls.rename_file = posix_rename_file;
    calls.remove_file = posix_remove_file;
    calls.binary_standard_output = posix_binary_standard_output;
    calls.stderr_is_terminal = posix_stderr_is_terminal;
    calls.monotonic_seconds = posix_monotonic_seconds;
    calls.local_time = posix_local_time;
    calls.arguments = posix_arguments;
    calls.show_utf8_output = posix_show_utf8_output;
    calls.list_folder = posix_list_folder;
    calls.open_for_reading = posix_open_for_reading;
    calls.make_folder = posix_make_folder;
    calls.folder_state = posix_folder_state;
    calls.local_time_at = posix_local_time_at;
    return calls;
}
constexpr Calls kPosixCalls = posix_calls();
static_assert(every_row_filled(kPosixCalls), "every host call has its row");

}  // namespace

const Calls& native_calls() {
    return kPosixCalls;
}

// The locale's variables in the order that POSIX gives them weight; the character set is the
// part after the dot ("de_DE.UTF-8@euro"), its case and dashes aside.
bool texts_are_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = get_environment(name);
        if (!value) continue;
        const char* dot = std::strchr(value, '.');
        if (!dot) return false;
        std::string set;
        for (const char* c = dot + 1; *c && *c != '@'; ++c) {
            if (*c != '-') set += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        return set == "utf8";
    }
    return false;
}

PathStyle native_style() {
    return PathStyle::kPosix;
}

}  // namespace host
