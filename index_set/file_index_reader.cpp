#include "index_set/file_index_reader.h"

#include <cstring>

#include "index_set/source.h"

namespace index_set {
namespace {

HandleSource FILHAND(-1, kDosHandle);
RecordReader reader(FILHAND);
// Records read since FILHAND was last placed at byte 0; -1 once the end or damage has been met.
std::int64_t current_record = 0;

int result_of(Step step) {
    return step == Step::kRecord ? 0 : step == Step::kEnd ? kEndOfIndex : kDamaged;
}

int ended(Step step) {
    current_record = -1;
    return result_of(step);
}

// Only the first length + 2 bytes of `record` are written.
Step next_into(FileIndexRecord& record) {
    const Step step = reader.next();
    if (step == Step::kRecord) {
        std::memcpy(record.bytes, reader.record(), record_layout::kLengthSize + reader.length());
    }
    return step;
}

}  // namespace

void attach_file_index(int handle) {
    FILHAND = HandleSource(handle, kDosHandle);
    reader.restart(FILHAND);
    current_record = 0;
}

const Damage& file_index_damage() {
    return reader.damage();
}

bool refresh_file_index() {
    return current_record <= 0 || reader.refresh();
}

HeldRecords held_in_place() {
    const HeldRecords held = reader.held();
    if (current_record <= 0) return {held.start, held.start};
    return held;
}

void took_in_place(const unsigned char* upto, std::int64_t records) {
    reader.took(upto, records);
    current_record += records;
}

int RFR(FileIndexRecord& record) {
    return result_of(next_into(record));
}

int IOMF(char operation, std::int64_t& number, FileIndexRecord& record) {
    if (operation != kGetRecord) return kEndOfIndex;
    const std::int64_t wanted = number < 0 ? 0 : number;
    if (wanted < current_record || wanted == 0 || current_record <= 0) {
        if (!reader.rewind()) return ended(Step::kDamaged);
        current_record = 0;
    }
    // Records before the wanted one are passed over where they lie; the wanted one is copied
    // into the caller's buffer, which then gets exactly its length + 2 bytes, and nothing at
    // the end of the file.
    for (; current_record < wanted; ++current_record) {
        const Step step = reader.next();
        if (step != Step::kRecord) return ended(step);
    }
    if (const Step step = next_into(record); step != Step::kRecord) return ended(step);
    ++current_record;
    number = current_record;
    return 0;
}

}  // namespace index_set
