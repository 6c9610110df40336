// listing/: the listing run, the record view, the selection, the line layouts, date and time
// rendering, the programs' version and notice.
//
// The listing run: the banner, one pass over the file index, the totals.
#pragma once

#include <cstdint>

#include "listing/request.h"

namespace listing {
constexpr int kBannerLines = 4;
constexpr int kScreenLines = 22;  // a pause comes when the line count passes this

// 64-bit so that neither wraps on a large index.
struct ListingTotals {
    long long listed_count = 0;
    long long total_bytes = 0;
};

void print_banner(const ListingRequest& request);
ListingTotals list_records(const ListingRequest& request, std::uint16_t today);
void print_totals(const ListingTotals& totals);

}  // namespace listing
