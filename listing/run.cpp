#include "listing/run.h"

#include <cstring>

#include "listing/identity.h"
#include "index/file_index_reader.h"
#include "listing/line_layout.h"
#include "listing/messages.h"
#include "listing/record_view.h"
#include "match/match_name.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/program_exit.h"

using console::end_program;
using console::Ending;

namespace listing {
namespace {

namespace layout = index_set::record_layout;

// What a run decides once, before its first record.
struct RunPlan {
    const char* directory;
    std::size_t directory_length;
    bool subtree;
    match::PreparedPattern pattern;
    const LineLayout* layout;
    bool printable;
};

void plan_run(const ListingRequest& request, RunPlan* plan) {
    plan->directory = request.directory;
    plan->directory_length = std::strlen(request.directory);
    plan->subtree = request.switches.subtree != 0;
    match::prepare_pattern(request.pattern, &plan->pattern);
    plan->layout = &layout_for(request.switches);
    plan->printable = console::is_terminal();
}

// The record's directory, name and status decide; the order of the tests is not seen, so the
// cheapest comes first.
bool is_selected(const RunPlan& plan, const index_set::FileIndexRecord& record) {
    if (index_set::record_length(record) < layout::kMinListedLength) return false;
    if (!passes_directory_test(directory_room(record), plan.directory, plan.directory_length,
                               plan.subtree)) {
        return false;
    }
    return plan.pattern.every_name ||
           match::match_prepared(reinterpret_cast<const char*>(record.bytes + layout::kName),
                                 plan.pattern) == 0;
}

void print_line(const RunPlan& plan, const RecordView& view, const RecordStatus& status) {
    char* line = console::reserve(kLongestLine);
    console::commit(write_line(*plan.layout, view, status.text, plan.printable, line));
}

// Waits for a key once a screenful has been shown; Ctrl-C ends the run there. The file index
// may have changed during the wait, so what follows is read afresh.
void pause_after_screenful(const RecordText& directory, int* line_count) {
    if (*line_count <= kScreenLines) return;
    console::print("%s", messages::kPausePrompt);
    if (dos::read_key() == dos::kCtrlC) end_program(Ending::kNormal);
    index_set::refresh_file_index();
    char shown[layout::kRecordSize];
    console::printable_copy(directory.start, directory.length, shown, sizeof shown);
    console::print(messages::kContinuing, shown);
    *line_count = 0;
}

}  // namespace

void print_banner(const ListingRequest& request) {
    console::print(messages::kBannerFormat, listing::identity::kMakersNotice);
    char shown[sizeof request.directory];
    console::printable_copy(request.directory, sizeof request.directory, shown, sizeof shown);
    console::print(messages::kDirectoryLine, shown);
    if (request.switches.archive_format) console::print("%s", messages::kArchiveHeader);
}

ListingTotals list_records(const ListingRequest& request, std::uint16_t today) {
    const ListingSwitches& switches = request.switches;
    RunPlan plan;
    plan_run(request, &plan);
    ListingTotals totals;
    index_set::FileIndexRecord record;
    RecordView view;
    std::int64_t record_number = 0;
    int line_count = kBannerLines;
    while (index_set::IOMF(index_set::kGetRecord, record_number, record) == 0) {
        if (!is_selected(plan, record) || !view_record(record, &view)) continue;
        const RecordStatus status = derive_status(view.status, view.expiry_date, today);
        if (!passes_status_filter(switches, status)) continue;
        print_line(plan, view, status);
        totals.listed_count += 1;
        totals.total_bytes += view.file_size;
        line_count += 1;
        if (switches.pause) pause_after_screenful(view.directory, &line_count);
    }
    return totals;
}

void print_totals(const ListingTotals& totals) {
    if (totals.listed_count == 0) {
        console::print("%s", messages::kFileNotFound);
        return;
    }
    console::print(messages::kTotals, totals.listed_count, totals.total_bytes);
}

}  // namespace listing
