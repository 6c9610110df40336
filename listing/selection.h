// Which records a run takes, the listing's and the export's alike: those of the requested
// directory (or below it), whose name fits the pattern, of the requested statuses on the day
// that expiry is judged against. Made once, before the first record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes/inlining.h"
#include "index_set/record.h"
#include "listing/record_view.h"
#include "listing/request.h"
#include "match/match_name.h"

namespace listing {

// What a selection is made from; its texts are in the code page, upper-cased as DOS does.
struct SelectionTerms {
    // Ends with a backslash and holds no NUL. Every directory lies below the empty one: empty,
    // with subtree, for every directory.
    std::string directory;
    bool subtree = false;                     // the directory and every one below it
    const char* pattern = match::kEveryName;  // as match::prepare_pattern takes it
    ListingSwitches statuses;                 // the show_ flags: none for every status
    std::uint16_t today = 0;
};

// Made in place by make_selection and not copied: its directory test points into `directory`.
struct Selection {
    Selection() = default;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    std::string directory;
    DirectoryTest directory_test{};
    match::PreparedPattern pattern{};
    ListingSwitches statuses;      // the show_ flags alone
    bool status_filtered = false;  // a status is asked for
    std::uint16_t today = 0;
};

void make_selection(const SelectionTerms& terms, Selection* selection);
// The listing's: its request's directory, pattern and status switches.
void make_selection(const ListingRequest& request, std::uint16_t today, Selection* selection);

// The record's directory and name, the record's length word first. Run for every record, so
// inline, and made by the caller for each pattern form and directory test (kHeadDecides only
// where the test's head_decides holds); the order of the tests is not seen, so the cheapest
// comes first.
template <match::PatternForm kForm, bool kHeadDecides>
QUORVEL_ALWAYS_INLINE bool selects_place_and_name(const Selection& selection,
                                                  const unsigned char* record) {
    namespace layout = index_set::record_layout;
    if (index_set::get_u16(record) < layout::kMinListedLength) return false;
    if (!passes_directory_test<kHeadDecides>(selection.directory_test, directory_room(record))) {
        return false;
    }
    return match::match_as<kForm>(reinterpret_cast<const char*>(record + layout::kName),
                                  selection.pattern) == match::kFits;
}

// The status of a listable record in *status, and whether the selection takes it; inline, so
// that the status stays in registers.
QUORVEL_ALWAYS_INLINE bool selects_status(const Selection& selection, const unsigned char* record,
                                          RecordStatus* status) {
    namespace layout = index_set::record_layout;
    *status = derive_status(record[layout::kStatus],
                            index_set::get_u16(record + layout::kExpiryDate), selection.today);
    return !selection.status_filtered || passes_status_filter(selection.statuses, *status);
}

// The whole selection of a listable record, for a caller with no loop of its own for each
// pattern form: the form is chosen at each record.
inline bool is_selected(const Selection& selection, const unsigned char* record,
                        RecordStatus* status) {
    const bool place_and_name = match::with_form(selection.pattern.form, [&](auto form) {
        return selects_place_and_name<decltype(form)::value, false>(selection, record);
    });
    return place_and_name && selects_status(selection, record, status);
}

}  // namespace listing
