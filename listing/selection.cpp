#include "listing/selection.h"

namespace listing {

void make_selection(const SelectionTerms& terms, Selection* selection) {
    selection->directory = terms.directory;
    selection->directory_test = prepare_directory_test(
        selection->directory.c_str(), selection->directory.size(), terms.subtree);
    match::prepare_pattern(terms.pattern, &selection->pattern);
    selection->statuses.show_active = terms.statuses.show_active;
    selection->statuses.show_deleted = terms.statuses.show_deleted;
    selection->statuses.show_expired = terms.statuses.show_expired;
    selection->status_filtered =
        terms.statuses.show_active || terms.statuses.show_deleted || terms.statuses.show_expired;
    selection->today = terms.today;
}

void make_selection(const ListingRequest& request, std::uint16_t today, Selection* selection) {
    SelectionTerms terms;
    terms.directory = request.directory;
    terms.subtree = request.switches.subtree != 0;
    terms.pattern = request.pattern;
    terms.statuses = request.switches;
    terms.today = today;
    make_selection(terms, selection);
}

}  // namespace listing
