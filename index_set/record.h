// The file-index record: a 16-bit length word and at most 576 bytes after it. Multi-byte
// numbers are little-endian. This is the one definition of the layout; the reader, the
// listing and the index-set writer in tools/ all use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/dos_limits.h"

namespace index_set {

namespace record_layout {
constexpr std::size_t kLengthSize = 2;
constexpr std::size_t kMaxLength = 576;
constexpr std::size_t kRecordSize = kLengthSize + kMaxLength;  // 578

constexpr std::size_t kName = 10;
constexpr std::size_t kNameSize = dos::kDosNameSize;
constexpr std::size_t kStatus = 23;
constexpr std::size_t kFileStamp = 24;
constexpr std::size_t kFileSize = 28;
constexpr std::size_t kCompressedSize = 38;
constexpr std::size_t kArchiveStamp = 42;
constexpr std::size_t kExpiryDate = 46;
constexpr std::size_t kDirectory = 74;
// The smallest length that holds the fixed fields and two empty texts.
constexpr std::size_t kMinListedLength = kDirectory - kLengthSize + 2;  // 74

constexpr unsigned char kDeletedStatus = 'D';
}  // namespace record_layout

// The years a packed date holds: seven bits counted from 1980.
constexpr int kFirstPackedYear = 1980;
constexpr int kLastPackedYear = kFirstPackedYear + 127;

// Low 16 bits: MS-DOS packed date; high 16 bits: MS-DOS packed time.
using PackedStamp = std::uint32_t;

struct FileIndexRecord {
    unsigned char bytes[record_layout::kRecordSize];
};

inline std::uint16_t get_u16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t get_u32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
void put_u16(unsigned char* at, std::uint16_t value);
void put_u32(unsigned char* at, std::uint32_t value);

// The length word of a record.
inline std::uint16_t record_length(const FileIndexRecord& record) {
    return get_u16(record.bytes);
}

// The one rule of a length word: no more bytes after it than a record holds.
inline bool is_record_length(std::size_t length) {
    return length <= record_layout::kMaxLength;
}

PackedStamp make_packed_stamp(std::uint16_t date, std::uint16_t time);
std::uint16_t make_packed_date(int year, int month, int day);
std::uint16_t make_packed_time(int hour, int minute, int second);

}  // namespace index_set
