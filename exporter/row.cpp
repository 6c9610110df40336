#include "exporter/row.h"

#include <cstdio>
#include <cstring>

#include "bytes/digits.h"
#include "bytes/words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

// Every year a packed date can hold, as its four digits and whether it is a leap year: a
// date is then a table look-up and three moves, where the division of the year by 100 and the
// month's length were most of its cost.
constexpr int kPackedYears = 128;
struct PackedYears {
    constexpr PackedYears() : digits(), leap() {
        for (int i = 0; i < kPackedYears; ++i) {
            const int year = index_set::kFirstPackedYear + i;
            digits[4 * i] = static_cast<char>('0' + year / 1000);
            digits[4 * i + 1] = static_cast<char>('0' + year / 100 % 10);
            digits[4 * i + 2] = static_cast<char>('0' + year / 10 % 10);
            digits[4 * i + 3] = static_cast<char>('0' + year % 10);
            leap[i] = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        }
    }
    char digits[4 * kPackedYears];
    bool leap[kPackedYears];
};
constexpr PackedYears kPackedYearTexts;

// The last day of each month field, 0 for the fields that are no month.
constexpr unsigned char kLastDay[16] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0, 0, 0};

// The end of a text that ends at its NUL or at `end`.
std::size_t text_length(const unsigned char* start, const unsigned char* end) {
    const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start));
    return static_cast<std::size_t>((nul ? static_cast<const unsigned char*>(nul) : end) - start);
}

using bytes::any_byte_below;
using bytes::any_byte_equal;
using bytes::kHighBits;
using bytes::kLowBits;

// What the words of a text hold, gathered class by class: a byte's high bit where a byte of
// that class stands (or, where its sum overflowed, somewhere in the same word).
struct WordClasses {
    std::uint64_t non_ascii = 0, control = 0, comma = 0, quote = 0, backslash = 0;
    void add(std::uint64_t word) {
        non_ascii |= word;
        control |= any_byte_below(word, 0x20) | any_byte_equal(word, 0x7f);
        comma |= any_byte_equal(word, ',');
        quote |= any_byte_equal(word, '"');
        backslash |= any_byte_equal(word, '\\');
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
// Texts taken as stored (code page "none") are made UTF-8 where they are not.
void convert(const unsigned char* start, std::size_t length, RowText* text) {
    const char* dos = reinterpret_cast<const char*>(start);
    text->holds = text_holds(dos, length);
    if ((text->holds & kHoldsNonAscii) != 0 && code_page::needs_conversion(dos, length)) {
        text->length = code_page::to_host_bytes(dos, length, text->bytes);
        text->holds = text_holds(text->bytes, text->length);
    } else if ((text->holds & kHoldsNonAscii) != 0 && !code_page::converting()) {
        text->length = code_page::put_valid_utf8(dos, length, text->bytes);
        text->holds = text_holds(text->bytes, text->length);
    } else {
        std::memcpy(text->bytes, dos, length);
        text->length = length;
    }
    text->bytes[text->length] = '\0';
}

#if defined(__SSE2__)
// Sixteen bytes a step, each class a compare; the high bit of a lane marks a byte of it.
struct VectorClasses {
    __m128i non_ascii = _mm_setzero_si128(), control = _mm_setzero_si128(),
            comma = _mm_setzero_si128(), quote = _mm_setzero_si128(),
            backslash = _mm_setzero_si128();
    void add(__m128i bytes) {
        non_ascii = _mm_or_si128(non_ascii, bytes);
        // The compare is signed, so it takes bytes above ASCII too: their high bit drops them.
        const __m128i below = _mm_andnot_si128(bytes, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
        control = _mm_or_si128(control,
                               _mm_or_si128(below, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f))));
        comma = _mm_or_si128(comma, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
        quote = _mm_or_si128(quote, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        backslash = _mm_or_si128(backslash, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    }
    unsigned holds() const {
        return (_mm_movemask_epi8(non_ascii) != 0 ? kHoldsNonAscii : 0u) |
               (_mm_movemask_epi8(control) != 0 ? kHoldsControl : 0u) |
               (_mm_movemask_epi8(comma) != 0 ? kHoldsComma : 0u) |
               (_mm_movemask_epi8(quote) != 0 ? kHoldsQuote : 0u) |
               (_mm_movemask_epi8(backslash) != 0 ? kHoldsBackslash : 0u);
    }
};

__m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
__m128i load_eight(const char* at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}
#endif

}  // namespace

// No branch on what the bytes hold, and no byte read outside the text: the last step overlaps
// the one before it (a class is only asked whether it is there), and a short text stands among
// blanks.
unsigned text_holds(const char* text, std::size_t length) {
    std::uint64_t word;
#if defined(__SSE2__)
    VectorClasses classes;
    if (length >= 16) {
        for (std::size_t at = 0; at + 16 <= length; at += 16) classes.add(load(text + at));
        classes.add(load(text + length - 16));
    } else if (length >= sizeof word) {
        classes.add(_mm_unpacklo_epi64(load_eight(text), load_eight(text + length - sizeof word)));
    } else {
        word = kLowBits * ' ';
        for (std::size_t at = 0; at < length; ++at) {
            word = (word << 8) | static_cast<unsigned char>(text[at]);
        }
        // The word in both halves: a half of NULs would count as control bytes.
        classes.add(_mm_set1_epi64x(static_cast<long long>(word)));
    }
    return classes.holds();
#else
    WordClasses classes;
    if (length < sizeof word) {
        word = kLowBits * ' ';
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
#endif
}

void put_hex(const unsigned char* bytes, std::size_t count, char* out) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    out[2 * count] = '\0';
}

std::string hex_text(const std::string& bytes) {
    std::string text(2 * bytes.size() + 1, '\0');
    put_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &text[0]);
    text.pop_back();
    return text;
}

namespace {

// Both the date and the stamp texts of every row, so made inline in each.
inline bool put_iso_date(std::uint16_t date, char* text) {
    const unsigned year = (date >> 9) & 0x7fu;
    const unsigned month = (date >> 5) & 0x0fu;
    const unsigned day = date & 0x1fu;
    const unsigned last = kLastDay[month] + (month == 2 && kPackedYearTexts.leap[year] ? 1u : 0u);
    if (day == 0 || day > last) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, kPackedYearTexts.digits + 4 * year, 4);
    text[4] = '-';
    bytes::put_two_digits(month, text + 5);
    text[7] = '-';
    bytes::put_two_digits(day, text + 8);
    text[10] = '\0';
    return true;
}

}  // namespace

bool iso_date(std::uint16_t date, char* text) {
    return put_iso_date(date, text);
}

bool iso_date_time(index_set::PackedStamp stamp, char* text) {
    const std::uint16_t time = static_cast<std::uint16_t>(stamp >> 16);
    const int hour = (time >> 11) & 0x1f;
    const int minute = (time >> 5) & 0x3f;
    const int second = (time & 0x1f) * 2;
    if (hour > 23 || minute > 59 || second > 59 ||
        !put_iso_date(static_cast<std::uint16_t>(stamp & 0xffff), text)) {
        text[0] = '\0';
        return false;
    }
    text[10] = 'T';
    bytes::put_two_digits(static_cast<unsigned>(hour), text + 11);
    text[13] = ':';
    bytes::put_two_digits(static_cast<unsigned>(minute), text + 14);
    text[16] = ':';
    bytes::put_two_digits(static_cast<unsigned>(second), text + 17);
    text[19] = '\0';
    return true;
}

std::string iso_local_time(const host::LocalTime& t) {
    const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utc_offset_minutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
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
    std::size_t tail_end = layout::kNameSize;
    while (tail_end > name_length + 1 && name[tail_end - 1] == 0) --tail_end;
    const std::size_t tail_start = name_length < layout::kNameSize ? name_length + 1 : name_length;
    convert(name + tail_start, tail_end > tail_start ? tail_end - tail_start : 0, &row->name_tail);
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
    row->file_size = index_set::get_u32(record + layout::kFileSize);
    row->compressed_size = index_set::get_u32(record + layout::kCompressedSize);
    row->file_stamp = index_set::get_u32(record + layout::kFileStamp);
    row->file_time_valid = iso_date_time(row->file_stamp, row->file_time);
    row->archive_stamp = index_set::get_u32(record + layout::kArchiveStamp);
    row->archive_time_valid = iso_date_time(row->archive_stamp, row->archive_time);
    row->expiry_stamp = index_set::get_u16(record + layout::kExpiryDate);
    row->expiry_date_valid = put_iso_date(row->expiry_stamp, row->expiry_date);
    row->has_raw = raw;
    row->raw_length = raw ? 2 * whole : 0;
    if (raw) put_hex(record, whole, row->raw);
}

}  // namespace exporter
