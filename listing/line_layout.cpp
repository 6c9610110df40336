#include "listing/line_layout.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "console/byte_words.h"
#include "console/console.h"
#include "listing/digit_pairs.h"
#include "listing/stamp.h"
#include "host/inlining.h"

namespace listing {
namespace {

using console::Word;

// Each layout's writer is made from its columns at compile time (below), so that the
// functions marked QUORVEL_ALWAYS_INLINE are inlined with the column known and no choice among
// fields is left for the run.
namespace layout = index_set::record_layout;

// What a line is made of: the record's fields are read where they lie.
struct LineInput {
    const unsigned char* record;  // listable
    const char* status_text;      // readable for a word
    std::size_t status_length;
};

constexpr std::size_t kLongestNumber = 11;  // "-2147483648"
// Numbers below this have at most a word's digits, which are made in one stroke.
constexpr std::uint32_t kWordOfDigits = 100000000;
// A record's text of at most this many characters is looked at, and in a last column copied,
// in one stroke, when the record holds as many bytes.
constexpr std::size_t kTextStroke = console::kStrokeSize;

// The longest text a column can hold, its `most` counted.
constexpr std::size_t longest_text(const LineColumn& column) {
    switch (column.field) {
        case LineField::kNameColumn:
            return kLongestNameColumn;
        case LineField::kFileSize:
        case LineField::kCompressedSize:
            return kLongestNumber;
        case LineField::kFileDate:
        case LineField::kArchiveDate:
            return stamp::kDateLength;
        case LineField::kFileTime:
        case LineField::kArchiveTime:
            return stamp::kTimeLength;
        case LineField::kStatus:
            return sizeof(Word);
        case LineField::kDirectory:
        case LineField::kDescription:
            return column.most != 0 ? column.most : index_set::record_layout::kMaxLength;
    }
    return 0;
}

// The widest line the columns make, its line end counted: the blanks laid before the columns
// are written need go no further.
template <const auto& Columns>
constexpr std::size_t widest_line() {
    std::size_t width = 1;
    for (const LineColumn& column : Columns) {
        width += column.blanks_before + std::max<std::size_t>(column.width, longest_text(column));
    }
    return width;
}

// Where a text of `length` characters starts in a column that starts at `start`.
constexpr std::size_t text_offset(const LineColumn& column, std::size_t length) {
    return column.left || length >= column.width ? 0 : column.width - length;
}
constexpr std::size_t column_length(const LineColumn& column, std::size_t length) {
    return std::max<std::size_t>(column.width, length);
}

std::size_t digit_count(std::uint32_t value) {
    if (value < 10000) return value < 100 ? (value < 10 ? 1 : 2) : (value < 1000 ? 3 : 4);
    if (value < kWordOfDigits) {
        return value < 1000000 ? (value < 100000 ? 5 : 6) : (value < 10000000 ? 7 : 8);
    }
    return value < 1000000000 ? 9 : 10;
}

// The decimal digits of `magnitude`, written back from `end`.
void put_digits(std::uint32_t magnitude, char* end) {
    while (magnitude >= 100) {
        const std::uint32_t rest = magnitude / 100;
        end -= 2;
        put_two_digits(magnitude - rest * 100, end);
        magnitude = rest;
    }
    if (magnitude >= 10) {
        put_two_digits(magnitude, end - 2);
    } else {
        end[-1] = static_cast<char>('0' + magnitude);
    }
}

// The eight digits of `value` (below kWordOfDigits), leading zeros as blanks, and how many
// digits there are: the number is cut in halves of four digits, each half in pairs, each pair
// in digits, all lanes of one word at once, each step's quotient by a multiplication and a
// shift that is exact in its range.
struct DigitWord {
    Word digits;
    std::size_t count;
};
DigitWord eight_digits(std::uint32_t value) {
    const std::uint64_t halves =
        (value / 10000) | (static_cast<std::uint64_t>(value % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
    // The last digit is shown even when it is 0. The leading zeros lie below the lowest bit
    // that is set: each of them turns from '0' to ' ' by 0x10 less.
    const std::uint64_t shown = digits | (Word{1} << 56);
    const std::uint64_t below = (shown & (0 - shown)) - 1;
    const Word text = console::in_memory_order(digits + console::kLowBits * '0' -
                                               (below & console::kLowBits * ('0' - ' ')));
    return {text, sizeof(Word) - console::lowest_nonzero_byte(shown)};
}

// "%ld" of `value` in its column from `start`; where the column ends.
template <const auto& Columns, std::size_t I>
QUORVEL_ALWAYS_INLINE char* put_number(std::int32_t value, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    static_assert(Column.most == 0, "a number is shown whole");
    if constexpr (!Column.left && Column.blanks_before + Column.width >= sizeof(Word)) {
        // The common size, with the column's blanks before it, in one word that ends where
        // the column does; a negative one is no common size.
        if (static_cast<std::uint32_t>(value) < kWordOfDigits) {
            const DigitWord word = eight_digits(static_cast<std::uint32_t>(value));
            char* end = start + column_length(Column, word.count);
            std::memcpy(end - sizeof word.digits, &word.digits, sizeof word.digits);
            return end;
        }
    }
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::size_t length = digit_count(magnitude) + (value < 0 ? 1 : 0);
    char* text = start + text_offset(Column, length);
    if (value < 0) text[0] = '-';
    put_digits(magnitude, text + length);
    return start + column_length(Column, length);
}

// A text of the program's own, readable for a word and NULs after it: placed with one store,
// its NULs as blanks, which fall where blanks stand.
template <const auto& Columns, std::size_t I>
QUORVEL_ALWAYS_INLINE char* put_short_text(const char* text, std::size_t length, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    static_assert(Column.most == 0, "a short text is shown whole");
    const Word word = console::nuls_as_blanks(console::load_word(text));
    std::memcpy(start + text_offset(Column, length), &word, sizeof word);
    return start + column_length(Column, length);
}

// A text of the record, at most the column's `most` characters of it.
template <const auto& Columns, std::size_t I, bool Printable>
QUORVEL_ALWAYS_INLINE char* put_shown_text(const RecordText& text, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    const std::size_t length =
        Column.most != 0 && text.length > Column.most ? Column.most : text.length;
    char* place = start + text_offset(Column, length);
    if (Printable) {
        console::put_printable(text.start, length, place);
    } else {
        std::memcpy(place, text.start, length);
    }
    return start + column_length(Column, length);
}

// The same from the text's start: only as far as the column shows is looked at.
template <const auto& Columns, std::size_t I, bool Printable>
QUORVEL_ALWAYS_INLINE char* put_record_text(const char* text, const char* end, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    if constexpr (Column.most != 0 && Column.most <= kTextStroke) {
        const std::size_t room = static_cast<std::size_t>(end - text);
        const bool stroke = room >= kTextStroke;
        const std::size_t nul = stroke ? console::first_nul_of_stroke(text)
                                       : console::first_nul_within(text, room);
        const std::size_t length = nul < Column.most ? nul : Column.most;
        char* place = start + text_offset(Column, length);
        if (Printable) {
            console::put_printable(text, length, place);
        } else if (I + 1 == std::size(Columns) && Column.left && stroke) {
            // What is copied past the text lies after the line's end.
            std::memcpy(place, text, kTextStroke);
        } else {
            console::copy_within_stroke(place, text, length);
        }
        return start + column_length(Column, length);
    } else {
        return put_shown_text<Columns, I, Printable>(text_within(text, end), start);
    }
}

template <const auto& Columns, std::size_t I>
QUORVEL_ALWAYS_INLINE char* put_stamp_text(index_set::PackedStamp value, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    constexpr bool kDate =
        Column.field == LineField::kFileDate || Column.field == LineField::kArchiveDate;
    constexpr std::size_t kLength = kDate ? stamp::kDateLength : stamp::kTimeLength;
    static_assert(Column.most == 0 || Column.most >= kLength, "a stamp is shown whole");
    char* place = start + text_offset(Column, kLength);
    if constexpr (kDate) {
        put_date(static_cast<std::uint16_t>(value & 0xFFFF), place);
    } else {
        put_time(static_cast<std::uint16_t>(value >> 16), place);
    }
    return start + column_length(Column, kLength);
}

std::int32_t number_at(const unsigned char* record, std::size_t offset) {
    return static_cast<std::int32_t>(index_set::get_u32(record + offset));
}

// One column at `at`, blanks before it included; where it ends. `Common`: only a common name
// is placed, and for any other the line is given up (nullptr), to be built again without it.
template <const auto& Columns, std::size_t I, bool Printable, bool Common>
QUORVEL_ALWAYS_INLINE char* put_column(const LineInput& input, char* at) {
    constexpr const LineColumn& column = Columns[I];
    const unsigned char* record = input.record;
    char* start = at + column.blanks_before;
    if constexpr (column.field == LineField::kNameColumn) {
        static_assert(column.left, "the name column is built where it starts");
        const char* field = reinterpret_cast<const char*>(record + layout::kName);
        std::size_t length =
            Common ? put_common_name_field(field, start) : put_name_field(field, start);
        if (Common && length == kNotPlaced) return nullptr;
        if (column.most != 0 && length > column.most) length = column.most;
        if (Printable) console::put_printable(start, length, start);
        return start + column_length(column, length);
    } else if constexpr (column.field == LineField::kFileSize) {
        return put_number<Columns, I>(number_at(record, layout::kFileSize), start);
    } else if constexpr (column.field == LineField::kCompressedSize) {
        return put_number<Columns, I>(number_at(record, layout::kCompressedSize), start);
    } else if constexpr (column.field == LineField::kFileDate ||
                         column.field == LineField::kFileTime) {
        return put_stamp_text<Columns, I>(index_set::get_u32(record + layout::kFileStamp),
                                          start);
    } else if constexpr (column.field == LineField::kArchiveDate ||
                         column.field == LineField::kArchiveTime) {
        return put_stamp_text<Columns, I>(index_set::get_u32(record + layout::kArchiveStamp),
                                          start);
    } else if constexpr (column.field == LineField::kStatus) {
        return put_short_text<Columns, I>(input.status_text, input.status_length, start);
    } else if constexpr (column.field == LineField::kDirectory) {
        // Only as far as the column shows: the directory's end is not looked for.
        return put_record_text<Columns, I, Printable>(directory_start(record), record_end(record),
                                                      start);
    } else {
        // After the directory's NUL; empty when the record ends first.
        const char* end = record_end(record);
        const RecordText directory = record_directory(record);
        const char* after = directory.start + directory.length + 1;
        return put_record_text<Columns, I, Printable>(after < end ? after : end, end, start);
    }
}

template <const auto& Columns, bool Printable, bool Common, std::size_t... I>
QUORVEL_ALWAYS_INLINE std::size_t write_columns(const LineInput& input, char* out,
                                         std::index_sequence<I...>) {
    // Blanks first, as far as the widest line goes: each column then writes only its text,
    // and what it writes past the text is blanks, or past the line's end.
    constexpr std::size_t kBlanks = widest_line<Columns>();
    static_assert(kBlanks + kTextStroke <= kLongestLine, "every line fits kLongestLine");
    std::memset(out, ' ', kBlanks);
    char* at = out;
    ((at = at ? put_column<Columns, I, Printable, Common>(input, at) : nullptr), ...);
    if (Common && !at) return kNotPlaced;
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}

template <const auto& Columns, bool Printable>
QUORVEL_NEVER_INLINE std::size_t write_any_layout(const unsigned char* record, const char* status_text,
                             std::size_t status_length, char* out) {
    return write_columns<Columns, Printable, false>(
        LineInput{record, status_text, status_length}, out,
        std::make_index_sequence<std::size(Columns)>{});
}

// The common line calls nothing, and so keeps its values in registers that need no saving;
// any other line is built by a call at the end.
template <const auto& Columns, bool Printable>
std::size_t write_layout(const unsigned char* record, const char* status_text,
                         std::size_t status_length, char* out) {
    const std::size_t length = write_columns<Columns, Printable, !Printable>(
        LineInput{record, status_text, status_length}, out,
        std::make_index_sequence<std::size(Columns)>{});
    if (length != kNotPlaced) return length;
    return write_any_layout<Columns, Printable>(record, status_text, status_length, out);
}

constexpr LineColumn kDescriptionColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},   {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},     {LineField::kDescription, 2, 0, true, 30},
};
constexpr LineColumn kPlainColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},   {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},     {LineField::kDirectory, 1, 0, true, 30},
};
constexpr LineColumn kArchiveColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0},  {LineField::kCompressedSize, 1, 7, false, 0},
    {LineField::kArchiveDate, 1, 7, false, 0}, {LineField::kArchiveTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},
};

template <const auto& Columns>
constexpr LineLayout layout_of() {
    return {Columns, std::size(Columns), write_layout<Columns, false>,
            write_layout<Columns, true>};
}
constexpr LineLayout kDescriptionLayout = layout_of<kDescriptionColumns>();
constexpr LineLayout kPlainLayout = layout_of<kPlainColumns>();
constexpr LineLayout kArchiveLayout = layout_of<kArchiveColumns>();

}  // namespace

const LineLayout& layout_for(const ListingSwitches& switches) {
    if (switches.description_format) return kDescriptionLayout;
    if (switches.archive_format) return kArchiveLayout;
    return kPlainLayout;
}

}  // namespace listing
