#include "listing/line_layout.h"

#include <cstring>

#include "listing/stamp.h"

namespace {

constexpr char kShownForControl = '?';
constexpr unsigned char kDelete = 0x7F;
// What a column holds before it is placed: at most a 32-bit number or a name column.
constexpr std::size_t kColumnTextSize = 40;

constexpr LineColumn kDescriptionColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0},  {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},    {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},      {LineField::kDescription, 2, 0, true, 30},
};
constexpr LineColumn kPlainColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kFileSize, 1, 7, false, 0},
    {LineField::kFileDate, 1, 7, false, 0},   {LineField::kFileTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},     {LineField::kDirectory, 1, 0, true, 30},
};
constexpr LineColumn kArchiveColumns[] = {
    {LineField::kNameColumn, 0, 14, true, 0}, {LineField::kCompressedSize, 1, 7, false, 0},
    {LineField::kArchiveDate, 1, 7, false, 0}, {LineField::kArchiveTime, 1, 6, false, 0},
    {LineField::kStatus, 1, 8, false, 0},
};

constexpr LineLayout kDescriptionLayout = {kDescriptionColumns, 6};
constexpr LineLayout kPlainLayout = {kPlainColumns, 6};
constexpr LineLayout kArchiveLayout = {kArchiveColumns, 5};

bool is_control(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == kDelete;
}

// The decimal text of a signed 32-bit number; its length.
std::size_t number_text(std::int32_t value, char* text) {
    char digits[12];
    std::size_t count = 0;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                        : static_cast<std::uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0) text[length++] = digits[--count];
    return length;
}

// A text of the record: up to its NUL or its end, at most `most` characters.
std::size_t record_text(const RecordText& from, std::size_t most, const char** start) {
    *start = from.start;
    const std::size_t room = most != 0 && from.length > most ? most : from.length;
    const void* nul = std::memchr(from.start, '\0', room);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - from.start) : room;
}

struct ColumnText {
    const char* start;
    std::size_t length;
    bool from_record;  // names and texts of the record, which may hold control bytes
};

ColumnText column_text(const LineColumn& column, const RecordView& view, const char* status_text,
                       char* scratch) {
    switch (column.field) {
        case LineField::kNameColumn:
            make_name_column(view.name, scratch);
            return {scratch, std::strlen(scratch), true};
        case LineField::kFileSize:
            return {scratch, number_text(view.file_size, scratch), false};
        case LineField::kCompressedSize:
            return {scratch, number_text(view.compressed_size, scratch), false};
        case LineField::kFileDate:
        case LineField::kArchiveDate:
        case LineField::kFileTime:
        case LineField::kArchiveTime: {
            const bool file = column.field == LineField::kFileDate ||
                              column.field == LineField::kFileTime;
            const bool date = column.field == LineField::kFileDate ||
                              column.field == LineField::kArchiveDate;
            char* date_text = scratch;
            char* time_text = scratch + stamp::kDateTextSize;
            render_stamp(file ? view.file_stamp : view.archive_stamp, date_text, time_text);
            const char* text = date ? date_text : time_text;
            return {text, std::strlen(text), false};
        }
        case LineField::kStatus:
            return {status_text, std::strlen(status_text), false};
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

char* put_blanks(char* at, std::size_t count) {
    std::memset(at, ' ', count);
    return at + count;
}

char* put_text(char* at, const ColumnText& text, bool printable) {
    if (!(printable && text.from_record)) {
        std::memcpy(at, text.start, text.length);
        return at + text.length;
    }
    for (std::size_t i = 0; i < text.length; ++i) {
        *at++ = is_control(text.start[i]) ? kShownForControl : text.start[i];
    }
    return at;
}

}  // namespace

const LineLayout& layout_for(const ListingSwitches& switches) {
    if (switches.description_format) return kDescriptionLayout;
    if (switches.archive_format) return kArchiveLayout;
    return kPlainLayout;
}

bool layout_shows_description(const LineLayout& layout) {
    for (std::size_t i = 0; i < layout.count; ++i) {
        if (layout.columns[i].field == LineField::kDescription) return true;
    }
    return false;
}

std::size_t write_line(const LineLayout& layout, const RecordView& view, const char* status_text,
                       bool printable, char* out) {
    char* at = out;
    char scratch[kColumnTextSize];
    for (std::size_t i = 0; i < layout.count; ++i) {
        const LineColumn& column = layout.columns[i];
        ColumnText text = column_text(column, view, status_text, scratch);
        if (column.most != 0 && text.length > column.most) text.length = column.most;
        const std::size_t fill = text.length < column.width ? column.width - text.length : 0;
        at = put_blanks(at, column.blanks_before);
        if (!column.left) at = put_blanks(at, fill);
        at = put_text(at, text, printable);
        if (column.left) at = put_blanks(at, fill);
    }
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}
