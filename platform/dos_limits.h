// Sizes of the DOS texts that every room shares.
#pragma once

#include <cstddef>

// A path or a command line: 99 characters and the terminator.
constexpr std::size_t kDosPathSize = 100;
// An 8.3 name or name pattern: 12 characters and the terminator.
constexpr std::size_t kDosNameSize = 13;
