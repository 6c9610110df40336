// The one copy of a text into a buffer of fixed size, for every room that keeps texts in
// such buffers: bounded by the buffer, by the text's NUL and by the length the caller knows.
#pragma once

#include <cstddef>
#include <cstring>

namespace bytes {

constexpr std::size_t kUpToNul = static_cast<std::size_t>(-1);

// The text's length up to its first NUL and at most `length`, looked at no further than
// `limit` bytes.
inline std::size_t text_length_within(const char* text, std::size_t length, std::size_t limit) {
    std::size_t measured = 0;
    while (measured < length && measured < limit && text[measured] != '\0') ++measured;
    return measured;
}

struct TextCopy {
    std::size_t length;  // the bytes copied, before the NUL put after them
    bool whole;          // the text and its NUL fitted: nothing was cut off
};

// The bytes of `text` up to its first NUL, and at most `length` of them, into `out`, which
// holds `size` bytes, ended by a NUL; what does not fit is cut off. A size of 0 writes
// nothing, and no copy is whole then.
inline TextCopy copy_text(char* out, std::size_t size, const char* text,
                          std::size_t length = kUpToNul) {
    if (size == 0) return {0, false};
    const std::size_t copied = text_length_within(text, length, size - 1);
    std::memcpy(out, text, copied);
    out[copied] = '\0';
    return {copied, copied == length || text[copied] == '\0'};
}

// The same for a text that is of no use cut short (a path would name another directory):
// false, and `out` an empty text with no other byte written, where it does not fit whole.
inline bool copy_whole_text(char* out, std::size_t size, const char* text,
                            std::size_t length = kUpToNul) {
    if (size == 0) return false;
    const std::size_t measured = text_length_within(text, length, size);
    if (measured == size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, measured);
    out[measured] = '\0';
    return true;
}

}  // namespace bytes
