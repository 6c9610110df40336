// Reading the file index record by record. IOMF delivers the record with a given number;
// RFR reads the length-prefixed record at FILHAND's position. Seek and read failures end the
// program with status 8; the end of the file index is the only thing reported back (-1).
#pragma once

#include <cstdint>

#include "index_set/record.h"

namespace index_set {

constexpr char kGetRecord = 'G';
constexpr int kEndOfIndex = -1;
// The bytes come through one read-ahead buffer; RFR still asks for the length word and then
// the body, so every count and message is what two plain reads would give. At this size the
// system's copy into it costs least per byte (a quarter less than at 64 KiB).
constexpr std::size_t kReadAheadSize = 256 * 1024;

// Makes `handle` the file index (FILHAND) and puts the reader at its start state.
void attach_file_index(int handle);

// Record numbers are 64-bit within the reader, so that a file index of more than 2^31 - 1
// records is read to its end. The 32-bit form means the same for every number that fits; it
// reports the end where the next number would not fit.
int IOMF(char operation, std::int64_t& number, FileIndexRecord& record);
int IOMF(char operation, std::int32_t& number, FileIndexRecord& record);
int RFR(FileIndexRecord& record);

// The records the read-ahead holds at the reader's place, for a caller that walks them where
// they lie instead of asking IOMF for each: [start, end) are the bytes not yet handed out. Only
// after IOMF has delivered a record (and placed FILHAND); took_in_place() then moves the reader
// past the `records` records that end at `upto`, as IOMF would have done, one by one.
struct HeldRecords {
    const unsigned char* start;
    const unsigned char* end;
};
HeldRecords held_in_place();
void took_in_place(const unsigned char* upto, std::int64_t records);

// The record whose length word stands at `at`, when it lies whole before `end` and is no longer
// than a record may be; else nullptr, and IOMF reads it (and reports what is wrong with it).
inline const unsigned char* whole_record_at(const unsigned char* at, const unsigned char* end) {
    const std::size_t held = static_cast<std::size_t>(end - at);
    // Most records lie far from the end, where only the length word needs a look.
    if (held >= record_layout::kRecordSize) {
        return get_u16(at) <= record_layout::kMaxLength ? at : nullptr;
    }
    if (held < record_layout::kLengthSize) return nullptr;
    const std::size_t length = get_u16(at);
    if (length > record_layout::kMaxLength || held - record_layout::kLengthSize < length)
        return nullptr;
    return at;
}

// Drops the read-ahead and places FILHAND at the first unread record, so that what comes next
// is read fresh from the file: the listing calls it after a pause, while which the file may
// have changed.
void refresh_file_index();

}  // namespace index_set
