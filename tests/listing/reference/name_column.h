// The name column as a terminated text, for the tests to compare whole.
#pragma once

#include <cstddef>
#include <cstring>

#include "listing/record_view.h"

namespace reference {

// Room for any 13-byte name's column and its terminator.
constexpr std::size_t kNameColumnSize = 32;

// "BASE     EXT" for a name with a dot, else the name as it is, into `column`
// (kNameColumnSize bytes), and its length.
inline std::size_t make_name_column(const char* name, char* column) {
    std::memset(column, ' ', kNameColumnSize);
    const std::size_t length = listing::put_name_column(name, column);
    column[length] = '\0';
    return length;
}

}  // namespace reference
