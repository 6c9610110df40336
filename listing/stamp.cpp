#include "listing/stamp.h"

#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "listing/digit_pairs.h"

namespace listing {
namespace {

constexpr const char* kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kBlankDate = "        ";

bool month_and_day_in_range(int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The hour field's 32 values as the time column shows them: "%2d" of the twelve-hour clock
// and the suffix, made once at compile time.
struct HourText {
    char text[3];
};
constexpr std::size_t kHourValues = 32;

struct HourTable {
    HourText hours[kHourValues];
    constexpr HourTable() : hours() {
        for (unsigned hour = 0; hour < kHourValues; ++hour) {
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
            hours[hour].text[0] = shown >= 10 ? static_cast<char>('0' + shown / 10) : ' ';
            hours[hour].text[1] = static_cast<char>('0' + shown % 10);
            hours[hour].text[2] = suffix;
        }
    }
};
constexpr HourTable kHours;

// "%2d:%02d" and the suffix.
void render_time(std::uint16_t time, char* time_text) {
    const HourText& hour = kHours.hours[(time >> 11) & 0x1F];
    time_text[0] = hour.text[0];
    time_text[1] = hour.text[1];
    time_text[2] = ':';
    put_two_digits((time >> 5) & 0x3F, time_text + 3);
    time_text[5] = hour.text[2];
    time_text[6] = '\0';
}

// "MM-DD-YY" from numbers of 0 to 99.
void write_month_day_year(unsigned month, unsigned day, unsigned year, char* text) {
    put_two_digits(month % 100, text);
    text[2] = '-';
    put_two_digits(day % 100, text + 3);
    text[5] = '-';
    put_two_digits(year % 100, text + 6);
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
    if (!month_and_day_in_range(month, day) || year < 1 || year > 99) {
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
    const std::uint16_t time = static_cast<std::uint16_t>(value >> 16);
    const int year = ((date >> 9) & 0x7F) + 80;
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    // The text is written straight from the numbers; day_month_year_text's day-month-year form
    // would only be parsed back. From 2000 on the year no longer fits that form, and the same
    // column form keeps its two last digits.
    const bool in_range = month_and_day_in_range(month, day);
    if (in_range) {
        write_month_day_year(static_cast<unsigned>(month), static_cast<unsigned>(day),
                             static_cast<unsigned>(year), date_text);
    } else {
        std::memcpy(date_text, kBlankDate, stamp::kDateTextSize);
    }
    render_time(time, time_text);
    return in_range && year <= 99 ? 0 : 1;
}

std::uint16_t today_packed_date() {
    int year = 0, month = 0, day = 0;
    dos::get_date(&year, &month, &day);
    return index_set::make_packed_date(year, month, day);
}

}  // namespace listing
