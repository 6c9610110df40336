/*
 * Checks that the listing's two ways of picking a record agree: is_selected, which decides at each
 * record, and the selects_place_and_name templates, whose pattern form and directory test are
 * fixed at compile time. Both read a Selection that make_selection prepares from SelectionTerms,
 * so the terms must be filled in before that call. The first test holds both answers to a verdict
 * worked out from the directory strings and match_name; the second runs is_selected alone on
 * records that differ only in their expiry date.
 */
#include "listing/selection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/record_bytes.h"

using index_set::FileIndexRecord;
using listing::Selection;
using listing::SelectionTerms;
using support::make_record;

namespace layout = index_set::record_layout;

namespace {

FileIndexRecord record_in(const std::string& directory, const char* name) {
    // The explicit 15 keeps the leading NUL, which ends the directory, and the closing one;
    // without a count the string would be empty.
    const std::string texts = directory + std::string("\0A description", 15);
    // The length word does not count itself, so its size comes off the directory's offset.
    return make_record(static_cast<std::uint16_t>(layout::kDirectory - layout::kLengthSize +
                                                  texts.size()),
                       name, texts);
}

// The listing's loops, one for each pattern form and directory test.
bool selected_by_the_loops(const Selection& selection, const FileIndexRecord& record) {
    // The form arrives as the type of the lambda's argument, so it can serve as a template
    // argument; head_decides is a run-time flag and needs a branch.
    return match::with_form(selection.pattern.form, [&](auto form) {
        constexpr match::PatternForm kForm = decltype(form)::value;
        return selection.directory_test.head_decides
                   ? listing::selects_place_and_name<kForm, true>(selection, record.bytes)
                   : listing::selects_place_and_name<kForm, false>(selection, record.bytes);
    });
}

// The terms leave statuses and today at their defaults, so place and name alone settle the
// expected answer.
TEST(Selection, TheLoopsForEachFormAndTheChoiceAtEachRecordTakeTheSameRecords) {
    // Every pattern form, and directory tests decided by the head, by words and bytes, and the
    // export's every directory (the empty one's subtree).
    const char* patterns[] = {"*.*", "*.TXT", "*.DOCX", "!AB", "~SMITH", ";RDM.TXT", "^XBC",
                              "A*.D?C"};
    const struct {
        std::string directory;
        bool subtree;
    } places[] = {{"C:\\", true}, {"C:\\WP\\", false}, {"C:\\WP\\", true},
                  {"C:\\D0001\\SUB02\\", true}, {"C:\\D0001\\SUB02\\", false}, {"", true}};
    const char* directories[] = {"C:\\", "C:\\WP\\", "C:\\WP\\OLD\\", "C:\\WPX\\",
                                 "C:\\D0001\\SUB02\\", "C:\\D0001\\SUB02\\X\\", "C:\\D0001\\SUB03\\"};
    const char* names[] = {"README.TXT", "ABC.DOC", "SMITH.LET", "RANDOM.TXT", "AXBYC.DAT",
                           "A.DOCX", "ABCDEFGH.TXT", "*.TXT", "NOEXT"};
    for (const char* pattern : patterns) {
        for (const auto& place : places) {
            SelectionTerms terms;
            terms.directory = place.directory;
            terms.subtree = place.subtree;
            terms.pattern = pattern;
            Selection selection;
            listing::make_selection(terms, &selection);
            for (const char* directory : directories) {
                for (const char* name : names) {
                    SCOPED_TRACE(std::string(pattern) + " in " + place.directory +
                                 (place.subtree ? " /S: " : ": ") + directory + name);
                    const FileIndexRecord record = record_in(directory, name);
                    const std::string at = directory;
                    const bool in_place = place.subtree
                                              ? at.compare(0, place.directory.size(),
                                                           place.directory) == 0
                                              : at == place.directory;
                    const bool expected =
                        in_place && match::match_name(reinterpret_cast<const char*>(
                                                          record.bytes + layout::kName),
                                                      pattern) == match::kFits;
                    listing::RecordStatus status;
                    EXPECT_EQ(listing::is_selected(selection, record.bytes, &status), expected);
                    EXPECT_EQ(selected_by_the_loops(selection, record), expected);
                }
            }
        }
    }
}

TEST(Selection, ExpiryIsJudgedAgainstItsToday) {
    constexpr std::uint16_t kToday = (46 << 9) | (12 << 5) | 21;  // 2026-12-21
    SelectionTerms terms;
    terms.subtree = true;
    terms.statuses.show_expired = 1;
    terms.today = kToday;
    Selection selection;
    listing::make_selection(terms, &selection);
    // The day sits in the lowest bits, so kToday - 1 is December 20. An expiry of 0 is below today
    // too, yet does not count as expired.
    const struct {
        std::uint16_t expiry;
        bool selected;
    } cases[] = {{kToday - 1, true}, {kToday, false}, {0, false}};
    for (const auto& c : cases) {
        FileIndexRecord record = record_in("C:\\", "A.B");
        index_set::put_u16(record.bytes + layout::kExpiryDate, c.expiry);
        // Read after a rejection as well, so is_selected must have filled it by then.
        listing::RecordStatus status;
        EXPECT_EQ(listing::is_selected(selection, record.bytes, &status), c.selected) << c.expiry;
        EXPECT_EQ(status.expired, c.selected);
    }
}

}  // namespace
