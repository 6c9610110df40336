// What the row writers of the text formats share: a row's room, reserved once in the output,
// and the numbers, booleans and copied bytes put straight into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "exporter/digits.h"
#include "exporter/escaping.h"
#include "exporter/format.h"
#include "exporter/output.h"
#include "exporter/row.h"

namespace exporter {

// A text format's writer: its bytes go to an output, whose failure the caller reports.
class TextWriter : public FormatWriter {
  public:
    explicit TextWriter(Output* out) : out_(out) {}
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  protected:
    Output* const out_;
};

inline char* put_bytes(char* at, const char* bytes, std::size_t length) {
    Output::copy(at, bytes, length);
    return at + length;
}

constexpr std::size_t kMostIntegerBytes = 20;  // "-9223372036854775808"

// 10 to the power of each place but the first, which is 0 so that 0 has a digit too.
struct PlaceValues {
    constexpr PlaceValues() : at() {
        std::uint32_t power = 1;
        for (int place = 1; place < 10; ++place) at[place] = power *= 10;
    }
    std::uint32_t at[10];
};
inline constexpr PlaceValues kPlaceValues;
constexpr std::uint32_t kEightDigits = 100000000;

// The digits of `value`, counted from its bits (1233 / 4096 is just above log10 2).
inline std::size_t digit_count(std::uint32_t value) {
    const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(value | 1));
    const unsigned place = (bits * 1233) >> 12;
    return place + (value >= kPlaceValues.at[place] ? 1 : 0);
}

// `value` (below 10^8) as eight digits, zeros first.
inline void put_eight_digits(char* at, std::uint32_t value) {
    std::memcpy(at, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(at + 4, kDigitQuads.text + 4 * (value % 10000), 4);
}

// `value` (below 10^8) without its leading zeros. Where bytes stand in a word lowest first,
// the eight digits are made in a register and shifted down past the zeros, then stored whole
// (the room reserved for the row reaches past them).
inline char* put_leading_digits(char* at, std::uint32_t value) {
    const std::size_t count = digit_count(value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint32_t high, low;
    std::memcpy(&high, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(&low, kDigitQuads.text + 4 * (value % 10000), 4);
    std::uint64_t word = std::uint64_t{high} | std::uint64_t{low} << 32;
    word >>= 8 * (8 - count);
    std::memcpy(at, &word, 8);
#else
    char digits[8];
    put_eight_digits(digits, value);
    std::memcpy(at, digits + 8 - count, count);
#endif
    return at + count;
}

inline char* put_unsigned(char* at, std::uint64_t value) {
    if (value < kEightDigits) return put_leading_digits(at, static_cast<std::uint32_t>(value));
    const std::uint64_t high = value / kEightDigits;
    if (high < kEightDigits) {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high));
    } else {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high / kEightDigits));
        put_eight_digits(at, static_cast<std::uint32_t>(high % kEightDigits));
        at += 8;
    }
    put_eight_digits(at, static_cast<std::uint32_t>(value % kEightDigits));
    return at + 8;
}

inline char* put_signed(char* at, std::int64_t value) {
    if (value >= 0) return put_unsigned(at, static_cast<std::uint64_t>(value));
    *at = '-';
    return put_unsigned(at + 1, 0 - static_cast<std::uint64_t>(value));
}

inline char* put_boolean(char* at, bool value) {
    std::memcpy(at, value ? "true " : "false", 5);
    return at + (value ? 4 : 5);
}

// A whole row goes into room reserved once: every byte of its texts may become an escape, a
// text takes two quotes, and the numbers, stamps and keys stay within kRowFrame.
constexpr std::size_t kRowFrame = 1024;
constexpr std::size_t kMostRowBytes = kRowFrame + 4 * kMostEscapedBytes * kTextRoom +
                                      sizeof(ExportRow::raw) + kCopyStep;
static_assert(kMostRowBytes <= Output::kBufferSize, "a row fits in the output's buffer");
inline std::size_t row_room(const ExportRow& row) {
    return kRowFrame + kCopyStep + row.raw_length +
           kMostEscapedBytes * (row.directory.length + row.name.length + row.path.length +
                                row.description.length);
}

// Where a writer put the last two texts of a row: the path is then the directory's and the
// name's bytes as they were written, where they were written byte by byte (nothing in them
// that needs every byte looked at, and no quotes of their own).
class WrittenParts {
  public:
    char* put(char* at, const RowText& text, char* (*put_text)(char*, const RowText&)) {
        char* const end = put_text(at, text);
        earlier_ = last_;
        last_ = {at, static_cast<std::size_t>(end - at)};
        return end;
    }
    char* put_joined(char* at) const {
        std::memcpy(at, earlier_.start, earlier_.length);
        std::memcpy(at + earlier_.length, last_.start, last_.length);
        return at + earlier_.length + last_.length;
    }
    bool earlier_ends_with(char c) const {
        return earlier_.length > 0 && earlier_.start[earlier_.length - 1] == c;
    }
    bool last_starts(bool (*test)(char)) const { return last_.length > 0 && test(last_.start[0]); }

  private:
    struct Span {
        const char* start;
        std::size_t length;
    };
    Span earlier_{}, last_{};
};

}  // namespace exporter
