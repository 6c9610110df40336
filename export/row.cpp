#include "export/row.h"

#include <cstdio>
#include <cstring>

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

constexpr int kFirstYear = 1980;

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
    out->year = kFirstYear + ((date >> 9) & 0x7f);
    out->month = (date >> 5) & 0x0f;
    out->day = date & 0x1f;
    return out->month >= 1 && out->month <= 12 && out->day >= 1 &&
           out->day <= days_in_month(out->year, out->month);
}

void put_digits(char* at, int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The end of a text that ends at its NUL or at `end`.
std::size_t text_length(const unsigned char* start, const unsigned char* end) {
    const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start));
    return static_cast<std::size_t>((nul ? static_cast<const unsigned char*>(nul) : end) - start);
}

void convert(const unsigned char* start, std::size_t length, RowText* text) {
    text->length = code_page::to_host_bytes(reinterpret_cast<const char*>(start), length,
                                            text->bytes);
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

bool iso_date(std::uint16_t date, char* text) {
    Date d;
    if (!unpack_date(date, &d)) {
        text[0] = '\0';
        return false;
    }
    put_digits(text, d.year, 4);
    text[4] = '-';
    put_digits(text + 5, d.month, 2);
    text[7] = '-';
    put_digits(text + 8, d.day, 2);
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
    put_digits(text + 11, hour, 2);
    text[13] = ':';
    put_digits(text + 14, minute, 2);
    text[16] = ':';
    put_digits(text + 17, second, 2);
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
