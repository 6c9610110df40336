// Decimal digits two and four at a time, from tables of "00" to "99" and "0000" to "9999":
// every row has seven numbers and three stamps to write, and a division per digit was a good
// part of its cost.
#pragma once

#include <cstring>

#include "bytes/digits.h"

namespace exporter {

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

// `value` (0 to 99) as two digits at `at`, from the listing's table.
inline void put_two_digits(char* at, unsigned value) {
    bytes::put_two_digits(value, at);
}

}  // namespace exporter
