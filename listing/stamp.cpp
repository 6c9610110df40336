#include "listing/stamp.h"

#include <cstdio>
#include <cstring>

#include "bytes/digits.h"
#include "dos/dos.h"

namespace listing {
namespace {

constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// "MM-DD-YY" from numbers of 0 to 99.
void write_month_day_year(unsigned month, unsigned day, unsigned year, char* text) {
    bytes::put_two_digits(month % 100, text);
    text[2] = '-';
    bytes::put_two_digits(day % 100, text + 3);
    text[5] = '-';
    bytes::put_two_digits(year % 100, text + 6);
    text[8] = '\0';
}

// The value of the decimal digits in text[from, to), blanks skipped; 0 to 99.
unsigned two_digit_value(const char* text, int from, int to) {
    unsigned value = 0;
    for (int i = from; i < to && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value % 100;
}

}  // namespace

int day_month_year_text(int month, int day, int year, char* text) {
    if (!month_and_day_in_range(static_cast<unsigned>(month), static_cast<unsigned>(day)) ||
        year < 1 || year > 99) {
        text[0] = '\0';
        return 1;
    }
    std::snprintf(text, stamp::kDateTextSize, "%2d%s%2d", day, kMonthNames[month - 1], year);
    return 0;
}

void numeric_date_text(char* text) {
    const unsigned day = two_digit_value(text, 0, 2);
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i) {
        if (std::strncmp(text + 2, kMonthNames[i], 3) == 0) month = i + 1;
    }
    const unsigned year = two_digit_value(text, 5, stamp::kDateTextSize - 1);
    write_month_day_year(month, day, year, text);
}

int render_stamp(index_set::PackedStamp value, char* date_text, char* time_text) {
    const std::uint16_t date = static_cast<std::uint16_t>(value & 0xFFFF);
    // The text is written straight from the numbers; day_month_year_text's day-month-year form
    // would only be parsed back. From 2000 on the year no longer fits that form, and the same
    // column form keeps its two last digits.
    put_date(date, date_text);
    date_text[stamp::kDateLength] = '\0';
    put_time(static_cast<std::uint16_t>(value >> 16), time_text);
    time_text[stamp::kTimeLength] = '\0';
    const unsigned year = ((date >> 9) & 0x7F) + 80;
    return month_and_day_in_range((date >> 5) & 0x0F, date & 0x1F) && year <= 99 ? 0 : 1;
}

std::uint16_t today_packed_date() {
    int year = 0, month = 0, day = 0;
    dos::get_date(&year, &month, &day);
    return index_set::make_packed_date(year, month, day);
}

}  // namespace listing
