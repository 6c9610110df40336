/*
 * Reads length-prefixed records in order from a RecordSource into one buffer and hands each out in
 * place. next() steps past the record delivered before, then asks hold() for the length word and
 * again for the whole record; hold() refills the buffer when too little is left. The first damage
 * stays in damage_ and ends the stream, as next() checks it before anything else.
 */
#include "index_set/record_stream.h"

#include <cstring>

#include "host/host.h"

namespace index_set {

std::string RecordSource::cause(int error) const {
    return host::error_text(error);
}

long HandleSource::read_at(std::int64_t offset, void* buffer, std::size_t count, int* error) {
    if (offset != position_) {
        if (const int failed = host::seek_file(handle_, offset)) {
            *error = failed;
            return -1;
        }
        position_ = offset;
    }
    const long got = host::read_file(handle_, buffer, count, error);
    if (got > 0) position_ += got;
    return got;
}

std::int64_t HandleSource::size() {
    return host::file_size(handle_);
}

bool RecordStream::hold(std::size_t count) {
    if (filled_ - next_ >= count) return true;
    // What is left moves to the front, so a record is always whole in one place.
    std::memmove(buffer_, buffer_ + next_, filled_ - next_);
    filled_ -= next_;
    next_ = 0;
    while (filled_ < count && !at_end_) {
        int error = 0;
        // Asks for all the free space, not just count, so that one read can serve many records.
        const long got = source_->read_at(consumed_, buffer_ + filled_, kBufferSize - filled_, &error);
        if (got < 0) {
            damage_.kind = StreamDamage::kReadError;
            damage_.error = error;
            return false;
        }
        if (got == 0) at_end_ = true;
        filled_ += static_cast<std::size_t>(got);
        consumed_ += got;
    }
    // False with damage_ unset means that the file ended first.
    return filled_ >= count;
}

StreamStep RecordStream::next() {
    if (damage_.kind != StreamDamage::kNone) return StreamStep::kDamaged;
    // The step is put off until now so that offset() still names the delivered record: after one
    // at offset 100 with length 20, the next starts at 122.
    if (record_ != nullptr) {
        const std::size_t whole = record_layout::kLengthSize + length();
        next_ += whole;
        offset_ += static_cast<std::int64_t>(whole);
        record_ = nullptr;
    }
    ++number_;
    if (!hold(record_layout::kLengthSize)) {
        if (damage_.kind != StreamDamage::kNone) return StreamStep::kDamaged;
        if (filled_ == next_) return StreamStep::kEnd;
        damage_.kind = StreamDamage::kCutLength;
        damage_.got = filled_ - next_;
        return StreamStep::kDamaged;
    }
    const std::uint16_t length = get_u16(buffer_ + next_);
    if (length > record_layout::kMaxLength) {
        damage_.kind = StreamDamage::kOverLong;
        damage_.length = length;
        return StreamStep::kDamaged;
    }
    if (!hold(record_layout::kLengthSize + length)) {
        if (damage_.kind == StreamDamage::kNone) {
            damage_.kind = StreamDamage::kCutBody;
            damage_.length = length;
            damage_.got = filled_ - next_ - record_layout::kLengthSize;
        }
        return StreamStep::kDamaged;
    }
    // Taken only after the last hold(), which may have moved the bytes to the buffer's front.
    record_ = buffer_ + next_;
    return StreamStep::kRecord;
}

}  // namespace index_set
