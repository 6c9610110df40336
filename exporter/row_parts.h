// The parts of a row made from a record's bytes, inlined both into make_row and into the
// writers that put a plain row straight from the record: each text's end and classes in one
// pass, and the stamps from tables by their packed fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes/digits.h"
#include "bytes/inlining.h"
#include "exporter/row.h"
#include "index_set/record.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {
namespace row_parts {

// Every year a packed date can hold, as its four digits and the days of the month-and-day
// table (kMonthDays) it has: a date is then two look-ups and two moves, where the division of
// the year by 100 and the month's length were most of its cost.
inline constexpr int kPackedYears = 128;
// Which years a month-and-day is a day in.
inline constexpr unsigned char kEveryYear = 1, kLeapYears = 2;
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
inline constexpr PackedYears kPackedYearTexts;

// The last day of each month field, 0 for the fields that are no month.
inline constexpr unsigned char kLastDay[16] = {0,  31, 28, 31, 30, 31, 30, 31,
                                               31, 30, 31, 30, 31, 0,  0,  0};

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
            entry[7] = static_cast<char>(every                     ? kEveryYear | kLeapYears
                                         : month == 2 && day == 29 ? kLeapYears
                                                                   : 0);
        }
    }
    char entries[512][8];
};
inline constexpr MonthDays kMonthDays;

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
inline constexpr HoursMinutes kHoursMinutes;

#if defined(__SSE2__)
// Sixteen bytes a step: each lane gathers the TextHolds bits of the bytes that stood in it (the
// class above ASCII is the byte's own high bit), so that the classes cost one reduction at the
// end.
inline constexpr unsigned kAllClasses =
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
inline constexpr LanesBefore kLanesBefore;

inline __m128i load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline __m128i load_eight(const char* at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}
#endif

// Inlined into the row, which scans three texts with the same constants.
QUORVEL_ALWAYS_INLINE TextScan scan(const char* text, std::size_t most) {
#if defined(__SSE2__)
    // The last step's classes are kept for the lanes before the text's end alone.
    VectorClasses classes;
    for (std::size_t at = 0;; at += kCopyStep) {
        const __m128i bytes = load(text + at);
        unsigned ends =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (most - at < kCopyStep) ends |= 1u << (most - at);
        if (ends != 0) {
            const unsigned count = static_cast<unsigned>(__builtin_ctz(ends));
            const __m128i kept = load(kLanesBefore.masks[count]);
            classes.lanes =
                _mm_or_si128(classes.lanes, _mm_and_si128(kept, VectorClasses::of(bytes)));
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

// The stamp's text straight into a row at `at`, where 19 bytes may be written; where it ends,
// `at` itself for a stamp that holds no real date or time (its field is empty). Made whole
// whatever the stamp holds, so that the row waits on no branch over it.
QUORVEL_ALWAYS_INLINE char* put_date_time_text(char* at, index_set::PackedStamp stamp) {
    const unsigned year = (stamp >> 9) & 0x7fu;
    const unsigned time = stamp >> 16;
    const unsigned seconds = time & 0x1fu;
    const char* const month_day = kMonthDays.entries[stamp & 0x1ffu];
    const char* const hour_minute = kHoursMinutes.entries[time >> 5];
    std::memcpy(at, kPackedYearTexts.digits + 4 * year, 4);
    std::memcpy(at + 4, month_day, 8);
    at[10] = 'T';
    std::memcpy(at + 11, hour_minute, 8);
    bytes::put_two_digits(2 * seconds, at + 17);
    const bool valid =
        (static_cast<unsigned char>(month_day[7]) & kPackedYearTexts.days[year]) != 0 &&
        hour_minute[7] != 0 && seconds <= 29;
    return at + (valid ? kIsoDateTimeSize - 1 : 0);
}

// The date's text likewise, where 12 bytes may be written.
QUORVEL_ALWAYS_INLINE char* put_date_text(char* at, std::uint16_t date) {
    const unsigned year = (date >> 9) & 0x7fu;
    const char* const month_day = kMonthDays.entries[date & 0x1ffu];
    std::memcpy(at, kPackedYearTexts.digits + 4 * year, 4);
    std::memcpy(at + 4, month_day, 8);
    const bool valid =
        (static_cast<unsigned char>(month_day[7]) & kPackedYearTexts.days[year]) != 0;
    return at + (valid ? kIsoDateSize - 1 : 0);
}

}  // namespace row_parts
}  // namespace exporter
