#include "listing/line_layout.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "listing/digit_pairs.h"
#include "listing/stamp.h"
#include "console/console.h"

namespace listing {
namespace {

// What a column holds before it is placed: at most a 32-bit number or a name column.
constexpr std::size_t kColumnTextSize = 40;

// The decimal digits of a signed 32-bit number, written back from `end`; where they start.
char* number_digits(std::int32_t value, char* end) {
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    while (magnitude >= 100) {
        end -= 2;
        put_two_digits(magnitude % 100, end);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        end -= 2;
        put_two_digits(magnitude, end);
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--end = '-';
    return end;
}

// A text of the record, at most `most` characters; the view's texts end before any NUL.
std::size_t record_text(const RecordText& from, std::size_t most, const char** start) {
    *start = from.start;
    return most != 0 && from.length > most ? most : from.length;
}

struct ColumnText {
    const char* start;
    std::size_t length;
    bool from_record;  // names and texts of the record, which may hold control bytes
};

// The texts of one line that more than one column may need: a stamp is rendered once for its
// date and its time column.
struct LineTexts {
    LineTexts(const RecordView& line_view, const char* status)
        : view(line_view), status_text(status) {}
    const RecordView& view;
    const char* status_text;
    char number[kColumnTextSize] = {};
    char date[stamp::kDateTextSize] = {};
    char time[stamp::kTimeTextSize] = {};
    const index_set::PackedStamp* rendered = nullptr;
};

void render_once(LineTexts& texts, const index_set::PackedStamp& value) {
    if (texts.rendered == &value) return;
    render_stamp(value, texts.date, texts.time);
    texts.rendered = &value;
}

// Each layout's writer is made from its columns at compile time (below), so that these are
// inlined with the column known and no choice among fields is left for the run.
#if defined(__GNUC__)
#define QUORVEL_INLINE inline __attribute__((always_inline))
#else
#define QUORVEL_INLINE inline
#endif

QUORVEL_INLINE ColumnText column_text(const LineColumn& column, LineTexts& texts) {
    const RecordView& view = texts.view;
    switch (column.field) {
        case LineField::kNameColumn:
            return {view.name, 0, true};  // put in place by write_line
        case LineField::kFileSize:
        case LineField::kCompressedSize: {
            const std::int32_t value =
                column.field == LineField::kFileSize ? view.file_size : view.compressed_size;
            char* end = texts.number + sizeof texts.number;
            char* start = number_digits(value, end);
            return {start, static_cast<std::size_t>(end - start), false};
        }
        case LineField::kFileDate:
            render_once(texts, view.file_stamp);
            return {texts.date, stamp::kDateTextSize - 1, false};
        case LineField::kFileTime:
            render_once(texts, view.file_stamp);
            return {texts.time, stamp::kTimeTextSize - 1, false};
        case LineField::kArchiveDate:
            render_once(texts, view.archive_stamp);
            return {texts.date, stamp::kDateTextSize - 1, false};
        case LineField::kArchiveTime:
            render_once(texts, view.archive_stamp);
            return {texts.time, stamp::kTimeTextSize - 1, false};
        case LineField::kStatus:
            return {texts.status_text, std::strlen(texts.status_text), false};
        case LineField::kDirectory:
        case LineField::kDescription: {
            const RecordText& text =
                column.field == LineField::kDirectory ? view.directory : view_description(view);
            const char* start = nullptr;
            const std::size_t length = record_text(text, column.most, &start);
            return {start, length, true};
        }
    }
    return {"", 0, false};
}

QUORVEL_INLINE char* put_text(char* at, const ColumnText& text, bool printable) {
    if (!(printable && text.from_record)) {
        if (text.start != at) std::memcpy(at, text.start, text.length);
        return at + text.length;
    }
    console::put_printable(text.start, text.length, at);
    return at + text.length;
}

QUORVEL_INLINE char* put_column(const LineColumn& column, LineTexts& texts, bool printable,
                                char* at) {
    ColumnText text = column_text(column, texts);
    if (column.field == LineField::kNameColumn) {
        // Written in place over the blanks, then made printable where it stands.
        text.length = put_name_field(texts.view.name, at + column.blanks_before);
        text.start = at + column.blanks_before;
    }
    if (column.most != 0 && text.length > column.most) text.length = column.most;
    const std::size_t fill = text.length < column.width ? column.width - text.length : 0;
    at += column.blanks_before;
    if (!column.left) at += fill;
    at = put_text(at, text, printable);
    if (column.left) at += fill;
    return at;
}

template <const auto& Columns, std::size_t... I>
std::size_t write_columns(const RecordView& view, const char* status_text, bool printable,
                          char* out, std::index_sequence<I...>) {
    // Blanks first, in one stroke: each column then only steps over the ones it keeps.
    std::memset(out, ' ', kLongestLine);
    char* at = out;
    LineTexts texts(view, status_text);
    ((at = put_column(Columns[I], texts, printable, at)), ...);
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}

template <const auto& Columns>
std::size_t write_layout(const RecordView& view, const char* status_text, bool printable,
                         char* out) {
    return write_columns<Columns>(view, status_text, printable, out,
                                  std::make_index_sequence<std::size(Columns)>{});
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

constexpr LineLayout kDescriptionLayout = {kDescriptionColumns, std::size(kDescriptionColumns),
                                           write_layout<kDescriptionColumns>};
constexpr LineLayout kPlainLayout = {kPlainColumns, std::size(kPlainColumns),
                                     write_layout<kPlainColumns>};
constexpr LineLayout kArchiveLayout = {kArchiveColumns, std::size(kArchiveColumns),
                                       write_layout<kArchiveColumns>};

}  // namespace

const LineLayout& layout_for(const ListingSwitches& switches) {
    if (switches.description_format) return kDescriptionLayout;
    if (switches.archive_format) return kArchiveLayout;
    return kPlainLayout;
}

std::size_t write_line(const LineLayout& layout, const RecordView& view, const char* status_text,
                       bool printable, char* out) {
    return layout.write(view, status_text, printable, out);
}

}  // namespace listing
