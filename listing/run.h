// listing/: the listing run, the record view, the selection, the line layouts, date and time
// rendering, the programs' version and notice.
//
// The listing run: the banner, one pass over the file index, the totals.
#pragma once

#include <cstdint>

#include "index_set/record_reader.h"
#include "listing/request.h"

namespace listing {
constexpr int kBannerLines = 4;
constexpr int kScreenLines = 22;  // a pause comes when the line count passes this

// 64-bit so that neither wraps on a large index.
struct ListingTotals {
    long long listed_count = 0;
    long long total_bytes = 0;
};

// How a run ended: at the end of the file index, at a pause by Ctrl-C, where a write to
// standard output failed, or at damage to the file index (the program's to report).
enum class RunEnd { kAllListed, kBrokenOff, kOutputFailed, kIndexDamaged };

struct ListingRun {
    ListingTotals totals;
    RunEnd end;
    index_set::Damage damage;  // kIndexDamaged: what the reader met
};

// Each false once output has failed.
bool print_banner(const ListingRequest& request);
ListingRun list_records(const ListingRequest& request, std::uint16_t today);
bool print_totals(const ListingTotals& totals);

}  // namespace listing
