// What one run lists: the directory, the name pattern, the index-set ID and the switches.
#pragma once

#include <cstdint>
#include <cstring>

#include "dos/dos_limits.h"
#include "index_set/index_set.h"
#include "match/match_name.h"

namespace listing {

// Each flag is 0 or 1. Exactly one of the three layout flags is on in every run.
struct ListingSwitches {
    std::int16_t plain_format = 1;        // the default line: cleared by /A and /D
    std::int16_t description_format = 0;  // /D: the description instead of the directory
    std::int16_t archive_format = 0;      // /A: compressed size and archive stamp
    std::int16_t subtree = 0;             // /S: the directory and all below it
    std::int16_t pause = 0;               // /P: wait for a key after each screenful
    std::int16_t show_active = 0;         // /C
    std::int16_t show_deleted = 0;        // /L
    std::int16_t show_expired = 0;        // /X
};

struct ListingRequest {
    // Every name of the index set "VEX", from a directory still to be named.
    ListingRequest() {
        std::memcpy(pattern, match::kEveryName, sizeof match::kEveryName);
        std::memcpy(index_id, index_set::kDefaultId, sizeof index_set::kDefaultId);
    }
    char directory[dos::kDosPathSize] = {};
    char pattern[dos::kDosNameSize] = {};
    char index_id[index_set::kIdLength + 1] = {};
    ListingSwitches switches;
};

}  // namespace listing
