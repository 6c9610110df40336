#include "listing/run.h"

#include <algorithm>
#include <cstring>

#include "index/file_index_reader.h"
#include "listing/messages.h"
#include "listing/record_view.h"
#include "listing/stamp.h"
#include "match/match_name.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program_exit.h"

namespace {

int last_column_width(const RecordText& text) {
    return static_cast<int>(std::min<std::size_t>(text.length, listing_messages::kLastColumnWidth));
}

void print_line(const ListingSwitches& switches, const RecordView& view,
                const RecordStatus& status) {
    char name_column[kNameColumnSize];
    char date_text[stamp::kDateTextSize];
    char time_text[stamp::kTimeTextSize];
    make_name_column(view.name, name_column);
    if (switches.description_format) {
        render_stamp(view.file_stamp, date_text, time_text);
        console::print(listing_messages::kDescriptionLine, name_column,
                       static_cast<long>(view.file_size), date_text, time_text, status.text,
                       last_column_width(view.description), view.description.start);
    }
    if (switches.plain_format) {
        render_stamp(view.file_stamp, date_text, time_text);
        console::print(listing_messages::kPlainLine, name_column, static_cast<long>(view.file_size),
                       date_text, time_text, status.text, last_column_width(view.directory),
                       view.directory.start);
    }
    if (switches.archive_format) {
        render_stamp(view.archive_stamp, date_text, time_text);
        console::print(listing_messages::kArchiveLine, name_column,
                       static_cast<long>(view.compressed_size), date_text, time_text, status.text);
    }
}

// Waits for a key once a screenful has been shown; Ctrl-C ends the run there.
void pause_after_screenful(const RecordText& directory, int* line_count) {
    if (*line_count <= listing::kScreenLines) return;
    console::print("%s", listing_messages::kPausePrompt);
    if (dos::read_key() == listing::kCtrlC) end_program(kExitNormal);
    console::print(listing_messages::kContinuing, static_cast<int>(directory.length),
                   directory.start);
    *line_count = 0;
}

}  // namespace

void print_banner(const ListingRequest& request) {
    console::print(listing_messages::kBannerFormat, listing_messages::kMakersNotice);
    console::print(listing_messages::kDirectoryLine, request.directory);
    if (request.switches.archive_format) console::print("%s", listing_messages::kArchiveHeader);
}

ListingTotals list_records(const ListingRequest& request, std::uint16_t today) {
    const ListingSwitches& switches = request.switches;
    ListingTotals totals;
    FileIndexRecord record;
    RecordView view;
    std::int32_t record_number = 0;
    int line_count = listing::kBannerLines;
    while (IOMF(file_index::kGetRecord, record_number, record) == 0) {
        if (!view_record(record, &view)) continue;
        if (match_name(view.name_field, request.pattern) != 0) continue;
        if (!passes_directory_test(view.directory, request.directory, switches.subtree)) continue;
        const RecordStatus status = derive_status(view.status, view.expiry_date, today);
        if (!passes_status_filter(switches, status)) continue;
        print_line(switches, view, status);
        totals.listed_count += 1;
        totals.total_bytes += view.file_size;
        line_count += 1;
        if (switches.pause) pause_after_screenful(view.directory, &line_count);
    }
    return totals;
}

void print_totals(const ListingTotals& totals) {
    if (totals.listed_count == 0) {
        console::print("%s", listing_messages::kFileNotFound);
        return;
    }
    console::print(listing_messages::kTotals, totals.listed_count, totals.total_bytes);
}
