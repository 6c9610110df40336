#include "exporter/selection.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "exporter/messages.h"
#include "exporter/row.h"
#include "console/code_page.h"
#include "dos/dos_limits.h"
#include "host/host.h"

namespace exporter {
namespace {

namespace layout = index_set::record_layout;


// The user's text in the code page, upper-cased as DOS upper-cases.
bool to_dos_upper(const std::string& text, std::string* dos) {
    if (!code_page::to_dos(text, dos)) {
        report(messages::kLacksCharacter, text.c_str(), code_page::chosen_name());
        return false;
    }
    for (char& c : *dos) c = dos::dos_upper(c);
    return true;
}

bool is_drive_letter(char c) {
    return c >= 'A' && c <= 'Z';
}

// "C:\WP" and "c:\wp\" name the directory the listing compares as C:\WP\.
bool read_directory(const std::string& text, Selection* selection) {
    std::string dos;
    if (!to_dos_upper(text, &dos)) return false;
    if (dos.empty() || dos.back() != '\\') dos += '\\';
    if (dos.size() < 3 || !is_drive_letter(dos[0]) || dos[1] != ':' || dos[2] != '\\' ||
        dos.find('\0') != std::string::npos || dos.size() >= sizeof selection->directory) {
        report(messages::kBadDirectory, text.c_str());
        return false;
    }
    dos.copy(selection->directory, dos.size());
    selection->any_directory = false;
    return true;
}

bool read_pattern(const std::string& text, Selection* selection) {
    std::string dos;
    if (!to_dos_upper(text, &dos)) return false;
    if (dos.empty() || dos.size() >= dos::kDosNameSize || dos.find('\0') != std::string::npos) {
        report(messages::kBadPattern, text.c_str());
        return false;
    }
    char pattern[dos::kDosNameSize] = {};
    dos.copy(pattern, dos.size());
    match::prepare_pattern(pattern, &selection->pattern);
    selection->any_name = selection->pattern.form == match::PatternForm::kEveryName;
    return true;
}

// YYYY-MM-DD and nothing else: sscanf alone would also take blanks and signs.
bool has_iso_date_form(const std::string& text) {
    if (text.size() != kIsoDateSize - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool read_today(const std::string& text, std::uint16_t* today) {
    int year = 0;
    int month = 0;
    int day = 0;
    // Each field within what its bits hold, then the date itself a real one (no 30 February).
    const bool fields_fit = has_iso_date_form(text) &&
                            std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) == 3 &&
                            year >= index_set::kFirstPackedYear &&
                            year <= index_set::kLastPackedYear && month >= 1 && month <= 12 &&
                            day >= 1 && day <= 31;
    char real[kIsoDateSize];
    if (!fields_fit || !iso_date(index_set::make_packed_date(year, month, day), real)) {
        report(messages::kBadToday, text.c_str());
        return false;
    }
    *today = index_set::make_packed_date(year, month, day);
    return true;
}

}  // namespace

bool make_selection(const ExportOptions& options, Selection* selection) {
    if (!options.directory.empty() && !read_directory(options.directory, selection)) return false;
    if (options.subtree && selection->any_directory) {
        report("%s", messages::kSubtreeWithoutDirectory);
        return false;
    }
    selection->directory_test = listing::prepare_directory_test(
        selection->directory, std::strlen(selection->directory), options.subtree);
    if (!options.pattern.empty() && !read_pattern(options.pattern, selection)) return false;
    selection->statuses.show_active = options.show_active;
    selection->statuses.show_deleted = options.show_deleted;
    selection->statuses.show_expired = options.show_expired;
    if (options.today.empty()) {
        int year = 0;
        int month = 0;
        int day = 0;
        host::local_date(&year, &month, &day);
        selection->today = index_set::make_packed_date(year, month, day);
        return true;
    }
    return read_today(options.today, &selection->today);
}

bool is_selected(const Selection& selection, const index_set::FileIndexRecord& record,
                 listing::RecordStatus* status) {
    if (!selection.any_directory &&
        !listing::passes_directory_test(selection.directory_test,
                                        listing::directory_room(record))) {
        return false;
    }
    if (!selection.any_name &&
        match::match_prepared(reinterpret_cast<const char*>(record.bytes + layout::kName),
                              selection.pattern) != 0) {
        return false;
    }
    *status = listing::derive_status(record.bytes[layout::kStatus],
                                     index_set::get_u16(record.bytes + layout::kExpiryDate),
                                     selection.today);
    return listing::passes_status_filter(selection.statuses, *status);
}

}  // namespace exporter
