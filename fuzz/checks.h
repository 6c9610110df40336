// The targets' checks. A broken invariant is a finding: it is named on standard error and the
// target aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline bool terminated_within(const char* text, std::size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

// "X:\" and what follows, as the DOS layer writes a directory. A drive that is no letter
// ("1:\") is a drive that does not exist, still written as typed.
inline bool is_full_directory(const char* text) {
    return text[0] != '\0' && text[1] == ':' && text[2] == '\\';
}

}  // namespace fuzz
