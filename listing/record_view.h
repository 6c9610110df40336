// What the listing reads of one record, bounded by the record's own length: nothing of an
// earlier, longer record in the same buffer is ever taken for this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bytes/words.h"
#include "index_set/record.h"
#include "listing/request.h"

namespace listing {

// A text inside the record buffer: it ends at its NUL, or at the record's end.
struct RecordText {
    const char* start;
    std::size_t length;
};

// The text from `start` to its NUL or to `end`. The listing's texts are short: a stroke of
// bytes::kStrokeSize bytes mostly finds the end.
inline RecordText text_within(const char* start, const char* end) {
    const std::size_t room = static_cast<std::size_t>(end - start);
    if (room < bytes::kStrokeSize) return {start, bytes::first_nul_within(start, room)};
    std::size_t length = bytes::first_nul_of_stroke(start);
    if (length == bytes::kStrokeSize) {
        const void* nul = std::memchr(start + length, '\0', room - length);
        length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : room;
    }
    return {start, length};
}

// Whether the record's length holds the fields the listing reads, and no more than a record
// can.
inline bool is_listable(const unsigned char* bytes) {
    const std::size_t length = index_set::get_u16(bytes);
    return length >= index_set::record_layout::kMinListedLength &&
           index_set::is_record_length(length);
}

// The record's end, its directory's start, and its directory; the record is listable.
inline const char* record_end(const unsigned char* bytes) {
    return reinterpret_cast<const char*>(bytes + index_set::record_layout::kLengthSize +
                                         index_set::get_u16(bytes));
}
inline const char* directory_start(const unsigned char* bytes) {
    return reinterpret_cast<const char*>(bytes + index_set::record_layout::kDirectory);
}
inline RecordText record_directory(const unsigned char* bytes) {
    return text_within(directory_start(bytes), record_end(bytes));
}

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

// The statuses as the listing prints them. Each is held in a word's room, so that a line can
// take it with one load.
inline constexpr char kActiveText[8] = "Active";
inline constexpr char kDeletedText[8] = "Deleted";
inline constexpr char kExpiredText[8] = "Expired";

struct RecordStatus {
    bool deleted = false;
    bool expired = false;
    bool active = true;
    const char* text = kActiveText;  // readable for 8 bytes
    std::size_t length = std::char_traits<char>::length(kActiveText);
};

// Inline: it runs for every listed record.
inline RecordStatus derive_status(unsigned char status, std::uint16_t expiry_date,
                                  std::uint16_t today) {
    RecordStatus result;
    result.deleted = status == index_set::record_layout::kDeletedStatus;
    result.expired = expiry_date != 0 && expiry_date < today;
    result.active = !result.deleted && !result.expired;
    // Expired over deleted: a choice by table, with no branch.
    static constexpr const char* kTexts[] = {kActiveText, kDeletedText, kExpiredText,
                                             kExpiredText};
    static constexpr std::size_t kLengths[] = {
        std::char_traits<char>::length(kActiveText), std::char_traits<char>::length(kDeletedText),
        std::char_traits<char>::length(kExpiredText), std::char_traits<char>::length(kExpiredText)};
    const unsigned kind = (result.expired ? 2u : 0u) | (result.deleted ? 1u : 0u);
    result.text = kTexts[kind];
    result.length = kLengths[kind];
    return result;
}
// Inline, so that a listed record's status stays in registers.
inline bool passes_status_filter(const ListingSwitches& s, const RecordStatus& r) {
    if (s.show_deleted) {
        const bool pass = (s.show_expired && r.expired) || (s.show_active && r.active);
        if (!pass && (r.expired || r.active)) return false;
    }
    if (s.show_expired) {
        const bool pass = (s.show_deleted && r.deleted) || (s.show_active && r.active);
        if (!pass && (r.deleted || r.active)) return false;
    }
    if (s.show_active) {
        const bool pass = (s.show_deleted && r.deleted) || (s.show_expired && r.expired);
        if (!pass && (r.deleted || r.expired)) return false;
    }
    return true;
}
// The requested directory, made ready once for a run: it ends with a backslash and holds no
// NUL. Its first eight bytes are compared as one word, which turns away most records at once.
struct DirectoryTest {
    const char* requested;
    std::size_t length;
    bool subtree;  // with the requested directory as a prefix, not only whole
    std::uint64_t head;
    std::uint64_t head_mask;  // the bytes of `head` that the requested text fills
    // A subtree whose requested text fits in the head: the head alone decides for a room of a
    // word or more (see passes_directory_test's kHeadDecides).
    bool head_decides;
};
DirectoryTest prepare_directory_test(const char* requested, std::size_t length, bool subtree);

// `room` as directory_room gives it. Run for every record, so inline; kHeadDecides only for a
// test whose head_decides holds.
template <bool kHeadDecides = false>
inline bool passes_directory_test(const DirectoryTest& test, const RecordText& room) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    // A room of a word holds the requested text that the head holds whole.
    if (!kHeadDecides && room.length < test.length) return false;
    std::size_t i = 0;
    if (room.length >= kWord) {
        std::uint64_t bytes;
        std::memcpy(&bytes, room.start, sizeof bytes);
        const bool head_equal = ((bytes ^ test.head) & test.head_mask) == 0;
        if constexpr (kHeadDecides) return head_equal;
        if (!head_equal) return false;
        i = kWord;
    }
    if (kHeadDecides && room.length < test.length) return false;
    // The requested text holds no NUL, so equal bytes are the record's own text, not past it.
    for (; i < test.length; ++i) {
        if (room.start[i] != test.requested[i]) return false;
    }
    return test.subtree || room.length == test.length || room.start[test.length] == '\0';
}

// The name column written at `at`, where blanks already stand, with no terminator, and its
// length: "BASE     EXT" for a name with a dot, else the name as it is. The listing builds its
// lines this way.
std::size_t put_name_column(const char* name, char* at);
// The longest of them: a dot first, twelve characters after it.
constexpr std::size_t kLongestNameColumn = 8 + 1 + index_set::record_layout::kNameSize - 1;
constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtensionWidth = 3;
// The same from the record's name field (kNameSize bytes, a NUL in them or not), which lets
// the common 8.3 name be placed a word at a time; it may write blanks up to kNameFieldReach
// bytes from `at`. Inline: it runs for every listed record.
constexpr std::size_t kNameFieldReach = kBaseWidth + 1 + sizeof(bytes::Word);
std::size_t put_any_name_field(const char* field, char* at);
// The common names alone: kNotPlaced, and nothing written, for any other.
constexpr std::size_t kNotPlaced = static_cast<std::size_t>(-1);
// A common name's column as two words: the base with blanks after it, and, for a name with a
// dot, the extension with blanks after it, which stands after the base's eight places and a
// blank.
struct CommonNameColumn {
    bytes::Word base;
    bytes::Word extension;
    bool dotted;
    std::size_t base_length;
    std::size_t length;  // of the column's text, its blanks after it not counted
};
// false, for any name but a common one.
inline bool common_name_column(const char* field, CommonNameColumn* column) {
    using bytes::Word;
    const Word base = bytes::load_word(field);
    const Word marks = bytes::marked_bytes(base, '.') | bytes::marked_bytes(base, '\0');
    const std::size_t stop = bytes::first_marked_byte(marks);
    // A base of eight letters ends at the byte after the word.
    if (stop < sizeof(Word) || field[stop] == '\0' || field[stop] == '.') {
        // Where the name ends, or the extension begins, the column's blanks are written over
        // by blanks.
        const Word shown_base = bytes::before_first_mark(base, marks, ' ');
        if (field[stop] == '\0') {
            *column = {shown_base, 0, false, stop, stop};
            return true;
        }
        // Within the field: the dot is at most its ninth byte.
        const Word extension = bytes::load_four(field + stop + 1);
        const Word ends = bytes::marked_bytes(extension, '\0');
        if (bytes::first_marked_byte(ends) <= kExtensionWidth) {
            // The common extension of three letters has its NUL where the blanks begin.
            const Word shown_extension =
                bytes::first_marked_byte(ends) == kExtensionWidth
                    ? extension | bytes::kept_bytes(0, kExtensionWidth, ' ')
                    : bytes::before_first_mark(extension, ends, ' ');
            *column = {shown_base, shown_extension, true, stop,
                       kBaseWidth + 1 + kExtensionWidth};
            return true;
        }
    }
    return false;
}
inline void put_common_name_column(const CommonNameColumn& column, char* at) {
    std::memcpy(at, &column.base, sizeof column.base);
    if (column.dotted) {
        std::memcpy(at + kBaseWidth + 1, &column.extension, sizeof column.extension);
    }
}
inline std::size_t put_common_name_field(const char* field, char* at) {
    CommonNameColumn column;
    if (!common_name_column(field, &column)) return kNotPlaced;
    put_common_name_column(column, at);
    return column.length;
}
inline std::size_t put_name_field(const char* field, char* at) {
    const std::size_t length = put_common_name_field(field, at);
    return length != kNotPlaced ? length : put_any_name_field(field, at);
}

}  // namespace listing
