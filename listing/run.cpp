#include "listing/run.h"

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

// The shown part of the last column: at most its first 30 characters.
constexpr std::size_t kLastColumnSize = listing_messages::kLastColumnWidth + 1;

void print_line(const ListingSwitches& switches, const RecordView& view,
                const RecordStatus& status) {
    char name_column[kNameColumnSize];
    char shown_name[kNameColumnSize];
    char last_column[kLastColumnSize];
    char date_text[stamp::kDateTextSize];
    char time_text[stamp::kTimeTextSize];
    make_name_column(view.name, name_column);
    console::printable_copy(name_column, sizeof name_column, shown_name, sizeof shown_name);
    if (switches.description_format) {
        render_stamp(view.file_stamp, date_text, time_text);
        console::printable_copy(view.description.start, view.description.length, last_column,
                                sizeof last_column);
        console::print(listing_messages::kDescriptionLine, shown_name,
                       static_cast<long>(view.file_size), date_text, time_text, status.text,
                       last_column);
    }
    if (switches.plain_format) {
        render_stamp(view.file_stamp, date_text, time_text);
        console::printable_copy(view.directory.start, view.directory.length, last_column,
                                sizeof last_column);
        console::print(listing_messages::kPlainLine, shown_name, static_cast<long>(view.file_size),
                       date_text, time_text, status.text, last_column);
    }
    if (switches.archive_format) {
        render_stamp(view.archive_stamp, date_text, time_text);
        console::print(listing_messages::kArchiveLine, shown_name,
                       static_cast<long>(view.compressed_size), date_text, time_text, status.text);
    }
}

// Waits for a key once a screenful has been shown; Ctrl-C ends the run there. The file index
// may have changed during the wait, so what follows is read afresh.
void pause_after_screenful(const RecordText& directory, int* line_count) {
    if (*line_count <= listing::kScreenLines) return;
    console::print("%s", listing_messages::kPausePrompt);
    if (dos::read_key() == listing::kCtrlC) end_program(kExitNormal);
    refresh_file_index();
    char shown[record_layout::kRecordSize];
    console::printable_copy(directory.start, directory.length, shown, sizeof shown);
    console::print(listing_messages::kContinuing, shown);
    *line_count = 0;
}

}  // namespace

void print_banner(const ListingRequest& request) {
    console::print(listing_messages::kBannerFormat, listing_messages::kMakersNotice);
    char shown[sizeof request.directory];
    console::printable_copy(request.directory, sizeof request.directory, shown, sizeof shown);
    console::print(listing_messages::kDirectoryLine, shown);
    if (request.switches.archive_format) console::print("%s", listing_messages::kArchiveHeader);
}

ListingTotals list_records(const ListingRequest& request, std::uint16_t today) {
    const ListingSwitches& switches = request.switches;
    ListingTotals totals;
    FileIndexRecord record;
    RecordView view;
    std::int64_t record_number = 0;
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
