// Which records an export writes: the listing's own tests of directory, name and status,
// decided once from the options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exporter/options.h"
#include "index_set/record.h"
#include "listing/record_view.h"
#include "listing/request.h"
#include "match/match_name.h"

namespace exporter {

// Made in place by make_selection and not copied: its directory test points into `directory`.
struct Selection {
    Selection() = default;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    bool any_directory = true;
    char directory[index_set::record_layout::kRecordSize] = {};  // in the code page
    listing::DirectoryTest directory_test{};
    bool any_name = true;
    match::PreparedPattern pattern{};
    listing::ListingSwitches statuses;  // the show_ flags alone
    std::uint16_t today = 0;
};

// From the options, with the code page already chosen; false after a usage message.
bool make_selection(const ExportOptions& options, Selection* selection);

// Whether the record (length word first, long enough to be listed) is one to write; its
// status in *status.
bool is_selected(const Selection& selection, const index_set::FileIndexRecord& record,
                 listing::RecordStatus* status);

}  // namespace exporter
