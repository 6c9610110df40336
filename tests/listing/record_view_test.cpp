#include "listing/record_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/listing/reference/name_column.h"
#include "tests/listing/reference/record_view.h"
#include "tests/support/record_bytes.h"

using index_set::FileIndexRecord;
using index_set::put_u16;
using listing::derive_status;
using listing::ListingSwitches;
using listing::passes_directory_test;
using listing::prepare_directory_test;
using listing::passes_status_filter;
using listing::RecordStatus;
using listing::RecordText;
using reference::kNameColumnSize;
using reference::make_name_column;
using reference::RecordView;
using reference::view_description;
using reference::view_record;
using support::make_record;

namespace record_layout = index_set::record_layout;

namespace {

constexpr std::uint16_t kToday = (46 << 9) | (12 << 5) | 21;  // 2026-12-21

std::string text_of(const RecordText& text) {
    return std::string(text.start, text.length);
}

TEST(ViewRecord, TextsEndAtTheirNulOrAtTheRecordsEnd) {
    RecordView view;
    const std::string both("C:\\WP\\\0A letter\0", 16);
    FileIndexRecord record = make_record(static_cast<std::uint16_t>(72 + both.size()), "A.B", both);
    ASSERT_TRUE(view_record(record, &view));
    EXPECT_STREQ(view.name, "A.B");
    EXPECT_EQ(text_of(view.directory), "C:\\WP\\");
    EXPECT_EQ(text_of(view_description(view)), "A letter");

    // The description has no NUL inside the record: it stops at the record's end, not in the
    // stale bytes after it.
    record = make_record(72 + 9, "A.B", std::string("C:\\X\\\0DES", 9));
    ASSERT_TRUE(view_record(record, &view));
    EXPECT_EQ(text_of(view.directory), "C:\\X\\");
    EXPECT_EQ(text_of(view_description(view)), "DES");

    // The directory has no NUL: it ends at the record's end and the description is empty.
    record = make_record(72 + 4, "A.B", "C:\\Y");
    ASSERT_TRUE(view_record(record, &view));
    EXPECT_EQ(text_of(view.directory), "C:\\Y");
    EXPECT_EQ(text_of(view_description(view)), "");

    // The smallest record that is listed: two empty texts.
    record = make_record(record_layout::kMinListedLength, "A.B", std::string("\0\0", 2));
    ASSERT_TRUE(view_record(record, &view));
    EXPECT_EQ(text_of(view.directory), "");
    EXPECT_EQ(text_of(view_description(view)), "");
}

// Around the stroke that finds most ends at once, and past it.
TEST(TextWithin, EndsAtItsNulOrAtTheEnd) {
    const std::size_t stroke = bytes::kStrokeSize;
    const struct {
        std::size_t room;
        std::size_t nul;  // where the NUL stands, or `room` for none
    } cases[] = {
        {0, 0},          {1, 1},          {1, 0},          {stroke - 1, stroke - 2},
        {stroke, stroke}, {stroke, stroke - 1}, {stroke + 1, stroke}, {stroke + 1, 0},
        {40, 39},        {40, 40},        {40, 20},        {100, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " bytes, the NUL at " + std::to_string(c.nul));
        std::string text(c.room + 16, 'x');  // no NUL after the end either
        if (c.nul < c.room) text[c.nul] = '\0';
        const RecordText found = listing::text_within(text.data(), text.data() + c.room);
        EXPECT_EQ(found.start, text.data());
        EXPECT_EQ(found.length, c.nul);
    }
}

TEST(ViewRecord, ShortAndOverlongRecordsAreNotViewed) {
    RecordView view;
    for (std::uint16_t length : {0, 1, 40, 73, 577, 65535}) {
        SCOPED_TRACE(length);
        FileIndexRecord record = make_record(length, "A.B", std::string("C:\\\0\0", 5));
        EXPECT_FALSE(view_record(record, &view));
    }
}

TEST(ViewRecord, NameWithoutNulEndsAfterItsThirteenBytes) {
    RecordView view;
    FileIndexRecord record = make_record(80, "ABCDEFGHIJKLM", std::string("C:\\\0\0", 5));
    record.bytes[record_layout::kStatus] = 'D';
    ASSERT_TRUE(view_record(record, &view));
    EXPECT_STREQ(view.name, "ABCDEFGHIJKLM");
    EXPECT_EQ(view.status, 'D');
}

TEST(DeriveStatus, DeletedExpiredAndActive) {
    const std::uint16_t yesterday = kToday - 1;
    struct Case {
        unsigned char status;
        std::uint16_t expiry;
        const char* text;
        bool deleted, expired, active;
    } cases[] = {
        {'A', 0, "Active", false, false, true},
        {'A', kToday, "Active", false, false, true},  // still active on its expiry date
        {'A', yesterday, "Expired", false, true, false},
        {'D', 0, "Deleted", true, false, false},
        {'D', kToday, "Deleted", true, false, false},
        {'D', yesterday, "Expired", true, true, false},
        {'d', yesterday, "Expired", false, true, false},
        {'A', 0xFFFF, "Active", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.status)) + " " + std::to_string(c.expiry));
        RecordStatus status = derive_status(c.status, c.expiry, kToday);
        EXPECT_STREQ(status.text, c.text);
        EXPECT_EQ(status.deleted, c.deleted);
        EXPECT_EQ(status.expired, c.expired);
        EXPECT_EQ(status.active, c.active);
    }
}

TEST(StatusFilter, EveryCombinationAgainstTheFourKindsOfRecord) {
    const RecordStatus active = derive_status('A', 0, kToday);
    const RecordStatus deleted = derive_status('D', 0, kToday);
    const RecordStatus expired = derive_status('A', 1, kToday);
    const RecordStatus both = derive_status('D', 1, kToday);
    struct Case {
        bool l, x, c;
        bool active, deleted, expired, both;
    } cases[] = {
        {false, false, false, true, true, true, true},
        {false, false, true, true, false, false, false},
        {false, true, false, false, false, true, false},
        {false, true, true, true, false, true, false},
        {true, false, false, false, true, false, false},
        {true, false, true, true, true, false, false},
        {true, true, false, false, true, true, true},
        {true, true, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.l ? "/L" : "") + (c.x ? "/X" : "") + (c.c ? "/C" : ""));
        ListingSwitches switches;
        switches.show_deleted = c.l;
        switches.show_expired = c.x;
        switches.show_active = c.c;
        EXPECT_EQ(passes_status_filter(switches, active), c.active);
        EXPECT_EQ(passes_status_filter(switches, deleted), c.deleted);
        EXPECT_EQ(passes_status_filter(switches, expired), c.expired);
        EXPECT_EQ(passes_status_filter(switches, both), c.both);
    }
}

TEST(DirectoryTest, WholeOrPrefixWithSubtree) {
    // The room runs to the record's end: the directory's NUL and what follows it included. A
    // short requested text is decided by its first word alone, a long one by words and bytes.
    const std::string wp = "C:\\WP\\";
    const std::string sub = "C:\\D0001\\SUB02\\";
    const std::string deep = "C:\\LONGER\\FOLDERS\\";
    struct Case {
        std::string requested, room;
        bool plain, subtree;
    } cases[] = {
        {wp, "C:\\WP\\", true, true},
        {wp, std::string("C:\\WP\\\0Its description", 22), true, true},
        {wp, "C:\\WP\\SUB\\", false, true},
        {wp, std::string("C:\\WP\\SUB\\\0", 11), false, true},
        {wp, "C:\\WPX\\", false, false},
        {wp, "C:\\wp\\", false, false},  // case matters
        {wp, "C:\\WP", false, false},
        {wp, std::string("C:\\WP\0\\", 7), false, false},
        {wp, "", false, false},
        {sub, sub, true, true},
        {sub, sub + std::string("\0A description", 15), true, true},
        {sub, sub + "DEEPER\\", false, true},
        {sub, "C:\\D0002\\SUB02\\", false, false},  // differs in the first word
        {sub, "C:\\D0001\\SUB03\\", false, false},  // in the bytes after it
        {sub, "C:\\D0001\\SUB02", false, false},
        {sub, std::string("C:\\D0001\0SUB02\\", 15), false, false},
        {sub, "C:\\D0001", false, false},
        {deep, deep, true, true},
        {deep, deep + "X\\", false, true},
        {deep, "C:\\LONGER\\FOLDIRS\\", false, false},  // in its second word
        // Nine characters: one more than the head holds.
        {"C:\\WPXYZ\\", "C:\\WPXYZA\\", false, false},
        {"C:\\WPXYZ\\", "C:\\WPXYZ\\A\\", false, true},
        // Every directory lies below the empty one, the short and the empty room too.
        {"", "C:\\WP\\", false, true},
        {"", "C:\\", false, true},
        {"", "", true, true},
        {"", std::string("\0C:\\", 4), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested + " against " + c.room);
        RecordText room{c.room.data(), c.room.size()};
        const auto plain = prepare_directory_test(c.requested.c_str(), c.requested.size(), false);
        const auto subtree = prepare_directory_test(c.requested.c_str(), c.requested.size(), true);
        EXPECT_EQ(passes_directory_test(plain, room), c.plain);
        EXPECT_EQ(passes_directory_test(subtree, room), c.subtree);
        // A subtree of at most eight characters: its head alone decides a room of a word.
        EXPECT_EQ(subtree.head_decides, c.requested.size() <= 8);
        if (subtree.head_decides) {
            EXPECT_EQ(passes_directory_test<true>(subtree, room), c.subtree);
        }
    }
}

TEST(NameColumn, BaseAndExtensionColumns) {
    struct Case {
        const char* name;
        const char* column;
    } cases[] = {
        {"README", "README"},
        {"A.B", "A        B  "},
        {"A.B.C", "A        B.C"},
        {"LETTER.DOC", "LETTER   DOC"},
        {"ABCDEFGHIJ.TXTX", "ABCDEFGHIJ TXTX"},
        {".CFG", "         CFG"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char column[kNameColumnSize];
        make_name_column(c.name, column);
        EXPECT_STREQ(column, c.column);
    }
}

// A name that fills its 13 bytes gets its terminator from the view, never from what the view
// held before; the name column then shows all 13 characters.
TEST(ViewRecord, ANameThatFillsItsFieldShowsAllThirteenCharacters) {
    const struct {
        const char* name;
        const char* column;
    } cases[] = {
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"ABCDEFGH.TXTX", "ABCDEFGH TXTX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordView view;
        std::memset(&view, 'x', sizeof view);  // an earlier record's view
        FileIndexRecord record = make_record(80, c.name, std::string("C:\\\0\0", 5));
        record.bytes[record_layout::kStatus] = 'D';
        ASSERT_TRUE(view_record(record, &view));
        EXPECT_EQ(std::string(view.name), c.name);
        char column[kNameColumnSize];
        make_name_column(view.name, column);
        EXPECT_STREQ(column, c.column);
    }
}

}  // namespace
