// The file-index reader and the listing run over any bytes of the file index. The index set
// is served from memory through the host table, beside a program at C:\VEX\QUORVEL.EXE with
// C:\WP\ current, so nothing touches the disk and every input starts from the same set.
//
// Input: a header, then the file index.
//   0-1  the options file's size, little-endian (0xFFFF: no options file)
//   2    switches: bit 0 /S, 1 /P, 2 /C, 3 /L, 4 /X; bits 5-6 the layout (1 /D, 2 /A, else
//        plain); bit 7 the directory C:\ instead of C:\WP
//   3    the key pressed at every pause (3 is Ctrl-C)
//   4    the name pattern, from a table
//   5    bits 0-6: the most bytes one read delivers (0: all asked for); bit 7: a terminal
//   6    the file call (opens, creates, reads and seeks, counted from 1) that fails; 0: none
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "listing/messages.h"
#include "program/quorvel/program.h"
#include "listing/stamp.h"
#include "listing/request.h"
#include "listing/run.h"
#include "console/console.h"
#include "dos/dos.h"
#include "host/host.h"
#include "program/quorvel/exit_status.h"

using listing::ListingRequest;
using listing::ListingSwitches;
using program::quorvel::run_listing;
using listing::today_packed_date;

namespace fuzz {
namespace {

constexpr std::size_t kHeaderSize = 7;
constexpr std::uint16_t kNoOptionsFile = 0xFFFF;
constexpr std::size_t kLargestOptionsFile = 1024;
constexpr unsigned char kRootBit = 0x80;
constexpr unsigned char kTerminalBit = 0x80;
constexpr unsigned char kReadLimitBits = 0x7F;
constexpr const char* kPatterns[] = {"*.*",      "*.DOC",    "FILE????.DAT", "~TMP.DAT",
                                     ";RDM.TXT", "!A??",     "^XBC",         "*",
                                     "A*.*",     "?????.??", "*.",           ""};
constexpr std::size_t kPatternCount = sizeof kPatterns / sizeof kPatterns[0];

constexpr const char* kDriveFolder = "/fuzz/c";
constexpr const char* kProgramFolder = "/fuzz/c/VEX";
constexpr const char* kStartFolder = "/fuzz/c/WP";
constexpr const char* kProgram = "C:\\VEX\\QUORVEL.EXE";
constexpr int kFirstHandle = 3;

// The files of the program's folder; a handle is kFirstHandle plus the index of its file. The
// program opens each file once, so a file keeps the one position.
struct MemoryFile {
    std::string name;
    std::string bytes;
    std::size_t position = 0;
};
std::vector<MemoryFile> files;
std::size_t read_limit = 0;
int pause_key = 0;
int failing_call = 0;
int file_calls = 0;

bool call_fails() {
    return ++file_calls == failing_call;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The file of the program's folder that a host path names exactly, or -1.
int file_at(const std::string& path) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (path == host::join(kProgramFolder, files[i].name)) return static_cast<int>(i);
    }
    return -1;
}

MemoryFile* file_of(int handle) {
    const int index = handle - kFirstHandle;
    return index >= 0 && index < static_cast<int>(files.size()) ? &files[index] : nullptr;
}

bool in_program_folder(const std::string& path) {
    return host::join(kProgramFolder, host::file_name(path)) == path &&
           host::is_plain_name(host::file_name(path));
}

const char* fake_get_environment(const char* name) {
    if (std::strcmp(name, "QUORVEL_DRIVE_C") == 0) return kDriveFolder;
    if (std::strcmp(name, "QUORVEL_EXE") == 0) return kProgram;
    return nullptr;
}

bool fake_current_folder(std::string* out) {
    *out = kStartFolder;
    return true;
}

bool fake_is_directory(const std::string& path) {
    return path == kDriveFolder || path == kProgramFolder || path == kStartFolder;
}

bool fake_real_path(const std::string& path, std::string* out) {
    *out = path;
    return fake_is_directory(path) || file_at(path) >= 0;
}

bool fake_find_entry(const std::string& folder, const std::string& name, std::string* found) {
    std::vector<std::string> entries;
    if (folder == kDriveFolder)
        entries = {host::file_name(kProgramFolder), host::file_name(kStartFolder)};
    if (folder == kProgramFolder) {
        for (const MemoryFile& file : files) entries.push_back(file.name);
    }
    for (const std::string& entry : entries) {
        if (!same_ignoring_case(entry, name)) continue;
        *found = entry;
        return true;
    }
    return false;
}

std::string fake_invocation_path(const char*) {
    return host::join(kProgramFolder, "quorvel");
}

int fake_open_existing(const std::string& path, int* handle) {
    *handle = -1;
    if (call_fails()) return EIO;
    const int index = file_at(path);
    if (index < 0) return fake_is_directory(path) ? EISDIR : dos::kErrorFileNotFound;
    files[index].position = 0;
    *handle = kFirstHandle + index;
    return 0;
}

int fake_create_new(const std::string& path, int* handle) {
    *handle = -1;
    if (call_fails()) return EIO;
    if (file_at(path) >= 0 || fake_is_directory(path)) return EEXIST;
    if (!in_program_folder(path)) return dos::kErrorFileNotFound;
    files.push_back({host::file_name(path), "", 0});
    *handle = kFirstHandle + static_cast<int>(files.size()) - 1;
    return 0;
}

int fake_open_work_file(const std::string& path) {
    const int index = file_at(path);
    if (index < 0) {
        int handle = -1;
        return fake_create_new(path, &handle);
    }
    if (call_fails()) return EIO;
    files[index].bytes.clear();
    return 0;
}

long fake_read_file(int handle, void* buffer, std::size_t count, int* error) {
    MemoryFile* file = file_of(handle);
    if (!file || call_fails()) {
        *error = file ? EIO : EBADF;
        return -1;
    }
    if (file->position >= file->bytes.size()) return 0;
    std::size_t take = file->bytes.size() - file->position;
    if (take > count) take = count;
    if (read_limit != 0 && take > read_limit) take = read_limit;
    std::memcpy(buffer, file->bytes.data() + file->position, take);
    file->position += take;
    return static_cast<long>(take);
}

int fake_seek_file(int handle, long long offset) {
    MemoryFile* file = file_of(handle);
    if (!file) return EBADF;
    if (call_fails()) return EIO;
    if (offset < 0) return EINVAL;
    file->position = static_cast<std::size_t>(offset);
    return 0;
}

int fake_write(const char*, std::size_t) {
    return 0;
}

void fake_local_date(int* year, int* month, int* day) {
    *year = 2026;
    *month = 1;
    *day = 15;
}

int fake_read_key(void (*flush_output)()) {
    flush_output();
    return pause_key;
}

int fake_no_stream_closed() {
    return 0;
}

bool fake_stdout_is_terminal() {
    return false;
}

// The listing's calls served from memory; the export's stay null, so that a listing that made
// one would stop the fuzzer at once.
host::Calls memory_calls() {
    host::Calls calls{};
    calls.secure_standard_streams = fake_no_stream_closed;
    calls.get_environment = fake_get_environment;
    calls.current_folder = fake_current_folder;
    calls.real_path = fake_real_path;
    calls.is_directory = fake_is_directory;
    calls.find_entry = fake_find_entry;
    calls.invocation_path = fake_invocation_path;
    calls.open_existing = fake_open_existing;
    calls.create_new = fake_create_new;
    calls.open_work_file = fake_open_work_file;
    calls.read_file = fake_read_file;
    calls.seek_file = fake_seek_file;
    calls.write_output = fake_write;
    calls.write_diagnostic = fake_write;
    calls.local_date = fake_local_date;
    calls.read_key = fake_read_key;
    calls.stdout_is_terminal = fake_stdout_is_terminal;
    return calls;
}

void lay_out_index_set(const std::uint8_t* data, std::size_t size) {
    files.clear();
    const std::uint16_t options_size = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    if (options_size != kNoOptionsFile) {
        const std::size_t bytes = options_size % (kLargestOptionsFile + 1);
        files.push_back({"VEXMARLO.DAT", std::string(bytes, '\0'), 0});
    }
    files.push_back(
        {"VEXFILIX.DAT",
         std::string(reinterpret_cast<const char*>(data + kHeaderSize), size - kHeaderSize), 0});
}

ListingRequest request_of(const std::uint8_t* header) {
    ListingRequest request;
    ListingSwitches& s = request.switches;
    const unsigned bits = header[2];
    s.subtree = bits & 1;
    s.pause = bits >> 1 & 1;
    s.show_active = bits >> 2 & 1;
    s.show_deleted = bits >> 3 & 1;
    s.show_expired = bits >> 4 & 1;
    const unsigned layout = bits >> 5 & 3;
    s.description_format = layout == 1;
    s.archive_format = layout == 2;
    s.plain_format = !s.description_format && !s.archive_format;
    std::snprintf(request.directory, sizeof request.directory, "%s",
                  bits & kRootBit ? "C:\\" : "C:\\WP");
    std::snprintf(request.pattern, sizeof request.pattern, "%s",
                  kPatterns[header[4] % kPatternCount]);
    return request;
}

// The output's lines, the last one being what follows the last newline, without the three
// lines that each pause adds.
std::vector<std::string> lines_without_pauses(const std::string& output) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(output.substr(start));
            break;
        }
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == listing::messages::kPausePrompt && i + 2 < lines.size()) {
            i += 2;  // the blank line and the one that names the directory
            continue;
        }
        kept.push_back(lines[i]);
    }
    return kept;
}

// The number of files the totals line gives, or -1 when it is no totals line.
long long totals_count(const std::string& line) {
    std::string not_found = listing::messages::kFileNotFound;
    not_found.pop_back();
    if (line == not_found) return 0;
    long long count = -1, bytes = 0;
    if (std::sscanf(line.c_str(), "%lld file(s) %lld bytes", &count, &bytes) != 2) return -1;
    return count;
}

// On a terminal every control byte of a record shows as '?', so each line the listing writes
// holds no other newline than its last: after the banner's four lines (five with /A) come as
// many as the totals count.
void check_totals(const std::vector<std::string>& lines, const ListingRequest& request) {
    const std::size_t banner = request.switches.archive_format ? 5 : 4;
    require(lines.size() >= banner + 2, "a finished listing has its banner and its totals");
    const long long count = totals_count(lines[lines.size() - 2]);
    require(count >= 0, "a finished listing ends with its totals");
    require(static_cast<std::size_t>(count) == lines.size() - 2 - banner,
            "one line for each file the totals count");
}

struct Run {
    int status = 0;
    bool finished = false;  // the listing went on to its totals
    std::string output;
};

// One run over this input's index set, laid out afresh.
Run run_once(const std::uint8_t* data, std::size_t size, ListingRequest request, std::size_t limit,
             int failing) {
    lay_out_index_set(data, size);
    read_limit = limit;
    failing_call = failing;
    file_calls = 0;
    dos::startup();
    Run run;
    console::begin_capture();
    const program::quorvel::ListingEnd end = run_listing("quorvel", &request, today_packed_date());
    run.status = end.status;
    run.finished = end.totals_shown;
    run.output = console::end_capture();
    return run;
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return 0;
    const ListingRequest request = request_of(data);
    pause_key = data[3];
    const bool terminal = data[5] & kTerminalBit;
    const int failing = data[6];
    console::set_terminal(terminal);
    const Run run = run_once(data, size, request, data[5] & kReadLimitBits, failing);
    require(run.status == program::quorvel::kExitNormal ||
                run.status == program::quorvel::kExitFailure,
            "the listing ends with 0 or 8");
    if (run.finished) {
        require(!run.output.empty() && run.output.back() == '\n',
                "a finished listing ends its last line");
    }
    if (!terminal) return 0;
    const std::vector<std::string> lines = lines_without_pauses(run.output);
    if (run.finished) check_totals(lines, request);

    // Pauses (unless one is broken off) and short reads change nothing but the pause lines.
    // With a failing call they would: a pause adds a seek, and so changes which call fails.
    if (failing != 0 || (request.switches.pause && pause_key == dos::kCtrlC)) return 0;
    ListingRequest unpaused = request;
    unpaused.switches.pause = 0;
    const Run reference = run_once(data, size, unpaused, 0, 0);
    require(reference.status == run.status && lines_without_pauses(reference.output) == lines,
            "pauses and short reads change nothing but the pause lines");
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::replace_calls(fuzz::memory_calls());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
