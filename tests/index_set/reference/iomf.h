// The 32-bit form of IOMF, whose record number is the DOS program's: the same as the 64-bit
// form for every number that fits, and the end where the number after the record would not.
// Only tests call it, as a reference.
#pragma once

#include <cstdint>
#include <limits>

#include "index_set/file_index_reader.h"

namespace reference {

inline int IOMF(char operation, std::int32_t& number, index_set::FileIndexRecord& record) {
    if (number == std::numeric_limits<std::int32_t>::max()) return index_set::kEndOfIndex;
    std::int64_t wide = number;
    const int result = index_set::IOMF(operation, wide, record);
    if (result == 0) number = static_cast<std::int32_t>(wide);
    return result;
}

}  // namespace reference
