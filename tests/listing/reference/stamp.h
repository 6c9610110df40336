// The day-month-year date text and its numeric form, and a stamp rendered into terminated
// date and time texts: the forms that the listing's columns are held to by the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "index_set/record.h"
#include "listing/stamp.h"

namespace reference {

inline constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// " 5JAN92" into `text` (kDateTextSize bytes) and 0; an empty text and 1 when out of range.
inline int day_month_year_text(int month, int day, int year, char* text) {
    if (!listing::month_and_day_in_range(static_cast<unsigned>(month),
                                         static_cast<unsigned>(day)) ||
        year < 1 || year > 99) {
        text[0] = '\0';
        return 1;
    }
    std::snprintf(text, listing::stamp::kDateTextSize, "%2d%s%2d", day, kMonthNames[month - 1],
                  year);
    return 0;
}

// The value of the decimal digits in text[from, to), blanks skipped; 0 to 99.
inline unsigned two_digit_value(const char* text, int from, int to) {
    unsigned value = 0;
    for (int i = from; i < to && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value % 100;
}

// " 5JAN92" becomes "01-05-92", in place.
inline void numeric_date_text(char* text) {
    const unsigned day = two_digit_value(text, 0, 2);
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i) {
        if (std::strncmp(text + 2, kMonthNames[i], 3) == 0) month = i + 1;
    }
    const unsigned year = two_digit_value(text, 5, listing::stamp::kDateTextSize - 1);
    std::snprintf(text, listing::stamp::kDateTextSize, "%02u-%02u-%02u", month % 100, day % 100,
                  year % 100);
}

// Fills the date text ("01-05-92", or eight blanks for a date out of range) and the time text
// (" 9:05a") from a stamp; the result is that of day_month_year_text.
inline int render_stamp(index_set::PackedStamp value, char* date_text, char* time_text) {
    const std::uint16_t date = static_cast<std::uint16_t>(value & 0xFFFF);
    listing::put_date(date, date_text);
    date_text[listing::stamp::kDateLength] = '\0';
    listing::put_time(static_cast<std::uint16_t>(value >> 16), time_text);
    time_text[listing::stamp::kTimeLength] = '\0';
    const unsigned year = ((date >> 9) & 0x7F) + 80;
    return listing::month_and_day_in_range((date >> 5) & 0x0F, date & 0x1F) && year <= 99 ? 0 : 1;
}

}  // namespace reference
