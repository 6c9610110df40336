// match_name, and the prepared pattern the listing uses, over any 13-byte name field and any
// pattern. The program hands it patterns of at most 12 characters; up to 67 are tried too, as
// many as its working copy holds. Both texts sit in heap buffers of their exact size, so a
// read past either is an ASan finding.
//
// Input: one byte of choices (bit 0: a long pattern), the 13 bytes of the name field, then
// the pattern, cut at its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/checks.h"
#include "match/match_name.h"
#include "dos/dos_limits.h"
#include "tests/match/reference/match_name.h"

using match::match_name;
using match::match_prepared;
using match::prepare_pattern;
using match::PreparedPattern;

namespace fuzz {
namespace {

constexpr std::size_t kLongestPattern = 67;
constexpr std::size_t kLongestGivenPattern = dos::kDosNameSize - 1;

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + match::kNameFieldSize) return 0;
    const bool long_pattern = data[0] & 1;
    auto name = std::make_unique<char[]>(match::kNameFieldSize);
    std::memcpy(name.get(), data + 1, match::kNameFieldSize);

    const char* rest = reinterpret_cast<const char*>(data + 1 + match::kNameFieldSize);
    std::size_t length = size - 1 - match::kNameFieldSize;
    if (const void* nul = std::memchr(rest, '\0', length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - rest);
    }
    length = std::min(length, long_pattern ? kLongestPattern : kLongestGivenPattern);
    auto pattern = std::make_unique<char[]>(length + 1);
    std::memcpy(pattern.get(), rest, length);
    pattern[length] = '\0';

    const int result = match_name(name.get(), pattern.get());
    require(result == 0 || result == 1, "match_name gives 0 or 1");
    require(std::memcmp(pattern.get(), rest, length) == 0 && pattern[length] == '\0',
            "match_name leaves the pattern as it was");
    require(std::memcmp(name.get(), data + 1, match::kNameFieldSize) == 0,
            "match_name leaves the name field as it was");
    require(match_name(name.get(), pattern.get()) == result, "match_name keeps no state");
    // What the listing uses: the pattern prepared once.
    PreparedPattern prepared;
    prepare_pattern(pattern.get(), &prepared);
    require(match_prepared(name.get(), prepared) == result, "a prepared pattern decides alike");
    require(reference::reference_match(name.get(), pattern.get()) == result,
            "the step functions decide alike");
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
