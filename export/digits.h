// Decimal digits two at a time, from one table of "00" to "99": every row has seven numbers
// and three stamps to write, and a division per digit was a good part of its cost.
#pragma once

#include <cstring>

namespace exporter {

struct DigitPairs {
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
    char text[200];
};
inline constexpr DigitPairs kDigitPairs;

// `value` (0 to 99) as two digits at `at`.
inline void put_two_digits(char* at, unsigned value) {
    std::memcpy(at, kDigitPairs.text + 2 * value, 2);
}

}  // namespace exporter
