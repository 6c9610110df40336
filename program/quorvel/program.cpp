/*
 * Runs one listing from command line to totals. The arguments become a request, the index set is
 * opened, then come the banner, the records and the totals; a step that fails returns its status
 * at once, so the later ones do not run. Output may still be held by the console, so a status is
 * final only after end_of_run has flushed it.
 */
#include "program/quorvel/program.h"

#include <cstdint>

#include "cmdline/command_line.h"
#include "cmdline/trailing_backslash.h"
#include "console/console.h"
#include "index_set/index_set.h"
#include "listing/run.h"
#include "listing/stamp.h"
#include "program/quorvel/answers.h"
#include "program/quorvel/exit_status.h"
#include "program/quorvel/index_set_failures.h"

namespace program::quorvel {

using listing::ListingRequest;

int run_quorvel(int argc, char** argv) {
    ListingRequest request;
    // Taken once, before the command line is read.
    const std::uint16_t today = listing::today_packed_date();
    // Without arguments read_arguments is not called: only the directory is filled in, and the
    // rest of the request keeps its initial values.
    const cmdline::Reading reading = argc <= 1
                                         ? cmdline::take_current_directory(request.directory)
                                         : cmdline::read_arguments(argc, argv, &request);
    if (reading.verdict != cmdline::Verdict::kList) return answer(reading);
    // With argc 0, argv[0] is the null that ends the list.
    return run_listing(argc > 0 ? argv[0] : "", &request, today).status;
}

ListingEnd run_listing(const char* argv0, ListingRequest* request, std::uint16_t today) {
    if (!cmdline::add_trailing_backslash(request->directory, sizeof request->directory)) {
        return {kExitFailure, false};
    }
    const index_set::IndexSetOpening opening = index_set::open_index_set(argv0, request->index_id);
    if (opening.fault != index_set::IndexSetOpening::kOpened) {
        return {report_opening(opening), false};
    }
    if (!listing::print_banner(*request)) return {kExitFailure, false};
    const listing::ListingRun run = listing::list_records(*request, today);
    // Only a run that listed everything goes on to the totals; a broken-off one still ends with 0.
    switch (run.end) {
        case listing::RunEnd::kBrokenOff: return {kExitNormal, false};
        case listing::RunEnd::kOutputFailed: return {kExitFailure, false};
        case listing::RunEnd::kIndexDamaged: return {report_damage(run.damage), false};
        case listing::RunEnd::kAllListed: break;
    }
    if (!listing::print_totals(run.totals)) return {kExitFailure, false};
    return {kExitNormal, true};
}

int end_of_run(int status) {
    // A failed flush overrides the status: 0 and 255 both become 8.
    return console::flush() ? status : kExitFailure;
}

}  // namespace program::quorvel
