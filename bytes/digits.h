// Decimal digits four and two at a time, from one table of "0000" to "9999": the numbers and
// the stamps of a line and of a row are written from it, which leaves no division per digit.
#pragma once

#include <cstring>

namespace bytes {

// "0000" to "9999": a number's digits four at a time, 40 KB that stay in the cache.
struct DigitQuads {
    constexpr DigitQuads() : text() {
        for (int i = 0; i < 10000; ++i) {
            text[4 * i] = static_cast<char>('0' + i / 1000);
            text[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
            text[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
            text[4 * i + 3] = static_cast<char>('0' + i % 10);
        }
    }
    char text[40000];
};
inline constexpr DigitQuads kDigitQuads;

// The two digits of `value` (0 to 99) at `at`: the last two of its four.
inline void put_two_digits(unsigned value, char* at) {
    std::memcpy(at, kDigitQuads.text + 4 * value + 2, 2);
}

}  // namespace bytes
