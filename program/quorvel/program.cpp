#include "program/quorvel/program.h"

#include <cstdint>

#include "cmdline/command_line.h"
#include "cmdline/trailing_backslash.h"
#include "index_set/index_set.h"
#include "listing/run.h"
#include "listing/stamp.h"
#include "program/quorvel/exit_status.h"

namespace program::quorvel {

using listing::ListingRequest;

int run_quorvel(int argc, char** argv) {
    ListingRequest request;
    // Taken once, before the command line is read.
    const std::uint16_t today = listing::today_packed_date();
    if (argc <= 1) {
        cmdline::take_current_directory(request.directory);
    } else {
        cmdline::read_arguments(argc, argv, &request);
    }
    return run_listing(argc > 0 ? argv[0] : "", &request, today);
}

int run_listing(const char* argv0, ListingRequest* request, std::uint16_t today) {
    if (!cmdline::add_trailing_backslash(request->directory, sizeof request->directory)) {
        return kExitFailure;
    }
    if (index_set::open_index_set(argv0, request->index_id) != 0) return kExitFailure;
    listing::print_banner(*request);
    listing::print_totals(listing::list_records(*request, today));
    return kExitNormal;
}

}  // namespace program::quorvel
