// The one copy of a text into a buffer of fixed size, for every room that keeps texts in
// such buffers: bounded by the buffer, by the text's NUL and by the length the caller knows.
#pragma once

#include <cstddef>
#include <cstring>

namespace bytes {

struct TextCopy {
    std::size_t length;  // the bytes copied, before the NUL put after them
    bool whole;          // the text and its NUL fitted: nothing was cut off
};

// The bytes of `text` up to its first NUL, and at most `length` of them, into `out`, which
// holds `size` bytes, ended by a NUL; what does not fit is cut off. A size of 0 writes
// nothing, and no copy is whole then.
inline TextCopy copy_text(char* out, std::size_t size, const char* text,
                          std::size_t length = static_cast<std::size_t>(-1)) {
    if (size == 0) return {0, false};
    std::size_t copied = 0;
    while (copied < length && copied + 1 < size && text[copied] != '\0') ++copied;
    std::memcpy(out, text, copied);
    out[copied] = '\0';
    return {copied, copied == length || text[copied] == '\0'};
}

}  // namespace bytes
