/*
 * Packs numbers, dates and times into the record's little-endian form; fields are not
 * range-checked, so an oversized one spills into its neighbour.
 */
#include "index_set/record.h"

namespace index_set {

void put_u16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

PackedStamp make_packed_stamp(std::uint16_t date, std::uint16_t time) {
    return static_cast<PackedStamp>(date) | (static_cast<PackedStamp>(time) << 16);
}

std::uint16_t make_packed_date(int year, int month, int day) {
    // 15 March 2024 gives 44 * 512 + 3 * 32 + 15 = 22639.
    return static_cast<std::uint16_t>(((year - kFirstPackedYear) << 9) | (month << 5) | day);
}

std::uint16_t make_packed_time(int hour, int minute, int second) {
    // Seconds are halved to fit five bits, so 31 comes back as 30.
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace index_set
