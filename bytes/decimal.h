// Decimal numbers, eight digits at once: the listing's sizes and the export's numbers are
// written here. A number below 10^8 is two look-ups of four digits into one word, whose
// leading zeros a word's arithmetic finds; a larger one is two or three such words. A number
// in a column of the listing's line is made in a word of its own (eight_digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes/digits.h"
#include "bytes/words.h"

namespace bytes {

constexpr std::size_t kLongestDecimal = 20;  // "-9223372036854775808"
// Numbers below this have at most a word's digits, which are made in one stroke.
constexpr std::uint32_t kWordOfDigits = 100000000;
// put_unsigned and put_signed store whole words: they may write this many bytes past the
// number's end.
constexpr std::size_t kDecimalSpill = sizeof(Word) - 1;

// A number's digits in the last `count` bytes of a word in memory order, blanks before them.
struct DigitWord {
    Word digits;
    std::size_t count;
};

namespace plain {

// `value` below kWordOfDigits.
inline DigitWord eight_digits(std::uint32_t value) {
    unsigned char text[sizeof(Word)];
    std::memset(text, ' ', sizeof text);
    std::size_t count = 0;
    do {
        text[sizeof text - ++count] = static_cast<unsigned char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return {word_of(text), count};
}

inline char* put_unsigned(char* at, std::uint64_t value) {
    char digits[kLongestDecimal];
    std::size_t count = 0;
    do {
        digits[sizeof digits - ++count] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::memcpy(at, digits + sizeof digits - count, count);
    return at + count;
}

}  // namespace plain

// The eight digits of `value` (below kWordOfDigits), zeros first, as a word in memory order.
inline Word eight_digit_word(std::uint32_t value) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    // Joined in a register: two stores and a load of the word would wait on each other.
    std::uint32_t high, low;
    std::memcpy(&high, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(&low, kDigitQuads.text + 4 * (value % 10000), 4);
    return Word{high} | Word{low} << 32;
#else
    char text[sizeof(Word)];
    std::memcpy(text, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(text + 4, kDigitQuads.text + 4 * (value % 10000), 4);
    return load_word(text);
#endif
}

// The eight digits of `value` (below kWordOfDigits), one a byte, the first lowest: the number
// cut in halves of four digits, each half in pairs, each pair in digits, all lanes of one word
// at once, each step's quotient by a multiplication and a shift that is exact in its range.
inline Word digit_lanes(std::uint32_t value) {
    const std::uint64_t halves =
        (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((pairs - tens * 10) << 8);
}

// `value` (below kWordOfDigits) with its leading zeros as blanks, and how many digits there
// are: a number in a column of the listing's line. Made in registers, with no table: the line
// keeps its values there and its loads for the record.
inline DigitWord eight_digits(std::uint32_t value) {
    const Word digits = digit_lanes(value);
    // The last digit is shown even when it is 0. The leading zeros lie below the lowest bit
    // that is set: each of them turns from '0' to ' ' by 0x10 less.
    const Word shown = digits | (Word{1} << 56);
    const Word below = (shown & (0 - shown)) - 1;
    const Word text = in_memory_order(digits + kLowBits * '0' - (below & kLowBits * ('0' - ' ')));
    return {text, sizeof(Word) - lowest_nonzero_byte(shown)};
}

// `value` (below kWordOfDigits) as eight digits at `at`, zeros first.
inline void put_eight_digits(char* at, std::uint32_t value) {
    const Word text = eight_digit_word(value);
    std::memcpy(at, &text, sizeof text);
}

// `value` (below kWordOfDigits) without its leading zeros. Where bytes stand in a word lowest
// first, the eight digits are shifted down past the zeros in a register and stored whole.
inline char* put_leading_digits(char* at, std::uint32_t value) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    const Word word = eight_digit_word(value);
    const std::size_t zeros = lowest_nonzero_byte((word ^ (kLowBits * '0')) | (Word{1} << 56));
    const Word text = word >> (8 * zeros);
    std::memcpy(at, &text, sizeof text);
    return at + sizeof(Word) - zeros;
#else
    const DigitWord word = eight_digits(value);
    char text[sizeof(Word)];
    std::memcpy(text, &word.digits, sizeof text);
    std::memcpy(at, text + sizeof text - word.count, word.count);
    return at + word.count;
#endif
}

// "%llu" and "%lld" of `value` at `at`; where its digits end. Up to kDecimalSpill bytes after
// them are written over.
inline char* put_unsigned(char* at, std::uint64_t value) {
    if (value < kWordOfDigits) return put_leading_digits(at, static_cast<std::uint32_t>(value));
    const std::uint64_t high = value / kWordOfDigits;
    if (high < 100) {
        // Nine and ten digits, as every 32-bit number above 10^8 has (the export's stamps): a
        // nine's pair of digits put from its second, with no branch, as a stamp's first digits
        // are as often one as two.
        const char* const pair = kDigitQuads.text + 4 * high + 2;
        const std::size_t one = high < 10 ? 1 : 0;
        at[0] = pair[one];
        at[1] = pair[1];
        at += 2 - one;
    } else if (high < kWordOfDigits) {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high));
    } else {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high / kWordOfDigits));
        put_eight_digits(at, static_cast<std::uint32_t>(high % kWordOfDigits));
        at += sizeof(Word);
    }
    put_eight_digits(at, static_cast<std::uint32_t>(value % kWordOfDigits));
    return at + sizeof(Word);
}

inline char* put_signed(char* at, std::int64_t value) {
    if (value >= 0) return put_unsigned(at, static_cast<std::uint64_t>(value));
    *at = '-';
    return put_unsigned(at + 1, 0 - static_cast<std::uint64_t>(value));
}

}  // namespace bytes
