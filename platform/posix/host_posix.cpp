// The host calls over POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos.h"
#include "platform/host.h"

namespace host {
namespace {

constexpr char kSeparator = '/';
constexpr char kSelfExecutable[] = "/proc/self/exe";
// What a key read gives at the end of the input: Enter, so that it never reads as Ctrl-C.
constexpr int kEndOfInputKey = '\r';
constexpr unsigned char kEscape = 0x1b;
// The bytes of one key arrive together; a gap this long ends the key.
constexpr int kKeyByteWaitMs = 40;
constexpr int kMaxSequenceLength = 32;

// A missing file and a missing folder on its path both become the DOS "file not found" code, so
// callers test for one value; other errno values pass through unchanged.
int system_error(int error) {
    return error == ENOENT || error == ENOTDIR ? dos::kErrorFileNotFound : error;
}

// Empty names are dropped, so leading, trailing and doubled separators leave nothing behind:
// "/a//b/" gives "a" and "b", and "/" gives an empty list.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kSeparator, start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Folds ASCII letters only, whatever the locale; the bytes of a UTF-8 character compare as they
// are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; i < b.size() && a[i] != '\0'; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return a[i] == '\0' && i == b.size();
}

// The regular-file test is needed because access() with X_OK also succeeds for a folder that may
// be searched.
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
        // confstr returns the size it needs with the NUL, so a result above the buffer's size
        // means a cut value, which is not used.
        std::size_t length = confstr(_CS_PATH, fallback, sizeof fallback);
        if (length > 0 && length <= sizeof fallback) list = fallback;
    }
    std::size_t start = 0;
    // "<=" gives an empty list, or one that ends in a colon, its last empty entry, which stands
    // for the current folder.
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
    // readlink writes no NUL; the string takes its end from the returned length.
    ssize_t length = readlink(kSelfExecutable, target, sizeof target - 1);
    if (length <= 0) return "";
    return std::string(target, static_cast<std::size_t>(length));
}

int read_plain_byte() {
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return kEndOfInputKey;
    }
}

// The next byte of a key that sends several; false when none follows in time.
bool next_key_byte(unsigned char* byte) {
    // Each byte gets the whole wait, and a signal starts it again. A read of 0 bytes, the end of
    // the input, also gives false.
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

// In ESC [ 1 5 ~ the digits lie below 0x40 and "~" is 0x7e, the end. "[" lies in this range too,
// so the Linux console's second "[" must be tested before this is asked.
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
    // The bound keeps a stream of bytes without a final one from holding the read; what is left
    // over is then read as later keys.
    for (int i = 0; i < kMaxSequenceLength && !ends_control_sequence(byte); ++i) {
        if (!next_key_byte(&byte)) return;
    }
}

// A character typed on a UTF-8 terminal is one key, however many bytes it takes.
void drain_utf8_continuation(unsigned char lead) {
    // The lead byte tells how many follow: 0xc3 has one, 0xe2 two and 0xf0 three.
    int count = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    unsigned char byte = 0;
    for (int i = 0; i < count; ++i) {
        if (!next_key_byte(&byte) || (byte & 0xc0) != 0x80) return;
    }
}

// A key's first byte stands for the whole key, so a cursor key gives ESC. The rest must be drained
// here, or the next read would take it for another key press.
int read_terminal_key() {
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) break;
        if (got < 0 && errno == EINTR) continue;
        return kEndOfInputKey;
    }
    if (byte == kEscape) {
        drain_escape_sequence();
    } else if (byte >= 0xc2 && byte <= 0xf4) {
        drain_utf8_continuation(byte);
    }
    return byte;
}

// The terminal mode to put back, also from a signal that ends the program during the read.
termios saved_mode;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// Entry i here and in handler_installed belongs to kEndingSignals[i]. They are globals because the
// signal handler can reach nothing else.
struct sigaction previous_actions[kEndingSignalCount];
bool handler_installed[kEndingSignalCount];

// Uses only calls that POSIX allows in a handler. The signal is blocked while its handler runs, so
// the raised one is delivered on return, to the action just put back.
extern "C" void restore_mode_and_reraise(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (kEndingSignals[i] == signal_number)
            sigaction(signal_number, &previous_actions[i], nullptr);
    }
    raise(signal_number);
}

// Raw mode for the duration of one key read; the mode is put back on every way out.
class RawMode {
  public:
    // saved_mode must be filled before this runs. The handlers go in before the mode changes, so
    // that no ending signal can find the terminal raw without one.
    RawMode() {
        for (int i = 0; i < kEndingSignalCount; ++i) install_handler(i);
        termios raw = saved_mode;
        // Without ICANON a byte arrives before Enter is pressed; without ISIG and IXON, Ctrl-C and
        // Ctrl-S arrive as ordinary bytes.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    // The reverse order of the constructor: first the mode, then the handlers. An action is put
    // back only where a handler was installed.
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
    // A signal that the program ignores stays ignored.
    static void install_handler(int i) {
        handler_installed[i] = false;
        if (sigaction(kEndingSignals[i], nullptr, &previous_actions[i]) != 0) return;
        if (previous_actions[i].sa_handler == SIG_IGN) return;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = restore_mode_and_reraise;
        sigemptyset(&action.sa_mask);
        handler_installed[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }

    bool active_ = false;
};

// "wb+" streams stay open until the process ends.
std::vector<std::FILE*> open_streams;

}  // namespace

const char* get_environment(const char* name) {
    return std::getenv(name);
}

std::string root_folder() {
    return "/";
}

bool current_folder(std::string* out) {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // ERANGE means that the path did not fit, so the buffer doubles and the call is repeated;
        // another error ends the search.
        if (getcwd(buffer.data(), buffer.size())) {
            *out = buffer.data();
            return true;
        }
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
}

// Works on the text alone: links are not followed and the path need not exist. ".." at the root
// stays there, so "/a/../../b" gives "/b". A relative path is put below the current folder, or
// below the root when that cannot be had.
std::string make_absolute(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != kSeparator) {
        std::string here;
        full = (current_folder(&here) ? here : root_folder()) + kSeparator + full;
    }
    std::vector<std::string> folded;
    for (const std::string& name : split(full)) {
        if (name == ".") continue;
        if (name == "..") {
            if (!folded.empty()) folded.pop_back();
            continue;
        }
        folded.push_back(name);
    }
    std::string result;
    for (const std::string& name : folded) result += kSeparator + name;
    return result.empty() ? root_folder() : result;
}

bool real_path(const std::string& path, std::string* out) {
    // Given a null buffer, realpath allocates the result with malloc, so it is freed here once it
    // has been copied.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    *out = resolved;
    std::free(resolved);
    return true;
}

bool is_directory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

bool names_below(const std::string& folder, const std::string& path,
                 std::vector<std::string>* names) {
    // Below "/" everything lies; below "/a/b" only "/a/b" and "/a/b/...", not "/a/bc".
    std::size_t length = folder == root_folder() ? 0 : folder.size();
    if (path.empty() || path.compare(0, length, folder, 0, length) != 0) return false;
    // A path equal to the folder passes and gives an empty list of names.
    if (path.size() > length && path[length] != kSeparator) return false;
    *names = split(path.substr(length));
    return true;
}

std::string file_name(const std::string& path) {
    std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(kSeparator) == std::string::npos;
}

// The exact name wins, and lstat lets a link count even when its target is gone. Otherwise the
// folder is searched without regard to case. *found is written only when there is a match.
bool find_entry(const std::string& folder, const std::string& name, std::string* found) {
    if (!is_plain_name(name)) return false;
    struct stat info;
    if (lstat(join(folder, name).c_str(), &info) == 0) {
        *found = name;
        return true;
    }
    DIR* listing = opendir(folder.c_str());
    if (!listing) return false;
    bool matched = false;
    while (const dirent* entry = readdir(listing)) {
        const char* entry_name = entry->d_name;
        if (!is_plain_name(entry_name) || !same_ignoring_case(entry_name, name)) continue;
        // Of several matches the first in byte order is taken, so the answer does not hang on the
        // order of readdir: "README" wins over "Readme".
        if (!matched || std::strcmp(entry_name, found->c_str()) < 0) *found = entry_name;
        matched = true;
    }
    closedir(listing);
    return matched;
}

// A name with a separator is resolved against the current folder, so this must be called before
// that folder changes. A bare name is looked up in PATH. If neither leads to a file, the system's
// link to the running program decides.
std::string invocation_path(const char* argv0) {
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

int open_existing(const std::string& path, int* handle) {
    *handle = open(path.c_str(), O_RDWR);
    return *handle < 0 ? system_error(errno) : 0;
}

int create_file(const std::string& path, int* handle) {
    *handle = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    return *handle < 0 ? system_error(errno) : 0;
}

// The caller gets no stream, only 0 or an error. An existing file is emptied.
int open_stream_wb_plus(const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "wb+");
    if (!stream) return system_error(errno);
    open_streams.push_back(stream);
    return 0;
}

long read_file(int handle, void* buffer, std::size_t count, int* error) {
    // POSIX leaves a larger count to the implementation. The result may be less than asked for,
    // and 0 is the end of the file.
    if (count > static_cast<std::size_t>(SSIZE_MAX)) count = SSIZE_MAX;
    for (;;) {
        ssize_t got = read(handle, buffer, count);
        if (got >= 0) return static_cast<long>(got);
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

int seek_file(int handle, long offset) {
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

void local_date(int* year, int* month, int* day) {
    std::time_t now = std::time(nullptr);
    std::tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
}

// saved_mode is filled in this condition, before RawMode relies on it. Input that is no terminal,
// or whose mode cannot be read or changed, is read as plain bytes.
int read_key() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
        std::fflush(stdout);
        return read_plain_byte();
    }
    // Raw before the prompt shows, so that a key typed while it is written is neither echoed
    // nor taken as a break.
    RawMode raw;
    std::fflush(stdout);
    if (!raw.active()) return read_plain_byte();
    return read_terminal_key();
}

bool stdout_is_terminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace host
