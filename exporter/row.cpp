#include "exporter/row.h"

#include <cstdio>
#include <cstring>

#include "bytes/digits.h"
#include "bytes/inlining.h"
#include "bytes/words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {
namespace {

namespace layout = index_set::record_layout;

// Every year a packed date can hold, as its four digits and the days of the month-and-day
// table (kMonthDays) it has: a date is then two look-ups and two moves, where the division of
// the year by 100 and the month's length were most of its cost.
constexpr int kPackedYears = 128;
// Which years a month-and-day is a day in.
constexpr unsigned char kEveryYear = 1, kLeapYears = 2;
struct PackedYears {
    constexpr PackedYears() : digits(), days() {
        for (int i = 0; i < kPackedYears; ++i) {
            const int year = index_set::kFirstPackedYear + i;
            digits[4 * i] = static_cast<char>('0' + year / 1000);
            digits[4 * i + 1] = static_cast<char>('0' + year / 100 % 10);
            digits[4 * i + 2] = static_cast<char>('0' + year / 10 % 10);
            digits[4 * i + 3] = static_cast<char>('0' + year % 10);
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            days[i] = leap ? kLeapYears : kEveryYear;
        }
    }
    char digits[4 * kPackedYears];
    unsigned char days[kPackedYears];
};
constexpr PackedYears kPackedYearTexts;

// The last day of each month field, 0 for the fields that are no month.
constexpr unsigned char kLastDay[16] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0, 0, 0};

// Each month-and-day field (a packed date's low nine bits) as "-MM-DD", and in its last byte
// the years it is a day in (none, every year, or leap years alone for February 29).
struct MonthDays {
    constexpr MonthDays() : entries() {
        for (unsigned field = 0; field < 512; ++field) {
            const unsigned month = field >> 5, day = field & 0x1f;
            char* const entry = entries[field];
            entry[0] = '-';
            entry[1] = static_cast<char>('0' + month / 10);
            entry[2] = static_cast<char>('0' + month % 10);
            entry[3] = '-';
            entry[4] = static_cast<char>('0' + day / 10);
            entry[5] = static_cast<char>('0' + day % 10);
            const bool every = day >= 1 && day <= kLastDay[month];
            entry[7] = static_cast<char>(every ? kEveryYear | kLeapYears
                                               : month == 2 && day == 29 ? kLeapYears : 0);
        }
    }
    char entries[512][8];
};
constexpr MonthDays kMonthDays;

// Each hour-and-minute field (a packed time's high eleven bits) as "HH:MM:", and in its last
// byte whether it is a time of day.
struct HoursMinutes {
    constexpr HoursMinutes() : entries() {
        for (unsigned field = 0; field < 2048; ++field) {
            const unsigned hour = field >> 6, minute = field & 0x3f;
            char* const entry = entries[field];
            entry[0] = static_cast<char>('0' + hour / 10);
            entry[1] = static_cast<char>('0' + hour % 10);
            entry[2] = ':';
            entry[3] = static_cast<char>('0' + minute / 10);
            entry[4] = static_cast<char>('0' + minute % 10);
            entry[5] = ':';
            entry[7] = hour <= 23 && minute <= 59 ? 1 : 0;
        }
    }
    char entries[2048][8];
};
constexpr HoursMinutes kHoursMinutes;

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

// Most texts are plain ASCII, taken where they lie in the row's copy of the record, with no
// conversion. Conversion only turns bytes above ASCII into others above ASCII, but the text is
// looked at again all the same. Texts taken as stored (code page "none") are made UTF-8 where
// they are not.
void take_text(const unsigned char* start, TextScan scan, RowText* text) {
    const char* dos = reinterpret_cast<const char*>(start);
    text->bytes = dos;
    text->length = scan.length;
    text->holds = scan.holds;
    if ((scan.holds & kHoldsNonAscii) == 0) return;
    if (code_page::needs_conversion(dos, scan.length)) {
        text->length = code_page::to_host_bytes(dos, scan.length, text->room);
    } else if (!code_page::converting()) {
        text->length = code_page::put_valid_utf8(dos, scan.length, text->room);
    } else {
        return;
    }
    text->bytes = text->room;
    text->holds = text_holds(text->room, text->length);
}

#if defined(__SSE2__)
// Sixteen bytes a step: each lane gathers the TextHolds bits of the bytes that stood in it (the
// class above ASCII is the byte's own high bit), so that the classes cost one reduction at the
// end.
constexpr unsigned kAllClasses =
    kHoldsComma | kHoldsQuote | kHoldsBackslash | kHoldsControl | kHoldsNonAscii;
struct VectorClasses {
    __m128i lanes = _mm_setzero_si128();
    static __m128i of(__m128i bytes) {
        const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1f)), bytes);
        const __m128i control = _mm_or_si128(below, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f)));
        const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
        const __m128i comma = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
        const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))),
                         _mm_and_si128(control, _mm_set1_epi8(kHoldsControl))),
            _mm_or_si128(_mm_or_si128(_mm_and_si128(comma, _mm_set1_epi8(kHoldsComma)),
                                      _mm_and_si128(quote, _mm_set1_epi8(kHoldsQuote))),
                         _mm_and_si128(backslash, _mm_set1_epi8(kHoldsBackslash))));
    }
    void add(__m128i bytes) { lanes = _mm_or_si128(lanes, of(bytes)); }
    unsigned holds() const {
        __m128i all = _mm_or_si128(lanes, _mm_srli_si128(lanes, 8));
        all = _mm_or_si128(all, _mm_srli_si128(all, 4));
        all = _mm_or_si128(all, _mm_srli_si128(all, 2));
        all = _mm_or_si128(all, _mm_srli_si128(all, 1));
        return static_cast<unsigned>(_mm_cvtsi128_si32(all)) & kAllClasses;
    }
};
static_assert(kHoldsNonAscii == 0x80 && kAllClasses == 0x8f,
              "the classes' bits are a byte's high bit and those below it");

// For each count of lanes, a step's mask that keeps those first lanes.
struct LanesBefore {
    constexpr LanesBefore() : masks() {
        for (std::size_t count = 0; count < kCopyStep; ++count) {
            for (std::size_t lane = 0; lane < count; ++lane) masks[count][lane] = '\xff';
        }
    }
    alignas(16) char masks[kCopyStep][kCopyStep];
};
constexpr LanesBefore kLanesBefore;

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

namespace {

// Inlined into the row, which scans three texts with the same constants.
QUORVEL_ALWAYS_INLINE TextScan scan(const char* text, std::size_t most) {
#if defined(__SSE2__)
    // The last step's classes are kept for the lanes before the text's end alone.
    VectorClasses classes;
    for (std::size_t at = 0;; at += kCopyStep) {
        const __m128i bytes = load(text + at);
        unsigned ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (most - at < kCopyStep) ends |= 1u << (most - at);
        if (ends != 0) {
            const unsigned count = static_cast<unsigned>(__builtin_ctz(ends));
            const __m128i kept = load(kLanesBefore.masks[count]);
            classes.lanes = _mm_or_si128(classes.lanes, _mm_and_si128(kept, VectorClasses::of(bytes)));
            return {at + count, classes.holds()};
        }
        classes.add(bytes);
    }
#else
    const void* nul = std::memchr(text, '\0', most);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : most;
    return {length, text_holds(text, length)};
#endif
}

}  // namespace

TextScan scan_text(const char* text, std::size_t most) {
    return scan(text, most);
}

namespace {

// The name field's bytes after the name's NUL up to its last byte that is not 0: how many.
std::size_t name_tail_length(const char* field, std::size_t name_length) {
    constexpr unsigned kField = (1u << layout::kNameSize) - 1;
#if defined(__SSE2__)
    unsigned set = ~static_cast<unsigned>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(load(field), _mm_setzero_si128()))) &
                   kField;
#else
    unsigned set = 0;
    for (std::size_t i = 0; i < layout::kNameSize; ++i) {
        if (field[i] != 0) set |= 1u << i;
    }
#endif
    set >>= name_length + 1;
    return set == 0 ? 0 : 32 - static_cast<std::size_t>(__builtin_clz(set));
}

}  // namespace

bool fill_row_text(const char* bytes, std::size_t length, RowText* text) {
    if (length >= kTextRoom) return false;
    std::memcpy(text->room, bytes, length);
    text->bytes = text->room;
    text->length = length;
    text->holds = text_holds(text->room, length);
    return true;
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

// The date and the stamp texts of every row, both inlined into it.
QUORVEL_ALWAYS_INLINE bool put_iso_date(std::uint16_t date, char* text) {
    const unsigned year = (date >> 9) & 0x7fu;
    const char* const month_day = kMonthDays.entries[date & 0x1ffu];
    if ((static_cast<unsigned char>(month_day[7]) & kPackedYearTexts.days[year]) == 0) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, kPackedYearTexts.digits + 4 * year, 4);
    std::memcpy(text + 4, month_day, 6);
    text[10] = '\0';
    return true;
}

QUORVEL_ALWAYS_INLINE bool put_iso_date_time(index_set::PackedStamp stamp, char* text) {
    const unsigned time = stamp >> 16;
    const unsigned seconds = time & 0x1fu;
    const char* const hour_minute = kHoursMinutes.entries[time >> 5];
    if (hour_minute[7] == 0 || seconds > 29 ||
        !put_iso_date(static_cast<std::uint16_t>(stamp & 0xffff), text)) {
        text[0] = '\0';
        return false;
    }
    text[10] = 'T';
    std::memcpy(text + 11, hour_minute, 6);
    bytes::put_two_digits(2 * seconds, text + 17);
    text[19] = '\0';
    return true;
}

}  // namespace

bool iso_date(std::uint16_t date, char* text) {
    return put_iso_date(date, text);
}

bool iso_date_time(index_set::PackedStamp stamp, char* text) {
    return put_iso_date_time(stamp, text);
}

std::string iso_local_time(const host::LocalTime& t) {
    const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.utc_offset_minutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

void make_row(const unsigned char* record, std::int64_t number,
              const listing::RecordStatus& status, bool raw, ExportRow* row,
              const unsigned char* readable_end) {
    const std::size_t whole = layout::kLengthSize + index_set::get_u16(record);
    const unsigned char* bytes = record;
    if (readable_end == nullptr ||
        static_cast<std::size_t>(readable_end - record) < whole + kCopyStep) {
        std::memcpy(row->record_bytes, record, whole);
        bytes = row->record_bytes;
    }
    const char* const text = reinterpret_cast<const char*>(bytes);
    row->record = number;

    const unsigned char* name = bytes + layout::kName;
    const TextScan name_scan = scan(text + layout::kName, layout::kNameSize);
    take_text(name, name_scan, &row->name);
    const std::size_t tail_length = name_tail_length(text + layout::kName, name_scan.length);
    const std::size_t tail = name_scan.length + 1;
    take_text(name + tail,
              {tail_length, tail_length > 0 ? text_holds(text + layout::kName + tail, tail_length) : 0},
              &row->name_tail);

    const TextScan directory = scan(text + layout::kDirectory, whole - layout::kDirectory);
    take_text(bytes + layout::kDirectory, directory, &row->directory);
    copy_steps(row->path.room, row->directory.bytes, row->directory.length);
    copy_steps(row->path.room + row->directory.length, row->name.bytes, row->name.length);
    row->path.length = row->directory.length + row->name.length;
    row->path.holds = row->directory.holds | row->name.holds;
    const std::size_t description = layout::kDirectory + directory.length + 1;
    if (description < whole) {
        take_text(bytes + description, scan(text + description, whole - description),
                  &row->description);
    } else {
        take_text(bytes + whole, {0, 0}, &row->description);
    }

    row->status = status.text;
    row->status_length = status.length;
    row->deleted = bytes[layout::kStatus] == layout::kDeletedStatus;
    row->file_size = index_set::get_u32(bytes + layout::kFileSize);
    row->compressed_size = index_set::get_u32(bytes + layout::kCompressedSize);
    row->file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
    row->file_time_valid = put_iso_date_time(row->file_stamp, row->file_time);
    row->archive_stamp = index_set::get_u32(bytes + layout::kArchiveStamp);
    row->archive_time_valid = put_iso_date_time(row->archive_stamp, row->archive_time);
    row->expiry_stamp = index_set::get_u16(bytes + layout::kExpiryDate);
    row->expiry_date_valid = put_iso_date(row->expiry_stamp, row->expiry_date);
    row->has_raw = raw;
    row->raw_length = raw ? 2 * whole : 0;
    if (raw) put_hex(bytes, whole, row->raw);
}

}  // namespace exporter
