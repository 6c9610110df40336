#include "export/row.h"

#include <cstdio>
#include <cstring>

#include "export/digits.h"

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

struct Date {
    int year, month, day;
};

bool unpack_date(std::uint16_t date, Date* out) {
    out->year = index_set::kFirstPackedYear + ((date >> 9) & 0x7f);
    out->month = (date >> 5) & 0x0f;
    out->day = date & 0x1f;
    return out->month >= 1 && out->month <= 12 && out->day >= 1 &&
           out->day <= days_in_month(out->year, out->month);
}


// The end of a text that ends at its NUL or at `end`.
std::size_t text_length(const unsigned char* start, const unsigned char* end) {
    const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start));
    return static_cast<std::size_t>((nul ? static_cast<const unsigned char*>(nul) : end) - start);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether a byte of `word` is 0, is below `limit` (at most 0x80), is `byte`: each exact as a
// yes or no for the whole word, though not byte by byte.
constexpr std::uint64_t any_zero(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}
constexpr std::uint64_t any_below(std::uint64_t word, unsigned limit) {
    return (word - kOnes * limit) & ~word & kHighBits;
}
constexpr std::uint64_t any_equal(std::uint64_t word, unsigned byte) {
    return any_zero(word ^ (kOnes * byte));
}

// What the words of a text hold, gathered class by class: a byte's high bit where a byte of
// that class stands (or, where its sum overflowed, somewhere in the same word).
struct WordClasses {
    std::uint64_t non_ascii = 0, control = 0, comma = 0, quote = 0, backslash = 0;
    void add(std::uint64_t word) {
        non_ascii |= word;
        control |= any_below(word, 0x20) | any_equal(word, 0x7f);
        comma |= any_equal(word, ',');
        quote |= any_equal(word, '"');
        backslash |= any_equal(word, '\\');
    }
    unsigned holds() const {
        return ((non_ascii & kHighBits) != 0 ? kHoldsNonAscii : 0u) |
               ((control & kHighBits) != 0 ? kHoldsControl : 0u) |
               ((comma & kHighBits) != 0 ? kHoldsComma : 0u) |
               ((quote & kHighBits) != 0 ? kHoldsQuote : 0u) |
               ((backslash & kHighBits) != 0 ? kHoldsBackslash : 0u);
    }
};

// Most texts are plain ASCII, which needs a copy and no conversion. Conversion only turns
// bytes above ASCII into others above ASCII, but the text is looked at again all the same.
void convert(const unsigned char* start, std::size_t length, RowText* text) {
    const char* dos = reinterpret_cast<const char*>(start);
    text->holds = text_holds(dos, length);
    if ((text->holds & kHoldsNonAscii) != 0 && code_page::needs_conversion(dos, length)) {
        text->length = code_page::to_host_bytes(dos, length, text->bytes);
        text->holds = text_holds(text->bytes, text->length);
    } else {
        std::memcpy(text->bytes, dos, length);
        text->length = length;
    }
    text->bytes[text->length] = '\0';
}

void put_hex(const unsigned char* bytes, std::size_t count, char* out) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    out[2 * count] = '\0';
}

}  // namespace

// Eight bytes a step, and no branch on what they hold: every text of every record goes
// through here. The last word overlaps the one before it, or a short text stands among blanks.
unsigned text_holds(const char* text, std::size_t length) {
    WordClasses classes;
    std::uint64_t word;
    if (length < sizeof word) {
        word = kOnes * ' ';
        for (std::size_t at = 0; at < length; ++at) {
            word = (word << 8) | static_cast<unsigned char>(text[at]);
        }
        classes.add(word);
        return classes.holds();
    }
    for (std::size_t at = 0; at + sizeof word <= length; at += sizeof word) {
        std::memcpy(&word, text + at, sizeof word);
        classes.add(word);
    }
    std::memcpy(&word, text + length - sizeof word, sizeof word);
    classes.add(word);
    return classes.holds();
}

bool iso_date(std::uint16_t date, char* text) {
    Date d;
    if (!unpack_date(date, &d)) {
        text[0] = '\0';
        return false;
    }
    put_two_digits(text, static_cast<unsigned>(d.year / 100));
    put_two_digits(text + 2, static_cast<unsigned>(d.year % 100));
    text[4] = '-';
    put_two_digits(text + 5, static_cast<unsigned>(d.month));
    text[7] = '-';
    put_two_digits(text + 8, static_cast<unsigned>(d.day));
    text[10] = '\0';
    return true;
}

bool iso_date_time(index_set::PackedStamp stamp, char* text) {
    const std::uint16_t time = static_cast<std::uint16_t>(stamp >> 16);
    const int hour = (time >> 11) & 0x1f;
    const int minute = (time >> 5) & 0x3f;
    const int second = (time & 0x1f) * 2;
    if (hour > 23 || minute > 59 || second > 59 ||
        !iso_date(static_cast<std::uint16_t>(stamp & 0xffff), text)) {
        text[0] = '\0';
        return false;
    }
    text[10] = 'T';
    put_two_digits(text + 11, static_cast<unsigned>(hour));
    text[13] = ':';
    put_two_digits(text + 14, static_cast<unsigned>(minute));
    text[16] = ':';
    put_two_digits(text + 17, static_cast<unsigned>(second));
    text[19] = '\0';
    return true;
}

void make_row(const unsigned char* record, std::int64_t number, const char* status, bool raw,
              ExportRow* row) {
    const std::size_t whole = layout::kLengthSize + index_set::get_u16(record);
    const unsigned char* end = record + whole;
    row->record = number;

    const unsigned char* name = record + layout::kName;
    const std::size_t name_length = text_length(name, name + layout::kNameSize);
    const unsigned char* directory = record + layout::kDirectory;
    const std::size_t directory_length = text_length(directory, end);
    convert(directory, directory_length, &row->directory);
    convert(name, name_length, &row->name);
    std::memcpy(row->path.bytes, row->directory.bytes, row->directory.length);
    std::memcpy(row->path.bytes + row->directory.length, row->name.bytes, row->name.length + 1);
    row->path.length = row->directory.length + row->name.length;
    row->path.holds = row->directory.holds | row->name.holds;
    const unsigned char* description = directory + directory_length + 1;
    if (description < end) {
        convert(description, text_length(description, end), &row->description);
    } else {
        convert(description, 0, &row->description);
    }

    row->status = status;
    row->deleted = record[layout::kStatus] == layout::kDeletedStatus;
    row->file_size = static_cast<std::int32_t>(index_set::get_u32(record + layout::kFileSize));
    row->compressed_size =
        static_cast<std::int32_t>(index_set::get_u32(record + layout::kCompressedSize));
    row->file_stamp = index_set::get_u32(record + layout::kFileStamp);
    row->file_time_valid = iso_date_time(row->file_stamp, row->file_time);
    row->archive_stamp = index_set::get_u32(record + layout::kArchiveStamp);
    row->archive_time_valid = iso_date_time(row->archive_stamp, row->archive_time);
    row->expiry_stamp = index_set::get_u16(record + layout::kExpiryDate);
    row->expiry_date_valid = iso_date(row->expiry_stamp, row->expiry_date);
    row->has_raw = raw;
    row->raw_length = raw ? 2 * whole : 0;
    if (raw) put_hex(record, whole, row->raw);
}

}  // namespace exporter
