// The sizes and rules of the DOS texts that every room shares.
#pragma once

#include <cstddef>

namespace dos {

// A path or a command line: 99 characters and the terminator.
constexpr std::size_t kDosPathSize = 100;
// An 8.3 name or name pattern: 12 characters and the terminator; also the size of a record's
// name field.
constexpr std::size_t kDosNameSize = 13;
// The parts of an 8.3 name: at most 8 characters, a dot, at most 3.
constexpr std::size_t kDosBaseLength = 8;
constexpr std::size_t kDosExtensionLength = 3;

// DOS upper-cases the letters a to z only; every other byte stays as it is.
constexpr char dos_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace dos
