#include "index_set/file_index_reader.h"

#include <cstring>
#include <limits>

#include "index_set/messages.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/program_exit.h"

using console::end_program;
using console::Ending;

namespace index_set {
namespace {

int FILHAND = -1;
// Records read since FILHAND was last placed at byte 0; -1 once the end has been met.
std::int64_t current_record = 0;
FileIndexRecord reader_record;

// Read-ahead over FILHAND: [next, filled) of `ahead` holds bytes not yet handed out.
unsigned char ahead[kReadAheadSize];
std::size_t ahead_next = 0;
std::size_t ahead_filled = 0;
// The file offset of the first byte not yet handed out.
std::int64_t next_offset = 0;

void forget_read_ahead() {
    ahead_next = ahead_filled = 0;
}

// Like one plain read of `count` bytes: the count delivered (short only at the end of the
// file), or -1 with *error set.
long read_through(unsigned char* into, std::size_t count, int* error) {
    if (ahead_filled - ahead_next >= count) {
        std::memcpy(into, ahead + ahead_next, count);
        ahead_next += count;
        next_offset += static_cast<std::int64_t>(count);
        return static_cast<long>(count);
    }
    std::size_t delivered = 0;
    while (delivered < count) {
        if (ahead_next == ahead_filled) {
            long got = dos::read_file(FILHAND, ahead, sizeof ahead, error);
            if (got < 0) return -1;
            if (got == 0) break;
            ahead_next = 0;
            ahead_filled = static_cast<std::size_t>(got);
        }
        std::size_t take = ahead_filled - ahead_next;
        if (take > count - delivered) take = count - delivered;
        std::memcpy(into + delivered, ahead + ahead_next, take);
        ahead_next += take;
        delivered += take;
        next_offset += static_cast<std::int64_t>(take);
    }
    return static_cast<long>(delivered);
}

[[noreturn]] void fail_reading() {
    end_program(Ending::kFailure);
}

void seek_file_index(std::int64_t offset) {
    forget_read_ahead();
    if (dos::seek_file(FILHAND, offset) != 0) {
        console::print("%s", messages::kSeekError);
        fail_reading();
    }
    next_offset = offset;
}

void rewind_file_index() {
    seek_file_index(0);
    current_record = 0;
}

}  // namespace

void attach_file_index(int handle) {
    FILHAND = handle;
    current_record = 0;
    next_offset = 0;
    forget_read_ahead();
}

void refresh_file_index() {
    if (current_record > 0) seek_file_index(next_offset);
}

HeldRecords held_in_place() {
    if (current_record <= 0) return {ahead, ahead};
    return {ahead + ahead_next, ahead + ahead_filled};
}

void took_in_place(const unsigned char* upto, std::int64_t records) {
    const std::size_t taken = static_cast<std::size_t>(upto - (ahead + ahead_next));
    ahead_next += taken;
    next_offset += static_cast<std::int64_t>(taken);
    current_record += records;
}

namespace {

// The whole record is in the read-ahead: one copy of its length word and body together. The
// counts and messages are those of the two reads, which the other path makes.
bool take_whole_record(FileIndexRecord& record) {
    const unsigned char* at = ahead + ahead_next;
    if (!whole_record_at(at, ahead + ahead_filled)) return false;
    const std::size_t whole = record_layout::kLengthSize + get_u16(at);
    std::memcpy(record.bytes, ahead + ahead_next, whole);
    ahead_next += whole;
    next_offset += static_cast<std::int64_t>(whole);
    return true;
}

}  // namespace

int RFR(FileIndexRecord& record) {
    if (take_whole_record(record)) return 0;
    int error = 0;
    long got = read_through(record.bytes, record_layout::kLengthSize, &error);
    if (got == 0) return kEndOfIndex;
    if (got < 0) {
        console::print(messages::kLengthReadError, error);
        fail_reading();
    }
    if (got != static_cast<long>(record_layout::kLengthSize)) {
        console::print(messages::kIncorrectLength, static_cast<int>(record_layout::kLengthSize),
                       static_cast<int>(got));
        fail_reading();
    }
    const std::uint16_t length = record_length(record);
    if (length > record_layout::kMaxLength) {
        console::print(messages::kLengthOverLimit, static_cast<unsigned>(length),
                       static_cast<int>(record_layout::kMaxLength));
        fail_reading();
    }
    got = read_through(record.bytes + record_layout::kLengthSize, length, &error);
    if (got < 0) {
        console::print(messages::kBodyReadError, error);
        fail_reading();
    }
    if (got != length) {
        console::print(messages::kIncorrectLength, static_cast<int>(length), static_cast<int>(got));
        fail_reading();
    }
    return 0;
}

int IOMF(char operation, std::int64_t& number, FileIndexRecord& record) {
    if (operation != kGetRecord) return kEndOfIndex;
    const std::int64_t wanted = number < 0 ? 0 : number;
    if (wanted < current_record || wanted == 0 || current_record <= 0) rewind_file_index();
    // Records before the wanted one go through the reader's own buffer; the wanted one is read
    // straight into the caller's, which then gets exactly its length + 2 bytes, and nothing at
    // the end of the file.
    while (current_record < wanted) {
        if (RFR(reader_record) == kEndOfIndex) {
            current_record = -1;
            return kEndOfIndex;
        }
        ++current_record;
    }
    if (!take_whole_record(record) && RFR(record) == kEndOfIndex) {
        current_record = -1;
        return kEndOfIndex;
    }
    ++current_record;
    number = current_record;
    return 0;
}

int IOMF(char operation, std::int32_t& number, FileIndexRecord& record) {
    if (number == std::numeric_limits<std::int32_t>::max()) return kEndOfIndex;
    std::int64_t wide = number;
    const int result = IOMF(operation, wide, record);
    if (result == 0) number = static_cast<std::int32_t>(wide);
    return result;
}

}  // namespace index_set
