/*
 * Turns the export's options into the selection that the listing code matches records against. The
 * directory and pattern are converted to the code page and upper-cased before they are checked,
 * and the date is packed as records pack theirs. Checking stops at the first fault, which goes
 * back with the user's own text, and report_selection_problem turns that pair into a message.
 */
#include "exporter/selection.h"

#include <cstdio>
#include <string>

#include "exporter/messages.h"
#include "exporter/row.h"
#include "code_page/code_page.h"
#include "dos/dos_limits.h"
#include "host/host.h"
#include "index_set/record.h"

namespace exporter {
namespace {

// The user's text in the code page, upper-cased as DOS upper-cases.
bool to_dos_upper(const std::string& text, std::string* dos) {
    // Converted first, because dos_upper works on single code page bytes, not on the user's
    // encoding.
    if (!code_page::to_dos(text, dos)) return false;
    for (char& c : *dos) c = dos::dos_upper(c);
    return true;
}

// Takes capitals alone, so the text must already be upper-cased.
bool is_drive_letter(char c) {
    return c >= 'A' && c <= 'Z';
}

// "C:\WP" and "c:\wp\" name the directory the listing compares as C:\WP\.
SelectionFault read_directory(const std::string& text, std::string* directory) {
    std::string dos;
    if (!to_dos_upper(text, &dos)) return SelectionFault::kLacksCharacter;
    // An empty text becomes a lone backslash, which the length test below refuses, while "C:"
    // becomes the root "C:\" and passes.
    if (dos.empty() || dos.back() != '\\') dos += '\\';
    // The length test comes first so that the three indexed characters exist.
    if (dos.size() < 3 || !is_drive_letter(dos[0]) || dos[1] != ':' || dos[2] != '\\' ||
        dos.find('\0') != std::string::npos ||
        dos.size() >= index_set::record_layout::kRecordSize) {
        return SelectionFault::kBadDirectory;
    }
    *directory = dos;
    return SelectionFault::kNone;
}

SelectionFault read_pattern(const std::string& text, std::string* pattern) {
    std::string dos;
    if (!to_dos_upper(text, &dos)) return SelectionFault::kLacksCharacter;
    // An embedded NUL is refused because the pattern is handed on as a C string and would end
    // there.
    if (dos.empty() || dos.size() >= dos::kDosNameSize || dos.find('\0') != std::string::npos) {
        return SelectionFault::kBadPattern;
    }
    *pattern = dos;
    return SelectionFault::kNone;
}

// YYYY-MM-DD and nothing else: sscanf alone would also take blanks and signs.
bool has_iso_date_form(const std::string& text) {
    // kIsoDateSize counts the closing NUL, so the text must have exactly 10 characters.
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
    // The range checks come first, so only fields that fit are packed. iso_date then looks the day
    // up by month and year: 2023-02-29 is refused, 2024-02-29 passes. Its text is not used.
    if (!fields_fit || !iso_date(index_set::make_packed_date(year, month, day), real)) {
        return false;
    }
    *today = index_set::make_packed_date(year, month, day);
    return true;
}

std::uint16_t local_today() {
    int year = 0;
    int month = 0;
    int day = 0;
    host::local_date(&year, &month, &day);
    return index_set::make_packed_date(year, month, day);
}

}  // namespace

SelectionProblem read_selection(const ExportOptions& options, listing::Selection* selection) {
    listing::SelectionTerms terms;
    if (!options.directory.empty()) {
        if (const SelectionFault fault = read_directory(options.directory, &terms.directory);
            fault != SelectionFault::kNone) {
            return {fault, options.directory};
        }
    }
    // A directory that was read holds at least "C:\", so an empty one here means the option was
    // not given.
    if (options.subtree && terms.directory.empty()) {
        return {SelectionFault::kSubtreeWithoutDirectory, ""};
    }
    // Without --directory, every directory: each lies below the empty one.
    terms.subtree = options.subtree || terms.directory.empty();
    // Declared outside the block because terms.pattern points into it until make_selection has
    // run.
    std::string pattern;
    if (!options.pattern.empty()) {
        if (const SelectionFault fault = read_pattern(options.pattern, &pattern);
            fault != SelectionFault::kNone) {
            return {fault, options.pattern};
        }
        terms.pattern = pattern.c_str();
    }
    terms.statuses.show_active = options.show_active;
    terms.statuses.show_deleted = options.show_deleted;
    terms.statuses.show_expired = options.show_expired;
    if (options.today.empty()) {
        terms.today = local_today();
    } else if (!read_today(options.today, &terms.today)) {
        return {SelectionFault::kBadToday, options.today};
    }
    // The caller's selection is first touched here, so a fault leaves it as it was.
    listing::make_selection(terms, selection);
    return {};
}

void report_selection_problem(const SelectionProblem& problem) {
    const char* text = problem.text.c_str();
    switch (problem.fault) {
        case SelectionFault::kNone:
            return;
        case SelectionFault::kLacksCharacter:
            report(messages::kLacksCharacter, text, code_page::chosen_name());
            return;
        case SelectionFault::kBadDirectory:
            report(messages::kBadDirectory, text);
            return;
        case SelectionFault::kSubtreeWithoutDirectory:
            // This message takes no user text, so it is passed as an argument and not as the
            // format.
            report("%s", messages::kSubtreeWithoutDirectory);
            return;
        case SelectionFault::kBadPattern:
            report(messages::kBadPattern, text);
            return;
        case SelectionFault::kBadToday:
            report(messages::kBadToday, text);
            return;
    }
}

}  // namespace exporter
