// Raw file-index bytes for tests of the reader: records that the index-set writer would not
// make, laid out by hand.
#pragma once

#include <cstdint>
#include <string>

namespace support {

// A record of `length` body bytes, each the `fill` byte, behind its length word.
inline std::string record_bytes(std::uint16_t length, char fill) {
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(length & 0xFF);
    bytes[1] = static_cast<char>(length >> 8);
    return bytes + std::string(length, fill);
}

}  // namespace support
