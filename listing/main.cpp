// Quorvel lists the files that the archiver has recorded in its index set, like DIR.
#include <cstdint>

#include "cmdline/command_line.h"
#include "cmdline/trailing_backslash.h"
#include "index/index_set.h"
#include "listing/request.h"
#include "listing/run.h"
#include "listing/stamp.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program_exit.h"

namespace {

int quorvel(int argc, char** argv) {
    ListingRequest request;
    const std::uint16_t today = today_packed_date();
    if (argc <= 1) {
        take_current_directory(request.directory);
    } else {
        read_arguments(argc, argv, &request);
    }
    if (!add_trailing_backslash(request.directory, sizeof request.directory)) {
        return kExitFailure;
    }
    if (open_index_set(argc > 0 ? argv[0] : "", request.index_id) != 0) {
        return kExitFailure;
    }
    print_banner(request);
    print_totals(list_records(request, today));
    return kExitNormal;
}

}  // namespace

int main(int argc, char** argv) {
    dos::secure_standard_streams();
    console::setup();
    dos::startup();
    int status = 0;
    try {
        status = quorvel(argc, argv);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    if (!console::flush()) status = kExitFailure;
    return status;
}
