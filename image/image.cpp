/*
 * Turns a typed partition number into an int, and compares names by the host's Windows rule.
 */
#include "image/image.h"

#include <cerrno>
#include <cstdlib>

#include "host/host.h"

namespace image {

bool read_partition_number(const char* text, int* number) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol skips leading blanks and takes a sign, so the first character must be a digit; that
    // also refuses empty text.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value > 9999) return false;
    *number = static_cast<int>(value);
    return true;
}

bool same_name(const std::string& a, const std::string& b) {
    return host::same_name(a, b, host::PathStyle::kWindows);
}

}  // namespace image
