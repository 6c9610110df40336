#pragma once

#include <cstddef>

namespace cmdline {

// Appends a backslash unless the text already ends with one; an empty text becomes "\".
// false, and the text unchanged, when the `size`-byte buffer has no room for it.
bool add_trailing_backslash(char* text, std::size_t size);

}  // namespace cmdline
