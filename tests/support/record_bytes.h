// Raw file-index bytes for tests of the reader: records that the index-set writer would not
// make, laid out by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "index_set/record.h"

namespace support {

// A record of `length` body bytes, each the `fill` byte, behind its length word.
inline std::string record_bytes(std::uint16_t length, char fill) {
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(length & 0xFF);
    bytes[1] = static_cast<char>(length >> 8);
    return bytes + std::string(length, fill);
}

// A record with the given length word, a name and the texts laid from the directory's offset
// on, in a buffer whose other bytes are those of an earlier record.
inline index_set::FileIndexRecord make_record(std::uint16_t length, const char* name,
                                              const std::string& texts) {
    namespace layout = index_set::record_layout;
    index_set::FileIndexRecord record;
    std::memset(record.bytes, 0x5A, sizeof record.bytes);
    index_set::put_u16(record.bytes, length);
    std::memset(record.bytes + layout::kName, 0, layout::kNameSize);
    std::memcpy(record.bytes + layout::kName, name, std::min(std::strlen(name), layout::kNameSize));
    std::memcpy(record.bytes + layout::kDirectory, texts.data(), texts.size());
    return record;
}

}  // namespace support
