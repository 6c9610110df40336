// The line writers themselves, made at compile time from each layout's columns (see
// line_layout.h): here so that a run can have its layout's writer inlined into the step that
// lists a record, where a call through a pointer cost the line two calls' saving of registers.
#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "bytes/decimal.h"
#include "bytes/inlining.h"
#include "bytes/words.h"
#include "code_page/code_page.h"
#include "console/console.h"
#include "listing/line_layout.h"
#include "listing/stamp.h"

namespace listing {
namespace line_writer {


using bytes::Word;

// Each layout's writer is made from its columns at compile time (below), so that the
// functions marked QUORVEL_ALWAYS_INLINE are inlined with the column known and no choice among
// fields is left for the run.
namespace layout = index_set::record_layout;

// How a line shows the record's texts: as stored, as a terminal is to get them, or converted
// out of the code page (to a file or a pipe).
enum class Shown { kAsStored, kPrintable, kConverted };

// What a line is made of: the record's fields are read where they lie.
struct LineInput {
    const unsigned char* record;  // listable
    const char* status_text;      // readable for a word
    std::size_t status_length;
    const unsigned char* readable;  // the end of the bytes that may be read from the record on
};

inline constexpr std::size_t kLongestNumber = 11;  // "-2147483648"
// A record's text of at most this many characters is looked at, and in a last column copied,
// in one stroke, when the record holds as many bytes.
inline constexpr std::size_t kTextStroke = bytes::kStrokeSize;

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

// How far the blanks laid before the columns are written need go: a last column that is
// left-aligned and as wide as its text writes no blanks after it, nor needs any.
template <const auto& Columns>
constexpr std::size_t blanked_width() {
    constexpr const LineColumn& last = Columns[std::size(Columns) - 1];
    if (!last.left || last.width != 0) return widest_line<Columns>();
    return widest_line<Columns>() - 1 - longest_text(last);
}

// Where a text of `length` characters starts in a column that starts at `start`.
constexpr std::size_t text_offset(const LineColumn& column, std::size_t length) {
    return column.left || length >= column.width ? 0 : column.width - length;
}
constexpr std::size_t column_length(const LineColumn& column, std::size_t length) {
    return std::max<std::size_t>(column.width, length);
}

// "%ld" of `value` in its column from `start`; where the column ends. Negative numbers and
// those of nine digits or more are rare, and kept out of the line's loop: a common line gives
// them up (nullptr), as it does an uncommon name.
inline QUORVEL_NEVER_INLINE char* put_any_number(std::int32_t value, char* start, const LineColumn& column) {
    // Written aside first: the writer stores whole words, and its length places the text.
    char digits[bytes::kLongestDecimal + bytes::kDecimalSpill];
    const std::size_t length = static_cast<std::size_t>(bytes::put_signed(digits, value) - digits);
    std::memcpy(start + text_offset(column, length), digits, length);
    return start + column_length(column, length);
}

template <const auto& Columns, std::size_t I, bool Common>
QUORVEL_ALWAYS_INLINE char* put_number(std::int32_t value, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    static_assert(Column.most == 0, "a number is shown whole");
    if constexpr (!Column.left && Column.blanks_before + Column.width >= sizeof(Word)) {
        // The common size, with the column's blanks before it, in one word that ends where
        // the column does; a negative one is no common size.
        if (static_cast<std::uint32_t>(value) < bytes::kWordOfDigits) {
            const bytes::DigitWord word = bytes::eight_digits(static_cast<std::uint32_t>(value));
            char* end = start + column_length(Column, word.count);
            std::memcpy(end - sizeof word.digits, &word.digits, sizeof word.digits);
            return end;
        }
        if constexpr (Common) return nullptr;
    }
    return put_any_number(value, start, Column);
}

// A text of the program's own, readable for a word and NULs after it: placed with one store,
// its NULs as blanks, which fall where blanks stand; in a right-aligned last column they fall
// after the line's end, and stay NULs.
template <const auto& Columns, std::size_t I>
QUORVEL_ALWAYS_INLINE char* put_short_text(const char* text, std::size_t length, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    static_assert(Column.most == 0, "a short text is shown whole");
    constexpr bool kLast = I + 1 == std::size(Columns) && !Column.left;
    const Word loaded = bytes::load_word(text);
    const Word word = kLast ? loaded : bytes::nuls_as_blanks(loaded);
    std::memcpy(start + text_offset(Column, length), &word, sizeof word);
    return start + column_length(Column, length);
}

// A record's text converted where it is placed, which only the line's last column can be: it
// shows no blanks after the text, and what is written past the text lies after the line's end.
template <const auto& Columns, std::size_t I>
constexpr bool converts_in_place() {
    constexpr const LineColumn& Column = Columns[I];
    static_assert(I + 1 == std::size(Columns) && Column.left && Column.width == 0,
                  "a converted text is the line's last column");
    return Column.most != 0 && Column.most <= code_page::kStrokeText;
}

// A text of the record, at most the column's `most` characters of it.
template <const auto& Columns, std::size_t I, Shown Form>
QUORVEL_ALWAYS_INLINE char* put_shown_text(const RecordText& text, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    const std::size_t length =
        Column.most != 0 && text.length > Column.most ? Column.most : text.length;
    if constexpr (Form == Shown::kConverted) {
        static_cast<void>(converts_in_place<Columns, I>());
        return start + code_page::to_host_bytes(text.start, length, start);
    }
    char* place = start + text_offset(Column, length);
    if (Form == Shown::kPrintable) {
        console::put_printable(text.start, length, place);
    } else {
        std::memcpy(place, text.start, length);
    }
    return start + column_length(Column, length);
}

// The same from the text's start: only as far as the column shows is looked at. `Common`: a
// converted text whose forms are not all of two bytes gives the line up (nullptr), to be built
// again without it.
template <const auto& Columns, std::size_t I, Shown Form, bool Common>
QUORVEL_ALWAYS_INLINE char* put_record_text(const char* text, const char* end,
                                            const LineInput& input, char* start) {
    constexpr const LineColumn& Column = Columns[I];
    if constexpr (Column.most != 0 && Column.most <= kTextStroke) {
        const std::size_t room = static_cast<std::size_t>(end - text);
        constexpr bool kInPlace = Form == Shown::kConverted && converts_in_place<Columns, I>();
        if constexpr (kInPlace) {
            const char* readable = reinterpret_cast<const char*>(input.readable);
            if (readable - text >= static_cast<std::ptrdiff_t>(code_page::kHostTextReach)) {
                // A line given up is built again from the record: no register holds the text's
                // start and length across the steps for a slow way of its own.
                if constexpr (Common) {
                    return code_page::put_host_text_of_two(text, room, Column.most, start);
                } else {
                    return start + code_page::put_host_text_to_end(text, room, Column.most, start);
                }
            }
        }
        const bool stroke = room >= kTextStroke;
        const std::size_t nul = stroke ? bytes::first_nul_of_stroke(text)
                                       : bytes::first_nul_within(text, room);
        const std::size_t length = nul < Column.most ? nul : Column.most;
        if constexpr (kInPlace) return start + code_page::to_host_bytes(text, length, start);
        char* place = start + text_offset(Column, length);
        if (Form == Shown::kPrintable) {
            console::put_printable(text, length, place);
        } else if (I + 1 == std::size(Columns) && Column.left && stroke) {
            // What is copied past the text lies after the line's end.
            std::memcpy(place, text, kTextStroke);
        } else {
            bytes::copy_within_stroke(place, text, length);
        }
        return start + column_length(Column, length);
    } else {
        return put_shown_text<Columns, I, Form>(text_within(text, end), start);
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

inline std::int32_t number_at(const unsigned char* record, std::size_t offset) {
    return static_cast<std::int32_t>(index_set::get_u32(record + offset));
}

// The blanks that a converted name's column may move the columns after it by; a common one,
// whose forms are all of two bytes, by one for each letter of its base.
inline constexpr std::size_t kNameMoves = (code_page::kMostHostBytes - 1) * kBaseWidth;
inline constexpr std::size_t kCommonNameMoves = kBaseWidth;

// A common name's column, converted, at `at` (blanks there already): where it ends, or nullptr
// for a name whose extension holds high bytes, which is built the slow way. Each high byte of
// the base is stored with its form, then the base's bytes after it from the record's name
// field, moved on by the bytes the form adds; then the blanks and the extension after the
// base, moved on by them all. Measured: a name converted with no branch on whether it holds
// high bytes cost more, as every column after it then waits for its length.
QUORVEL_ALWAYS_INLINE char* put_host_name_column(const char* field, const CommonNameColumn& column,
                                                 char* at) {
    constexpr std::size_t kWidth = kBaseWidth + 1 + kExtensionWidth + 2;
    put_common_name_column(column, at);
    // The extension's blanks after it, and the base's, are no high bytes.
    if (((column.base | column.extension) & bytes::kHighBits) == 0) return at + kWidth;
    if ((column.extension & bytes::kHighBits) != 0) return nullptr;
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    // Each form taken to be of two bytes, and the name given up to the slow way when one is
    // not: no column waits for the forms' lengths. The bytes after a form come from the record,
    // whose name field lies far from its end. The marks of the base's high bytes are their
    // bytes' top bits: a place is an eighth of its mark's bit.
    bytes::Word high = column.base & bytes::kHighBits;
    // The base's bytes after a high byte are at most seven. The first high byte is stepped
    // over before the loop.
    std::uint32_t forms = code_page::put_form_of_two<sizeof(bytes::Word)>(
        field, code_page::lowest_mark(high) / 8, at);
    high &= high - 1;
    char* moved = at + 1;
    while (high != 0) {
        const std::size_t place = code_page::lowest_mark(high) / 8;
        high &= high - 1;
        forms |= code_page::put_form_of_two<sizeof(bytes::Word)>(field, place, moved);
        moved += 1;
    }
    if (code_page::not_all_of_two(forms)) return nullptr;
    // Blanks over the field's bytes copied past the base, as far as the copies went.
    std::memset(moved + column.base_length, ' ', 16);
    // A name without a dot has no extension (0): blanks where it would stand.
    const bytes::Word extension = column.extension != 0 ? column.extension : bytes::kLowBits * ' ';
    std::memcpy(moved + kBaseWidth + 1, &extension, sizeof extension);
    return moved + kWidth;
#else
    return nullptr;
#endif
}

// Any name's column converted at `at`, and blanks after it over what the conversion wrote past
// it; its bytes.
inline QUORVEL_NEVER_INLINE std::size_t put_any_host_name_column(const char* field, std::size_t most,
                                                          std::size_t width, char* at) {
    char column[kLongestNameColumn + sizeof(Word) + 1];
    std::memset(column, ' ', sizeof column);
    std::size_t length = put_name_field(field, column);
    if (most != 0 && length > most) length = most;
    if (length < width) length = width;
    const std::size_t converted = code_page::to_host_bytes(column, length, at);
    // Over what the conversion wrote past the column, and as far as the columns after it go.
    std::memset(at + converted, ' ', kLongestHostLine / 2);
    return converted;
}

// One column at `at`, blanks before it included; where it ends. `Common`: only a common name
// and a common size are placed, and for any other the line is given up (nullptr), to be built
// again without it.
template <const auto& Columns, std::size_t I, Shown Form, bool Common>
QUORVEL_ALWAYS_INLINE char* put_column(const LineInput& input, char* at) {
    constexpr const LineColumn& column = Columns[I];
    const unsigned char* record = input.record;
    char* start = at + column.blanks_before;
    if constexpr (column.field == LineField::kNameColumn) {
        static_assert(column.left, "the name column is built where it starts");
        const char* field = reinterpret_cast<const char*>(record + layout::kName);
        if constexpr (Form == Shown::kConverted) {
            static_assert(I == 0 && column.most == 0 && column.width == 14,
                          "a converted name's column comes first, whole");
            if constexpr (Common) {
                CommonNameColumn name;
                if (!common_name_column(field, &name)) return nullptr;
                return put_host_name_column(field, name, start);
            } else {
                return start + put_any_host_name_column(field, column.most, column.width, start);
            }
        }
        std::size_t length =
            Common ? put_common_name_field(field, start) : put_name_field(field, start);
        if (Common && length == kNotPlaced) return nullptr;
        if (column.most != 0 && length > column.most) length = column.most;
        if (Form == Shown::kPrintable) console::put_printable(start, length, start);
        return start + column_length(column, length);
    } else if constexpr (column.field == LineField::kFileSize) {
        return put_number<Columns, I, Common>(number_at(record, layout::kFileSize), start);
    } else if constexpr (column.field == LineField::kCompressedSize) {
        return put_number<Columns, I, Common>(number_at(record, layout::kCompressedSize), start);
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
        return put_record_text<Columns, I, Form, Common>(directory_start(record),
                                                         record_end(record), input, start);
    } else {
        // After the directory's NUL; empty when the record ends first.
        const char* end = record_end(record);
        const RecordText directory = record_directory(record);
        const char* after = directory.start + directory.length + 1;
        return put_record_text<Columns, I, Form, Common>(after < end ? after : end, end, input,
                                                         start);
    }
}

template <const auto& Columns, Shown Form, bool Common, std::size_t... I>
QUORVEL_ALWAYS_INLINE std::size_t write_columns(const LineInput& input, char* out,
                                         std::index_sequence<I...>) {
    // Blanks first, as far as the widest line goes (to its last text's start, where that text
    // needs none after it): each column then writes only its text, and what it writes past the
    // text is blanks, or past the line's end. A converted name moves the columns after it by as
    // many bytes as its forms add.
    constexpr std::size_t kMoves = Form != Shown::kConverted ? 0
                                   : Common                  ? kCommonNameMoves
                                                             : kNameMoves;
    constexpr std::size_t kBlanks = blanked_width<Columns>() + kMoves;
    static_assert(widest_line<Columns>() + kTextStroke <= kLongestLine,
                  "every line fits kLongestLine");
    static_assert(
        widest_line<Columns>() + kNameMoves + code_page::kHostTextSpill <= kLongestHostLine,
        "every converted line fits kLongestHostLine");
    std::memset(out, ' ', kBlanks);
    char* at = out;
    ((at = at ? put_column<Columns, I, Form, Common>(input, at) : nullptr), ...);
    if (Common && !at) return kNotPlaced;
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}

template <const auto& Columns, Shown Form>
QUORVEL_NEVER_INLINE std::size_t write_any_layout(const unsigned char* record,
                                                  const char* status_text,
                                                  std::size_t status_length,
                                                  const unsigned char* readable, char* out) {
    return write_columns<Columns, Form, false>(
        LineInput{record, status_text, status_length, readable}, out,
        std::make_index_sequence<std::size(Columns)>{});
}

// The common line calls nothing, and so keeps its values in registers that need no saving;
// any other line is built by a call at the end.
template <const auto& Columns, Shown Form>
QUORVEL_ALWAYS_INLINE std::size_t write_layout_inline(const unsigned char* record,
                                                      const char* status_text,
                                                      std::size_t status_length,
                                                      const unsigned char* readable, char* out) {
    const std::size_t length = write_columns<Columns, Form, Form != Shown::kPrintable>(
        LineInput{record, status_text, status_length, readable}, out,
        std::make_index_sequence<std::size(Columns)>{});
    if (length != kNotPlaced) return length;
    return write_any_layout<Columns, Form>(record, status_text, status_length, readable, out);
}
template <const auto& Columns, Shown Form>
std::size_t write_layout(const unsigned char* record, const char* status_text,
                         std::size_t status_length, const unsigned char* readable, char* out) {
    return write_layout_inline<Columns, Form>(record, status_text, status_length, readable, out);
}

// A terminal's line converted: built as it shows there, then converted whole (a terminal takes
// a line at a time, and the time is the terminal's).
template <const auto& Columns>
std::size_t write_printable_converted(const unsigned char* record, const char* status_text,
                                      std::size_t status_length, const unsigned char* readable,
                                      char* out) {
    char line[kLongestLine];
    const std::size_t length = write_layout<Columns, Shown::kPrintable>(
        record, status_text, status_length, readable, line);
    return code_page::to_host_bytes(line, length, out);
}

inline constexpr LineColumn kDescriptionColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},   {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},     {LineField::kDescription, 2, 0, true, 30},
};
inline constexpr LineColumn kPlainColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},   {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},     {LineField::kDirectory, 1, 0, true, 30},
};
inline constexpr LineColumn kArchiveColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0},  {LineField::kCompressedSize, 1, 7, false, 0},
    {LineField::kArchiveDate, 1, 7, false, 0}, {LineField::kArchiveTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},
};

// A layout's columns as a type, for `body` below.
template <const auto& Columns>
struct ColumnsOf {
    static constexpr const auto& kColumns = Columns;
};

// `body` called with the columns of the layout of the one format flag that is on, as a
// ColumnsOf.
template <class Body>
decltype(auto) with_layout_columns(const ListingSwitches& switches, Body body) {
    if (switches.description_format) return body(ColumnsOf<kDescriptionColumns>{});
    if (switches.archive_format) return body(ColumnsOf<kArchiveColumns>{});
    return body(ColumnsOf<kPlainColumns>{});
}

}  // namespace line_writer
}  // namespace listing
