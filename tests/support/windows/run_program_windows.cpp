// run_program over Win32: the child gets pipes (or a file) as its standard handles, a
// command line quoted as the C runtime splits it, and only the environment given.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace support {
namespace {

// Starts of a process that wine lost while starting it (see run_program).
constexpr int kStartAttempts = 3;
constexpr DWORD kStartPauseMilliseconds = 200;

constexpr DWORD kPipeSize = 64 * 1024;
// What a child killed at the deadline ends with.
constexpr UINT kKilledStatus = 137;

// Converts UTF-8 to UTF-16 in two calls: the first, without a buffer, gives the length, the second
// fills the string. Empty text leaves early because MultiByteToWideChar fails on a length of 0.
std::wstring wide(const std::string& text) {
    if (text.empty()) return L"";
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// As the C runtime reads it back: quotes around, backslashes doubled before a quote.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument has to be quoted or it would vanish from the line. Without blanks or
    // quotes nothing needs escaping, so C:\WP goes through as it is.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. Before a quote,
        // n of them become 2n+1, the last one escaping the quote: a\"b turns into a\\\"b. Before
        // another character they stay n.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty()) line += L' ';
        line += quoted(wide(argument));
    }
    return line;
}

// Sorted by name, as Windows keeps it; an empty environment is still one terminated block.
std::wstring environment_block(const Environment& environment) {
    std::vector<std::wstring> entries;
    for (const auto& [name, value] : environment) entries.push_back(wide(name + "=" + value));
    std::sort(entries.begin(), entries.end());
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    if (block.empty()) block += L'\0';
    return block + L'\0';
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// The child's end is inherited, ours is not.
Pipe make_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inherit, kPipeSize)) {
        throw std::runtime_error("CreatePipe");
    }
    // If the child inherited our end as well, its own copy of the write end of standard input
    // would stay open and it would never see the end of its input.
    SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Clears the handle, so a second call does nothing; run_program needs that when out.read was
// closed before the start.
void close(HANDLE* handle) {
    if (*handle) CloseHandle(*handle);
    *handle = nullptr;
}

void drain(HANDLE from, std::string* into) {
    char buffer[65536];
    DWORD got = 0;
    // ReadFile fails once the last write end of the pipe is closed, and that ends the loop.
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        into->append(buffer, got);
    }
}

std::string with_lf_line_ends(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const Environment& environment,
                      const std::string& folder, const RunOptions& options) {
    Pipe in = make_pipe(true);
    Pipe out = make_pipe(false);
    Pipe err = make_pipe(false);
    HANDLE output = out.write;
    if (!options.output_file.empty()) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        output = CreateFileW(wide(options.output_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make output file");
    }
    if (options.output_closed_early) close(&out.read);
    HANDLE standard[3] = {in.read, output, err.write};
    for (int descriptor : options.closed) {
        if (descriptor >= 0 && descriptor < 3) standard[descriptor] = nullptr;
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = standard[0];
    startup.hStdOutput = standard[1];
    startup.hStdError = standard[2];
    PROCESS_INFORMATION process;
    std::wstring line = command_line(argv);
    std::wstring block = environment_block(environment);
    const std::wstring where = wide(folder);
    // On a loaded machine wine now and then loses a new process while it starts it, before the
    // program has run a line: CreateProcessW then fails with ERROR_INTERNAL_ERROR (wine's
    // "the new process ended before its start-up was done"). That start is made again
    // (CONTRIBUTING.md); any other failure, and every run of the program, stands as it is.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, &block[0],
                                 where.empty() ? nullptr : where.c_str(), &startup, &process);
        start_error = started ? 0 : GetLastError();
        if (started || start_error != ERROR_INTERNAL_ERROR) break;
        Sleep(kStartPauseMilliseconds);
    }
    close(&in.read);
    close(&out.write);
    close(&err.write);
    if (!options.output_file.empty()) CloseHandle(output);
    RunResult result;
    if (!started) {
        // What a process that died while starting wrote, such as wine's own words on it.
        DWORD waiting = 0;
        if (PeekNamedPipe(err.read, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
            std::string said(waiting, '\0');
            DWORD got = 0;
            if (ReadFile(err.read, &said[0], waiting, &got, nullptr)) result.errors.append(said, 0, got);
        }
        close(&in.write);
        close(&out.read);
        close(&err.read);
        result.status = 127;
        result.errors += "(CreateProcessW failed: error " + std::to_string(start_error) + ")";
        return result;
    }
    CloseHandle(process.hThread);
    std::thread out_reader([&] {
        if (out.read) drain(out.read, &result.output);
    });
    std::thread err_reader([&] { drain(err.read, &result.errors); });
    // The program may stop reading early, so a failed write is no failure.
    DWORD written = 0;
    if (!options.input.empty()) {
        WriteFile(in.write, options.input.data(), static_cast<DWORD>(options.input.size()),
                  &written, nullptr);
    }
    close(&in.write);
    const DWORD waited =
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, kKilledStatus);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    out_reader.join();
    err_reader.join();
    if (waited != WAIT_OBJECT_0) result.errors += "(killed: the program did not end in time)";
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    close(&out.read);
    close(&err.read);
    result.status = static_cast<int>(status);
    if (!options.keep_line_ends) {
        result.output = with_lf_line_ends(result.output);
        result.errors = with_lf_line_ends(result.errors);
    }
    return result;
}

}  // namespace support
