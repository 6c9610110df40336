// program/quorvel/: quorvel's main, the program's run and its exit statuses, above every other room.
//
// One run of the program once the DOS layer is up: the command line read into a request, the
// index set beside the program opened, the listing shown. main() adds the start-up and turns
// a ProgramExit into the exit status; the fuzz targets call these directly.
#pragma once

#include <cstdint>

#include "listing/request.h"

namespace program::quorvel {

// The exit status; the program may also end through a ProgramExit on the way.
int run_quorvel(int argc, char** argv);
// The part after the command line, for a request however it was made: its directory gets its
// trailing backslash here. `today` is the packed date of the expiry test.
int run_listing(const char* argv0, listing::ListingRequest* request, std::uint16_t today);

}  // namespace program::quorvel
