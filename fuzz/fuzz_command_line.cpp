// The gatherer and reader of the command line over any argument text, in the fixed DOS world
// on disk. Every run ends in one of the program's statuses, puts the current drive and
// directory back, and leaves a request that the listing can take as it is.
//
// Input: one byte of choices (bit 7: the last part is the value of QUORVEL, else QUORVEL is
// not set; the rest: the start directory), then the arguments separated by NUL bytes. No byte
// value is kept back as a separator, so that every folder name of the world can be typed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/trailing_backslash.h"
#include "fuzz/checks.h"
#include "fuzz/disk_world.h"
#include "index_set/index_set.h"
#include "listing/request.h"
#include "console/console.h"
#include "program/quorvel/answers.h"
#include "program/quorvel/exit_status.h"

using cmdline::add_trailing_backslash;
using cmdline::read_arguments;
using match::kEveryName;
using listing::ListingRequest;

namespace fuzz {
namespace {

constexpr unsigned char kVariableBit = 0x80;
constexpr char kUnwritten = '#';

std::vector<std::string> split_arguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return arguments;
        start = end + 1;
    }
}

// Takes the last part as the value of QUORVEL when there is one beside the program's name.
void set_variable(bool wanted, std::vector<std::string>* parts) {
    if (!wanted || parts->empty()) {
        unsetenv(cmdline::kEnvironmentVariable);
        return;
    }
    setenv(cmdline::kEnvironmentVariable, parts->back().c_str(), 1);
    parts->pop_back();
}

// Unwritten bytes that are not NULs, so that an output left unterminated shows; the
// pattern's default "*.*" stays, since a command line without a path keeps it.
void mark_unwritten(ListingRequest* request) {
    std::memset(request->directory, kUnwritten, sizeof request->directory);
    const std::size_t kept = std::strlen(kEveryName) + 1;
    std::memset(request->pattern + kept, kUnwritten, sizeof request->pattern - kept);
}

void check_request(const ListingRequest& request) {
    require(terminated_within(request.directory, sizeof request.directory) &&
                terminated_within(request.pattern, sizeof request.pattern),
            "the directory and the pattern are terminated within their buffers");
    require(is_full_directory(request.directory), "the directory is a full one");
    char directory[sizeof request.directory];
    std::memcpy(directory, request.directory, sizeof directory);
    require(add_trailing_backslash(directory, sizeof directory),
            "the directory has room for its trailing backslash");
    require(index_set::is_valid_id(request.index_id, std::strlen(request.index_id)),
            "the index-set ID is three characters that name no other folder");
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> arguments =
        split_arguments(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    set_variable(data[0] & kVariableBit, &arguments);
    std::vector<char*> argv = {const_cast<char*>("quorvel")};
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    start_at(data[0] & ~kVariableBit);

    ListingRequest request;
    mark_unwritten(&request);
    const DosState before = current_dos_state();
    int status = -1;  // -1: read to the end
    console::begin_capture();
    const cmdline::Reading reading =
        read_arguments(static_cast<int>(argv.size() - 1), argv.data(), &request);
    if (reading.verdict != cmdline::Verdict::kList) status = program::quorvel::answer(reading);
    console::end_capture();
    require_put_back(before);
    require(status == -1 || status == program::quorvel::kExitNormal ||
                status == program::quorvel::kExitFailure ||
                status == program::quorvel::kExitInvalidSwitch,
            "the command line ends with status 0, 8 or 255");
    if (status == -1) check_request(request);
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
