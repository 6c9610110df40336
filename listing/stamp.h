// Rendering of MS-DOS packed dates and times into the listing's date and time columns.
#pragma once

#include <cstdint>

#include "index/record.h"

namespace listing {

namespace stamp {
constexpr int kDateTextSize = 9;  // "MM-DD-YY"
constexpr int kTimeTextSize = 7;  // "HH:MMa"
}  // namespace stamp

// Fills the date text ("01-05-92", or eight blanks for a date out of range) and the time text
// (" 9:05a") from a stamp; the result is that of day_month_year_text.
int render_stamp(index_set::PackedStamp value, char* date_text, char* time_text);
// " 5JAN92" into `text` (kDateTextSize bytes) and 0; an empty text and 1 when out of range.
int day_month_year_text(int month, int day, int year, char* text);
// " 5JAN92" becomes "01-05-92", in place.
void numeric_date_text(char* text);
std::uint16_t today_packed_date();

}  // namespace listing
