// The file index read from start to end for a reader that must not stop the program: every
// record handed out where it lies in a large buffer, and damage reported as a value with the
// record's number and byte offset, so that what came before it can still be saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "index_set/record.h"

namespace index_set {

// Where a file index's bytes come from: a file on the host, or a file inside a disk image.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    // Up to `count` bytes at `offset`: the count (0 at the end), or -1 with *error set.
    virtual long read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) = 0;
    // In bytes, or -1 where it is not known.
    virtual std::int64_t size() = 0;
    // A failed read's cause, as text.
    virtual std::string cause(int error) const;
};

// An open host file, read from where it stands with plain reads only: the reads follow one
// another, so no seek is ever needed.
class HandleSource : public RecordSource {
  public:
    explicit HandleSource(int handle) : handle_(handle) {}
    long read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) override;
    std::int64_t size() override;

  private:
    int handle_;
    std::int64_t position_ = 0;
};

enum class StreamStep { kRecord, kEnd, kDamaged };

struct StreamDamage {
    enum Kind { kNone, kReadError, kCutLength, kCutBody, kOverLong };
    Kind kind = kNone;
    int error = 0;            // kReadError: the system error number
    std::uint16_t length = 0;  // kCutBody, kOverLong: the record's length word
    std::size_t got = 0;      // kCutLength, kCutBody: the bytes there were
};

class RecordStream {
  public:
    // Whole records are never split across a refill, so the buffer holds many of the largest.
    static constexpr std::size_t kBufferSize = 256 * 1024;

    // `handle` stands at the start of the file index and is read with plain reads only.
    explicit RecordStream(int handle) : handle_source_(handle), source_(&handle_source_) {}
    // `source` outlives the stream.
    explicit RecordStream(RecordSource& source) : handle_source_(-1), source_(&source) {}
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    StreamStep next();
    // The record just delivered: its length word first, length() + 2 bytes in all; valid until
    // the next call.
    const unsigned char* record() const { return record_; }
    std::uint16_t length() const { return get_u16(record_); }
    // The record just delivered, or the one found damaged: its number (0 for the first) and
    // the byte offset of its length word.
    std::int64_t number() const { return number_; }
    std::int64_t offset() const { return offset_; }
    const StreamDamage& damage() const { return damage_; }
    // Bytes taken from the file so far.
    std::int64_t bytes_read() const { return consumed_; }

  private:
    // At least `count` bytes held, unless the file ends or a read fails first.
    bool hold(std::size_t count);

    HandleSource handle_source_;
    RecordSource* source_;
    unsigned char buffer_[kBufferSize];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool at_end_ = false;
    const unsigned char* record_ = nullptr;
    std::int64_t number_ = -1;
    std::int64_t offset_ = 0;
    std::int64_t consumed_ = 0;
    StreamDamage damage_;
};

}  // namespace index_set
