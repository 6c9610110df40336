#include "listing/stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/listing/reference/stamp.h"

using index_set::make_packed_date;
using index_set::make_packed_stamp;
using index_set::make_packed_time;
using index_set::PackedStamp;
using reference::day_month_year_text;
using reference::numeric_date_text;
using reference::render_stamp;

namespace stamp = listing::stamp;

namespace {

struct StampCase {
    int year, month, day, hour, minute;
    const char* date;
    const char* time;
};

TEST(RenderStamp, DateAndTimeColumns) {
    const StampCase cases[] = {
        {1992, 1, 5, 9, 5, "01-05-92", " 9:05a"},
        {1999, 12, 31, 23, 59, "12-31-99", "11:59p"},
        {1980, 1, 1, 0, 15, "01-01-80", "12:15a"},
        {1990, 6, 15, 12, 0, "06-15-90", "12:00p"},
        {1990, 6, 15, 13, 5, "06-15-90", " 1:05p"},
        {1990, 6, 15, 0, 30, "06-15-90", "12:30a"},
        // From 2000 on: the same form with a two-digit year.
        {2000, 2, 29, 10, 0, "02-29-00", "10:00a"},
        {2026, 12, 21, 18, 45, "12-21-26", " 6:45p"},
        {2107, 12, 31, 11, 0, "12-31-07", "11:00a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        char date[stamp::kDateTextSize], time[stamp::kTimeTextSize];
        PackedStamp value = make_packed_stamp(make_packed_date(c.year, c.month, c.day),
                                              make_packed_time(c.hour, c.minute, 0));
        render_stamp(value, date, time);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

TEST(RenderStamp, OutOfRangeDatesShowBlanksAndTimesAreNotRangeTested) {
    const std::uint16_t dates[] = {
        0,                          // the zero date word
        (12 << 9) | (0 << 5) | 5,   // month 0
        (12 << 9) | (13 << 5) | 5,  // month 13
        (12 << 9) | (15 << 5) | 5,  // month 15
        (12 << 9) | (6 << 5) | 0,   // day 0
    };
    for (std::uint16_t date : dates) {
        SCOPED_TRACE(date);
        char date_text[stamp::kDateTextSize], time_text[stamp::kTimeTextSize];
        EXPECT_EQ(render_stamp(make_packed_stamp(date, 0), date_text, time_text), 1);
        EXPECT_STREQ(date_text, "        ");
    }
    char date_text[stamp::kDateTextSize], time_text[stamp::kTimeTextSize];
    // Hour 31 and minute 63 as they are: 31 - 12 = 19 with 'p'.
    render_stamp(make_packed_stamp(0, static_cast<std::uint16_t>((31 << 11) | (63 << 5))),
                 date_text, time_text);
    EXPECT_STREQ(time_text, "19:63p");
    render_stamp(make_packed_stamp(0, static_cast<std::uint16_t>(24 << 11)), date_text, time_text);
    EXPECT_STREQ(time_text, "12:00p");
}

TEST(DayMonthYearText, KeepsItsOwnResultForTheYear2000On) {
    char text[stamp::kDateTextSize];
    EXPECT_EQ(day_month_year_text(1, 5, 92, text), 0);
    EXPECT_STREQ(text, " 5JAN92");
    numeric_date_text(text);
    EXPECT_STREQ(text, "01-05-92");
    EXPECT_EQ(day_month_year_text(12, 31, 99, text), 0);
    EXPECT_STREQ(text, "31DEC99");
    EXPECT_EQ(day_month_year_text(1, 1, 100, text), 1);
    EXPECT_STREQ(text, "");
    // The day is not measured against its month.
    EXPECT_EQ(day_month_year_text(2, 31, 90, text), 0);
    EXPECT_STREQ(text, "31FEB90");
}

// The packed time keeps the seconds halved in its lowest five bits, where the columns never
// look; the packed date's year runs to 1999 in the text form, and from 2000 on the result
// says the date is out of that range, while the column still shows it.
TEST(RenderStamp, SecondsStayOutOfTheMinutesAndTheResultEndsWith1999) {
    const struct {
        int year, hour, minute, second;
        const char* date;
        const char* time;
        int result;
    } cases[] = {
        {1999, 10, 30, 40, "12-31-99", "10:30a", 0}, {1999, 23, 59, 59, "12-31-99", "11:59p", 0},
        {1980, 0, 0, 2, "12-31-80", "12:00a", 0},    {2000, 10, 30, 41, "12-31-00", "10:30a", 1},
        {2107, 12, 1, 58, "12-31-07", "12:01p", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + " " + c.time + " and " + std::to_string(c.second));
        char date[stamp::kDateTextSize], time[stamp::kTimeTextSize];
        const PackedStamp value = make_packed_stamp(make_packed_date(c.year, 12, 31),
                                                    make_packed_time(c.hour, c.minute, c.second));
        EXPECT_EQ(render_stamp(value, date, time), c.result);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
    }
}

}  // namespace
