// resolve_filespec over any text of up to 99 characters, in the fixed DOS world on disk.
// Whatever the text, the result is one of its three, each output is either untouched or
// terminated within its size, and the starting drive and its directory are put back.
//
// Input: one byte of choices (bit 7: the directory output is the text's own buffer, as the
// command line passes it; the rest: the start directory), then the text.
#include <cstdint>
#include <cstring>
#include <memory>

#include "cmdline/path_resolution.h"
#include "fuzz/checks.h"
#include "fuzz/disk_world.h"
#include "dos/dos_limits.h"

using cmdline::resolve_filespec;
using dos::kDosNameSize;
using dos::kDosPathSize;

namespace resolve = cmdline::resolve;

namespace fuzz {
namespace {

constexpr char kUnwritten = '\xAA';
constexpr unsigned char kSharedBufferBit = 0x80;

// Exact heap buffers, so that ASan sees a write or read past either end.
std::unique_ptr<char[]> unwritten_buffer(std::size_t size) {
    auto buffer = std::make_unique<char[]>(size);
    std::memset(buffer.get(), kUnwritten, size);
    return buffer;
}

bool untouched(const char* buffer, const char* before, std::size_t size) {
    return std::memcmp(buffer, before, size) == 0;
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    start_at(data[0] & ~kSharedBufferBit);
    const bool shared = data[0] & kSharedBufferBit;

    auto text = unwritten_buffer(kDosPathSize);
    const std::size_t length = size - 1 < kDosPathSize - 1 ? size - 1 : kDosPathSize - 1;
    std::memcpy(text.get(), data + 1, length);
    text[length] = '\0';
    auto fresh_directory = unwritten_buffer(kDosPathSize);
    char* directory = shared ? text.get() : fresh_directory.get();
    auto pattern = unwritten_buffer(kDosNameSize);
    // What "untouched" means for each output.
    auto directory_before = unwritten_buffer(kDosPathSize);
    std::memcpy(directory_before.get(), directory, kDosPathSize);
    const auto pattern_before = unwritten_buffer(kDosNameSize);

    const DosState before = current_dos_state();
    const std::int16_t result = resolve_filespec(text.get(), directory, pattern.get());
    require_put_back(before);

    const bool directory_untouched = untouched(directory, directory_before.get(), kDosPathSize);
    const bool pattern_untouched = untouched(pattern.get(), pattern_before.get(), kDosNameSize);
    if (result == 0) {
        require(terminated_within(directory, kDosPathSize) &&
                    terminated_within(pattern.get(), kDosNameSize),
                "a resolved directory and pattern are terminated within their sizes");
        require(is_full_directory(directory), "a resolved directory is a full one");
    } else if (result == resolve::kFailed) {
        require(pattern_untouched, "a failure leaves the pattern unwritten");
        require(directory_untouched ||
                    (terminated_within(directory, kDosPathSize) && is_full_directory(directory)),
                "a directory written on failure is a full one, terminated within its size");
    } else {
        require(result == resolve::kTooLong, "the result is 0, -1 or -2");
        require(directory_untouched && pattern_untouched, "a text too long writes neither");
    }
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
