/*
 * Writes the backslash over the old NUL and a new NUL after it, in place.
 */
#include "cmdline/trailing_backslash.h"

#include <cstring>

namespace cmdline {

bool add_trailing_backslash(char* text, std::size_t size) {
    const std::size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\\') return true;
    // Both new bytes count: "C:" needs a size of at least 4.
    if (length + 2 > size) return false;
    text[length] = '\\';
    text[length + 1] = '\0';
    return true;
}

}  // namespace cmdline
