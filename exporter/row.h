// exporter/: quorvel-export, which writes an index set's records whole for the host's tools.
//
// One record as every format gives it: its texts in UTF-8, its stamps as ISO texts beside the
// raw numbers, its status derived as the listing derives it. Fixed buffers sized for the
// longest record; nothing is allocated per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "index_set/record.h"
#include "listing/record_view.h"
#include "code_page/code_page.h"
#include "host/host.h"

namespace exporter {

constexpr std::size_t kTextRoom =
    index_set::record_layout::kMaxLength * code_page::kMostHostBytes + 1;
constexpr std::size_t kIsoDateTimeSize = sizeof "1992-01-05T09:05:00";
constexpr std::size_t kIsoDateSize = sizeof "1992-01-05";

// What a text holds that some format quotes or escapes: the writers copy a text that holds
// none of what their format minds as it is, and look at every byte of the others.
enum TextHolds : unsigned {
    kHoldsComma = 1,
    kHoldsQuote = 2,      // "
    kHoldsBackslash = 4,
    kHoldsControl = 8,    // below 0x20, or DEL
    // In UTF-8 also C1 controls and the line and paragraph separators. A byte's own high bit,
    // so that a step of bytes gives the class without a move.
    kHoldsNonAscii = 0x80,
};
// The TextHolds of `length` bytes.
unsigned text_holds(const char* text, std::size_t length);

// A text that ends at its first NUL or after `most` bytes: its length and TextHolds, in one
// pass that may read up to kCopyStep - 1 bytes past `most` (the text's buffer holds them).
struct TextScan {
    std::size_t length;
    unsigned holds;
};
TextScan scan_text(const char* text, std::size_t most);

// The row's texts are read and copied whole steps of this many bytes at a time: each text may be
// read up to its length rounded up to a step, and an output's room reaches as far past a row.
constexpr std::size_t kCopyStep = 16;

struct RowText {
    RowText() = default;
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    // In the row's copy of the record where the text is taken as it stands there (most are),
    // else in `room`.
    const char* bytes = room;
    std::size_t length = 0;
    unsigned holds = 0;  // TextHolds
    char room[kTextRoom];
};
static_assert((kTextRoom - 1 + kCopyStep - 1) / kCopyStep * kCopyStep <= kTextRoom,
              "a row text's last step stays in its room");

// `count` bytes whole steps at a time, into room that reaches a step past them; each step is
// read before it is written, so that `to` may lie a little after `from`, where the bytes it
// passes over are no longer needed.
inline void copy_steps(char* to, const char* from, std::size_t count) {
    for (std::size_t i = 0; i < count; i += kCopyStep) {
        char step[kCopyStep];
        std::memcpy(step, from + i, kCopyStep);
        std::memcpy(to + i, step, kCopyStep);
    }
}
// A text of the export's own into `text`'s room; false when it is too long for one.
bool fill_row_text(const char* bytes, std::size_t length, RowText* text);

// Where a row's record came from, in an export of several index sets: made once for each set.
struct RowSource {
    RowText source;     // as the user named it
    bool has_partition;  // false for a folder
    char partition[12];  // its number as --find gives it
    std::size_t partition_length;
    RowText folder;     // inside the image, or the host folder
    RowText index_id;
};

struct ExportRow {
    // The record's bytes, copied once where they may not be read past its end, that the texts
    // taken as they stand then lie in; with room for the last step read past its end.
    unsigned char record_bytes[index_set::record_layout::kRecordSize + kCopyStep];
    std::int64_t record;
    RowText directory;
    RowText name;
    // The name field's bytes after the name's NUL, up to its last byte that is not 0: what
    // in-order matching may still look at. Almost always empty.
    RowText name_tail;
    RowText path;  // directory + name
    const char* status;
    std::size_t status_length;
    bool deleted;
    // Unsigned, as no file has a negative size (the listing shows them signed, as DOS did).
    std::uint32_t file_size;
    std::uint32_t compressed_size;
    bool file_time_valid;
    char file_time[kIsoDateTimeSize];
    index_set::PackedStamp file_stamp;
    bool archive_time_valid;
    char archive_time[kIsoDateTimeSize];
    index_set::PackedStamp archive_stamp;
    bool expiry_date_valid;  // false also for 0, which means none
    char expiry_date[kIsoDateSize];
    std::uint16_t expiry_stamp;
    RowText description;
    // With --raw: the record's bytes as they stand in the file, length word first, in hex.
    bool has_raw;
    char raw[2 * index_set::record_layout::kRecordSize + 1];
    std::size_t raw_length;
    // The set the record came from: its place in ExportHead::sources, and its columns.
    std::size_t source;
    const RowSource* from;
};

// "1992-01-05T09:05:00"; false when the stamp holds no real date or time.
bool iso_date_time(index_set::PackedStamp stamp, char* text);
// "1992-01-05"; false when the packed date is no real date (0 among them).
bool iso_date(std::uint16_t date, char* text);

// Bytes in hex, as --raw gives a record: `count` bytes into 2 * `count` digits and a NUL.
void put_hex(const unsigned char* bytes, std::size_t count, char* out);
std::string hex_text(const std::string& bytes);
// "2026-12-22T09:05:00+01:00": a local time with its offset from UTC, as ISO 8601 writes it.
std::string iso_local_time(const host::LocalTime& time);

// The bytes of a record of `whole` bytes (length word first) where its texts may be read a step
// past its end: where it lies when they may be read there (up to `readable_end`, nullptr for
// nowhere), else its copy in the row.
inline const unsigned char* readable_record(const unsigned char* record, std::size_t whole,
                                            const unsigned char* readable_end, ExportRow* row) {
    if (readable_end != nullptr &&
        static_cast<std::size_t>(readable_end - record) >= whole + kCopyStep) {
        return record;
    }
    std::memcpy(row->record_bytes, record, whole);
    return row->record_bytes;
}

// Fills `row` from a record long enough to be listed (length word first), with its status
// already derived. Where the record's bytes may be read a step past its end (up to
// `readable_end`), its texts are taken where they lie, valid while it does; else it is copied
// into the row.
void make_row(const unsigned char* record, std::int64_t number,
              const listing::RecordStatus& status, bool raw, ExportRow* row,
              const unsigned char* readable_end = nullptr);

}  // namespace exporter
