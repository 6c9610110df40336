// What the listing reads of one record, bounded by the record's own length: nothing of an
// earlier, longer record in the same buffer is ever taken for this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index/record.h"
#include "listing/request.h"

namespace listing {

// A text inside the record buffer: it ends at its NUL, or at the record's end.
struct RecordText {
    const char* start;
    std::size_t length;
};

struct RecordView {
    char name[index_set::record_layout::kNameSize + 1];  // the name field, always terminated
    unsigned char status;
    index_set::PackedStamp file_stamp;
    std::int32_t file_size;
    std::int32_t compressed_size;
    index_set::PackedStamp archive_stamp;
    std::uint16_t expiry_date;
    RecordText directory;
    const char* end;  // the record's end
};

// false when the record is too short to hold the fields the listing reads. `record` is the
// record's bytes, its length word first, wherever they lie: only those bytes are read.
bool view_record(const unsigned char* record, RecordView* view);
inline bool view_record(const index_set::FileIndexRecord& record, RecordView* view) {
    return view_record(record.bytes, view);
}
// The description: it starts after the directory's NUL, and is empty when the record ends
// first. Looked for only by the layout that shows it.
RecordText view_description(const RecordView& view);

// The bytes from the directory's start to the record's end, NULs and all; the record must be
// long enough to be listed.
inline RecordText directory_room(const unsigned char* record) {
    return {reinterpret_cast<const char*>(record + index_set::record_layout::kDirectory),
            index_set::record_layout::kLengthSize + index_set::get_u16(record) -
                index_set::record_layout::kDirectory};
}
inline RecordText directory_room(const index_set::FileIndexRecord& record) {
    return directory_room(record.bytes);
}

// The statuses as the listing prints them.
constexpr const char* kActiveText = "Active";
constexpr const char* kDeletedText = "Deleted";
constexpr const char* kExpiredText = "Expired";

struct RecordStatus {
    bool deleted = false;
    bool expired = false;
    bool active = true;
    const char* text = kActiveText;
};

RecordStatus derive_status(unsigned char status, std::uint16_t expiry_date, std::uint16_t today);
bool passes_status_filter(const ListingSwitches& switches, const RecordStatus& status);
// The requested directory, made ready once for a run: it ends with a backslash and holds no
// NUL. Its first eight bytes are compared as one word, which turns away most records at once.
struct DirectoryTest {
    const char* requested;
    std::size_t length;
    bool subtree;  // with the requested directory as a prefix, not only whole
    std::uint64_t head;
    std::uint64_t head_mask;  // the bytes of `head` that the requested text fills
};
DirectoryTest prepare_directory_test(const char* requested, std::size_t length, bool subtree);

// `room` as directory_room gives it. Run for every record, so inline.
inline bool passes_directory_test(const DirectoryTest& test, const RecordText& room) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    if (room.length < test.length) return false;
    std::size_t i = 0;
    if (room.length >= kWord) {
        std::uint64_t bytes;
        std::memcpy(&bytes, room.start, sizeof bytes);
        if (((bytes ^ test.head) & test.head_mask) != 0) return false;
        i = kWord;
    }
    // The requested text holds no NUL, so equal bytes are the record's own text, not past it.
    for (; i < test.length; ++i) {
        if (room.start[i] != test.requested[i]) return false;
    }
    return test.subtree || room.length == test.length || room.start[test.length] == '\0';
}

// "BASE     EXT" for a name with a dot, else the name as it is, and its length. `column` has
// kNameColumnSize bytes, enough for any 13-byte name.
constexpr std::size_t kNameColumnSize = 32;
std::size_t make_name_column(const char* name, char* column);
// The same written at `at`, where blanks already stand, with no terminator: the listing
// builds its lines this way.
std::size_t put_name_column(const char* name, char* at);
// The same from a RecordView's name (kNameSize + 1 bytes), which lets the common 8.3 name be
// placed a word at a time.
std::size_t put_name_field(const char* name, char* at);

}  // namespace listing
