// The one reader of the file index: a read-ahead over a source, the records handed out where
// they lie, and damage reported as a value with the record's number, its byte offset and the
// cause, so that the caller decides what it means (the listing ends there, the export keeps
// what came before it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "index_set/record.h"

namespace index_set {

class Source;

// What the bytes held from a record's length word on make of it: the whole record, a length
// that no record may have, or a record cut by the end of what is held (more must be read).
enum class Holding { kWhole, kOverLong, kCut };

inline Holding holding_of(const unsigned char* at, std::size_t held) {
    // Most records lie far from the end, where only the length word needs a look.
    if (held >= record_layout::kRecordSize) {
        return is_record_length(get_u16(at)) ? Holding::kWhole : Holding::kOverLong;
    }
    if (held < record_layout::kLengthSize) return Holding::kCut;
    const std::size_t length = get_u16(at);
    if (!is_record_length(length)) return Holding::kOverLong;
    return held - record_layout::kLengthSize < length ? Holding::kCut : Holding::kWhole;
}

// The record whose length word stands at `at`, when it lies whole before `end` and is no longer
// than a record may be; else nullptr, and the reader reads it (and finds what is wrong with it).
inline const unsigned char* whole_record_at(const unsigned char* at, const unsigned char* end) {
    return holding_of(at, static_cast<std::size_t>(end - at)) == Holding::kWhole ? at : nullptr;
}

enum class Step { kRecord, kEnd, kDamaged };

struct Damage {
    enum Kind { kNone, kSeekError, kReadError, kCutLength, kCutBody, kOverLong };
    Kind kind = kNone;
    std::int64_t record = 0;   // the record's number (0 for the first)
    std::int64_t offset = 0;   // the byte offset of its length word
    int error = 0;             // kSeekError, kReadError: the system's error number
    bool in_body = false;      // kReadError: the read was for the body, not the length word
    std::uint16_t length = 0;  // kCutBody, kOverLong: the record's length word
    std::size_t got = 0;       // kCutLength, kCutBody: the bytes there were
};

// The bytes the read-ahead holds after the last record handed out: [start, end).
struct HeldRecords {
    const unsigned char* start;
    const unsigned char* end;
};

class RecordReader {
  public:
    // At this size the system's copy into the read-ahead costs least per byte (a quarter less
    // than at 64 KiB).
    static constexpr std::size_t kReadAheadSize = 256 * 1024;

    // At record 0 of `source` (which outlives the reader), where a source just opened stands:
    // nothing is read or sought until the first record is asked for.
    explicit RecordReader(Source& source) : source_(&source) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Damage stays: once met, the reader reads no further until it is rewound.
    Step next();
    // The record next() delivered: its length word first, length() + 2 bytes in all; valid
    // until the next call. Its number (0 for the first) and the byte offset of its length word.
    const unsigned char* record() const { return record_; }
    std::uint16_t length() const { return get_u16(record_); }
    std::int64_t number() const { return number_; }
    std::int64_t offset() const { return origin_ + (record_ - buffer_); }
    const Damage& damage() const { return damage_; }
    // Bytes taken from the source so far.
    std::int64_t bytes_read() const { return consumed_; }

    // For a caller that walks the whole records held where they lie (whole_record_at) instead of
    // asking next() for each: took() then moves the reader past the `records` records that end
    // at `upto`, as next() would have done.
    HeldRecords held() const { return {buffer_ + next_, buffer_ + filled_}; }
    void took(const unsigned char* upto, std::int64_t records) {
        next_ = static_cast<std::size_t>(upto - buffer_);
        taken_ += records;
    }

    // Back to record 0: the read-ahead dropped, the source opened afresh at byte 0 (a handle
    // is sought there); false with the damage when that fails.
    bool rewind();
    // The read-ahead dropped and the source opened afresh at the first record not handed out,
    // so that what comes next is read as the file now is; false with the damage.
    bool refresh();
    // At record 0 of `source`, as a new reader is.
    void restart(Source& source);

  private:
    void start_at(std::int64_t offset);
    bool open_source();
    bool read_ahead();
    Step damaged(Damage::Kind kind);

    Source* source_;
    // What is held lies in [next_, filled_); the reads fill the buffer after its first
    // kRecordSize bytes, before which the part of a record that a read cut is moved first.
    unsigned char buffer_[record_layout::kRecordSize + kReadAheadSize];
    std::size_t next_ = record_layout::kRecordSize;
    std::size_t filled_ = record_layout::kRecordSize;
    // The file offset of buffer_[0].
    std::int64_t origin_ = -static_cast<std::int64_t>(record_layout::kRecordSize);
    std::int64_t consumed_ = 0;
    std::int64_t taken_ = 0;
    std::int64_t number_ = -1;
    bool at_end_ = false;
    const unsigned char* record_ = nullptr;
    Damage damage_;
};

}  // namespace index_set
