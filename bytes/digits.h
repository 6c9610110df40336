// Two decimal digits a step: the numbers and the stamps of a line and of a row are written
// from this table, which halves the divisions and leaves no arithmetic per digit.
#pragma once

#include <cstring>

namespace bytes {

// The two digits of n (0 to 99) are kDigitPairs[2 * n] and kDigitPairs[2 * n + 1].
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void put_two_digits(unsigned value, char* at) {
    std::memcpy(at, kDigitPairs + 2 * value, 2);
}

}  // namespace bytes
