/*
 * Hands out length-prefixed records where they lie in one buffer filled from a Source. next()
 * judges the held bytes with holding_of and calls read_ahead only when the record is cut.
 * Throughout, origin_ + next_ is the file offset of the next record's length word. Failures go
 * into damage_, and next() then returns kDamaged until restart clears it.
 */
#include "index_set/record_reader.h"

#include <cstring>

#include "index_set/source.h"

namespace index_set {

namespace layout = record_layout;

void RecordReader::start_at(std::int64_t offset) {
    // Nothing is held, yet origin_ + next_ equals offset: for 1000, origin_ is 1000 - kRecordSize
    // and next_ is kRecordSize.
    next_ = filled_ = layout::kRecordSize;
    origin_ = offset - static_cast<std::int64_t>(layout::kRecordSize);
    consumed_ = offset;
    at_end_ = false;
    record_ = nullptr;
}

bool RecordReader::open_source() {
    const int failed = source_->open_at(consumed_);
    if (failed == 0) return true;
    damage_ = Damage{};
    damage_.kind = Damage::kSeekError;
    damage_.record = taken_;
    damage_.offset = consumed_;
    damage_.error = failed;
    return false;
}

void RecordReader::restart(Source& source) {
    source_ = &source;
    start_at(0);
    taken_ = 0;
    number_ = -1;
    damage_ = Damage{};
}

bool RecordReader::rewind() {
    restart(*source_);
    return open_source();
}

bool RecordReader::refresh() {
    // The argument uses the old next_ and origin_ before start_at resets them; taken_ stays, so
    // the numbering goes on.
    start_at(origin_ + static_cast<std::int64_t>(next_));
    return open_source();
}

// One read of the read-ahead's size, at the end of what is held, which first moves to just
// before it. false at the end of the file, or with the damage of a failed read.
bool RecordReader::read_ahead() {
    // Only a record cut by the end is left: shorter than kRecordSize.
    const std::size_t held = filled_ - next_;
    // The cut record's head is moved to end where the read begins, so the record becomes
    // contiguous. With 10 bytes held and consumed_ at 262144, its offset comes out as 262134.
    std::memmove(buffer_ + layout::kRecordSize - held, buffer_ + next_, held);
    next_ = layout::kRecordSize - held;
    filled_ = layout::kRecordSize;
    origin_ = consumed_ - static_cast<std::int64_t>(layout::kRecordSize);
    int error = 0;
    const long got =
        source_->read_at(consumed_, buffer_ + layout::kRecordSize, kReadAheadSize, &error);
    if (got < 0) {
        // damaged() resets damage_ first, so error and in_body have to be set after it.
        damaged(Damage::kReadError);
        damage_.error = error;
        damage_.in_body = held >= layout::kLengthSize;
        return false;
    }
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    filled_ += static_cast<std::size_t>(got);
    consumed_ += got;
    return true;
}

Step RecordReader::damaged(Damage::Kind kind) {
    const std::size_t held = filled_ - next_;
    damage_ = Damage{};
    damage_.kind = kind;
    damage_.record = taken_;
    damage_.offset = origin_ + static_cast<std::int64_t>(next_);
    if (held >= layout::kLengthSize) {
        damage_.length = get_u16(buffer_ + next_);
        if (kind == Damage::kCutBody) damage_.got = held - layout::kLengthSize;
    } else if (kind == Damage::kCutLength) {
        damage_.got = held;
    }
    return Step::kDamaged;
}

Step RecordReader::next() {
    if (damage_.kind != Damage::kNone) return Step::kDamaged;
    for (;;) {
        const unsigned char* at = buffer_ + next_;
        const std::size_t held = filled_ - next_;
        const Holding holding = holding_of(at, held);
        if (holding == Holding::kWhole) {
            record_ = at;
            number_ = taken_++;
            next_ += layout::kLengthSize + get_u16(at);
            return Step::kRecord;
        }
        if (holding == Holding::kOverLong) return damaged(Damage::kOverLong);
        if (!at_end_ && read_ahead()) continue;
        if (damage_.kind != Damage::kNone) return Step::kDamaged;
        // A read_ahead that returns false moves the held bytes but keeps their count, so held
        // still tells an end between records from a cut one.
        if (held == 0) return Step::kEnd;
        return damaged(held < layout::kLengthSize ? Damage::kCutLength : Damage::kCutBody);
    }
}

}  // namespace index_set
