// program/quorvel/: quorvel's main, the program's run, its messages and exit statuses, above
// every other room.
//
// One run of the program once the DOS layer is up: the command line read into a request, the
// index set beside the program opened, the listing shown. main() adds the start-up; the fuzz
// targets call these directly.
#pragma once

#include <cstdint>

#include "listing/request.h"

namespace program::quorvel {

// How a listing ended: its exit status, and whether it went on to its totals.
struct ListingEnd {
    int status;
    bool totals_shown;
};

// The exit status.
int run_quorvel(int argc, char** argv);
// The part after the command line, for a request however it was made: its directory gets its
// trailing backslash here. `today` is the packed date of the expiry test.
ListingEnd run_listing(const char* argv0, listing::ListingRequest* request, std::uint16_t today);
// What is held goes out: the status, or kExitFailure when standard output failed.
int end_of_run(int status);

}  // namespace program::quorvel
