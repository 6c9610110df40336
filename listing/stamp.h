// Rendering of MS-DOS packed dates and times into the listing's date and time columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes/digits.h"
#include "index_set/record.h"

namespace listing {

namespace stamp {
constexpr int kDateTextSize = 9;  // "MM-DD-YY"
constexpr int kTimeTextSize = 7;  // "HH:MMa"
constexpr std::size_t kDateLength = kDateTextSize - 1;
constexpr std::size_t kTimeLength = kTimeTextSize - 1;

constexpr const char* kBlankDate = "        ";

// The hour field's 32 values as the time column shows them: "%2d" of the twelve-hour clock,
// the colon, room for the minutes and the suffix, made once at compile time.
struct HourTable {
    char hours[32][kTimeLength];
    constexpr HourTable() : hours() {
        for (unsigned hour = 0; hour < 32; ++hour) {
            unsigned shown = hour;
            char suffix = 'a';
            if (hour == 12) {
                suffix = 'p';
            } else if (hour == 0) {
                shown = 12;
            }
            if (shown > 12) {
                shown -= 12;
                suffix = 'p';
            }
            hours[hour][0] = shown >= 10 ? static_cast<char>('0' + shown / 10) : ' ';
            hours[hour][1] = static_cast<char>('0' + shown % 10);
            hours[hour][2] = ':';
            hours[hour][3] = '0';
            hours[hour][4] = '0';
            hours[hour][5] = suffix;
        }
    }
};
inline constexpr HourTable kHours;

// The two digits of the year that each value of the year field (7 bits, from 1980) shows.
struct YearTable {
    char years[128][2];
    constexpr YearTable() : years() {
        for (unsigned field = 0; field < 128; ++field) {
            const unsigned year = (field + 80) % 100;
            years[field][0] = static_cast<char>('0' + year / 10);
            years[field][1] = static_cast<char>('0' + year % 10);
        }
    }
};
inline constexpr YearTable kYears;
}  // namespace stamp

inline bool month_and_day_in_range(unsigned month, unsigned day) {
    return month - 1 < 12 && day - 1 < 31;
}

// The date column's kDateLength characters at `at`, no terminator: "01-05-92" (the year's two
// last digits from 2000 on), or blanks for a month or day out of range. A line is built with
// these straight in place.
inline void put_date(std::uint16_t date, char* at) {
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned day = date & 0x1F;
    if (!month_and_day_in_range(month, day)) {
        std::memcpy(at, stamp::kBlankDate, stamp::kDateLength);
        return;
    }
    bytes::put_two_digits(month, at);
    at[2] = '-';
    bytes::put_two_digits(day, at + 3);
    at[5] = '-';
    std::memcpy(at + 6, stamp::kYears.years[date >> 9], 2);
}

// The time column's kTimeLength characters at `at`, no terminator: " 9:05a".
inline void put_time(std::uint16_t time, char* at) {
    std::memcpy(at, stamp::kHours.hours[(time >> 11) & 0x1F], stamp::kTimeLength);
    bytes::put_two_digits((time >> 5) & 0x3F, at + 3);
}

std::uint16_t today_packed_date();

}  // namespace listing
