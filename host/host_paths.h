// What the host files share beyond the path texts of host.h: the case-blind lookup of an
// entry, a broken-down time.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// Shared: the days from 1970-01-01 to a date of the proleptic Gregorian calendar.
inline long long days_from_epoch(long long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long of_era = year - era * 400;
    const long long of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long of_400 = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    return era * 146097 + of_400 - 719468;
}

// Shared: the fields of a broken-down time as the host calls give them, for the moment
// `seconds` after the epoch; the offset from UTC is what the fields say beyond it, which
// needs no field that one C library has and another lacks.
inline LocalTime local_time_of(const std::tm& local, long long seconds) {
    const long long as_utc =
        days_from_epoch(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) * 86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,
            static_cast<int>((as_utc - seconds) / 60)};
}

// Shared: ASCII letters alike in either case.
bool same_ignoring_case(const std::string& a, const std::string& b);
// Shared: a name for a temporary file beside `path` that is no longer than its name (a name
// that fits there, the temporary fits too) nor than eight bytes, drawn with `seed`, which it
// moves on; no dot in it, so that it is never an index set's.
std::string temporary_name(const std::string& path, unsigned long long* seed);
// Shared: what find_entry does on every host.
bool find_entry_ignoring_case(const std::string& folder, const std::string& name,
                              std::string* found);
// Shared: what list_folder does on every host.
bool list_folder_entries(const std::string& folder, std::vector<FolderEntry>* entries);

}  // namespace host
