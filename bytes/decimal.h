// Decimal numbers, eight digits at once: the listing's sizes and the export's numbers are
// written here. A number below 10^8 is two look-ups of four digits into one word, whose
// leading zeros a word's arithmetic finds; a larger one is two or three such words.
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

// 10 to the power of each place but the first, which is 0 so that 0 has a digit too.
struct PlaceValues {
    constexpr PlaceValues() : at() {
        std::uint32_t power = 1;
        for (int place = 1; place < 10; ++place) at[place] = power *= 10;
    }
    std::uint32_t at[10];
};
inline constexpr PlaceValues kPlaceValues;

// The digits of `value`, counted from its bits (1233 / 4096 is just above log10 2).
inline std::size_t digit_count(std::uint32_t value) {
#if defined(__GNUC__)
    const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(value | 1));
#else
    unsigned bits = 1;
    while (bits < 32 && (value >> bits) != 0) ++bits;
#endif
    const unsigned place = (bits * 1233) >> 12;
    return place + (value >= kPlaceValues.at[place] ? 1 : 0);
}

// The eight digits of `value` (below kWordOfDigits), zeros first, as a word in memory order.
inline Word eight_digit_word(std::uint32_t value) {
    Word word;
    std::memcpy(&word, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(reinterpret_cast<char*>(&word) + 4, kDigitQuads.text + 4 * (value % 10000), 4);
    return word;
}

// `value` (below kWordOfDigits) with its leading zeros as blanks, and how many digits there
// are. The last digit is shown even when it is 0; the leading zeros lie below the lowest bit
// of the digits' values, each of them turned from '0' to ' ' by 0x10 less.
inline DigitWord eight_digits(std::uint32_t value) {
    const Word word = eight_digit_word(value);
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    const Word shown = (word ^ (kLowBits * '0')) | (Word{1} << 56);
    const Word below = (shown & (0 - shown)) - 1;
    return {word - (below & kLowBits * ('0' - ' ')), sizeof(Word) - lowest_nonzero_byte(shown)};
#else
    const std::size_t count = digit_count(value);
    return {kept_bytes(kLowBits * ' ', sizeof(Word) - count, '\0') |
                (word & ~kept_bytes(~Word{0}, sizeof(Word) - count, '\0')),
            count};
#endif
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
    if (high < kWordOfDigits) {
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
