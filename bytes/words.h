// Eight bytes at a time: the listing's texts are short and mostly plain, and a 64-bit word
// tells at once whether it holds a byte, where the first is, or whether any is high. Bytes are
// taken in memory order. Each fast form stands beside its plain loop (namespace plain), which
// a host that is not little-endian, or has no SSE2, runs instead, and against which
// tests/bytes/ holds the fast one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define QUORVEL_WORDS_LITTLE_ENDIAN 1
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#define QUORVEL_SSE2 1
#endif

namespace bytes {

using Word = std::uint64_t;
constexpr Word kLowBits = 0x0101010101010101ULL;
constexpr Word kHighBits = 0x8080808080808080ULL;

// The texts looked at in one stroke: two 16-byte loads.
constexpr std::size_t kStrokeSize = 32;

inline Word load_word(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The plain loops: a byte at a time, in memory order.
namespace plain {

inline Word word_of(const unsigned char (&bytes)[sizeof(Word)]) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline Word load_four(const char* bytes) {
    unsigned char word_bytes[sizeof(Word)] = {};
    std::memcpy(word_bytes, bytes, sizeof(std::uint32_t));
    return word_of(word_bytes);
}

inline Word marked_bytes(Word word, char byte) {
    unsigned char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    for (unsigned char& each : bytes) each = each == static_cast<unsigned char>(byte) ? 0x80 : 0;
    return word_of(bytes);
}

inline std::size_t first_marked_byte(Word marks) {
    unsigned char bytes[sizeof marks];
    std::memcpy(bytes, &marks, sizeof marks);
    std::size_t at = 0;
    while (at < sizeof marks && (bytes[at] & 0x80) == 0) ++at;
    return at;
}

inline Word kept_bytes(Word word, std::size_t count, char fill) {
    if (count >= sizeof(Word)) return word;
    unsigned char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    std::memset(bytes + count, fill, sizeof word - count);
    return word_of(bytes);
}

inline Word before_first_mark(Word word, Word marks, char fill) {
    return kept_bytes(word, first_marked_byte(marks), fill);
}

inline Word nuls_as_blanks(Word word) {
    return kept_bytes(word, first_marked_byte(marked_bytes(word, '\0')), ' ');
}

inline std::size_t lowest_nonzero_byte(Word value) {
    std::size_t at = 0;
    while (((value >> (8 * at)) & 0xFF) == 0) ++at;
    return at;
}


inline bool any_byte_below(Word word, unsigned limit) {
    for (std::size_t at = 0; at < sizeof word; ++at) {
        if (((word >> (8 * at)) & 0xFF) < limit) return true;
    }
    return false;
}

inline std::size_t first_nul_within(const char* bytes, std::size_t count) {
    std::size_t at = 0;
    while (at < count && bytes[at] != '\0') ++at;
    return at;
}

inline std::size_t first_nul_of_stroke(const char* bytes) {
    return first_nul_within(bytes, kStrokeSize);
}

inline void copy_within_stroke(char* out, const char* text, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) out[at] = text[at];
}

inline Word in_memory_order(Word lowest_first) {
    unsigned char bytes[sizeof lowest_first];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<unsigned char>(lowest_first >> (8 * i));
    }
    return word_of(bytes);
}

}  // namespace plain

// Four bytes as the first of a word whose others are NULs.
inline Word load_four(const char* bytes) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    std::uint32_t four;
    std::memcpy(&four, bytes, sizeof four);
    return four;
#else
    return plain::load_four(bytes);
#endif
}

// The high bit of each byte of `word` that is `byte`: not 0 exactly when there is one, and
// exact up to the first such byte, which is all that first_marked_byte reads of it.
inline Word marked_bytes(Word word, char byte) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    const Word bits = word ^ (kLowBits * static_cast<unsigned char>(byte));
    return (bits - kLowBits) & ~bits & kHighBits;
#else
    return plain::marked_bytes(word, byte);
#endif
}

// The place of the first byte whose high bit `marks` holds; sizeof(Word) when it holds none.
inline std::size_t first_marked_byte(Word marks) {
    if (marks == 0) return sizeof(Word);
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
    return plain::first_marked_byte(marks);
#endif
}

// The first `count` bytes of `word` kept, `fill` bytes after them.
inline Word kept_bytes(Word word, std::size_t count, char fill) {
    if (count >= sizeof(Word)) return word;
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    const Word kept = (Word{1} << (8 * count)) - 1;
    return (word & kept) | (kLowBits * static_cast<unsigned char>(fill) & ~kept);
#else
    return plain::kept_bytes(word, count, fill);
#endif
}

// The bytes of `word` before the first that `marks` marks (marked_bytes), `fill` from there
// on; all of `word` when `marks` marks none.
inline Word before_first_mark(Word word, Word marks, char fill) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    const Word kept = ((marks & (0 - marks)) >> 7) - 1;
    return (word & kept) | (kLowBits * static_cast<unsigned char>(fill) & ~kept);
#else
    return plain::before_first_mark(word, marks, fill);
#endif
}

// `word` with its NULs as blanks, where every byte after its first NUL is a NUL too: those are
// all marked, the borrow running through them.
inline Word nuls_as_blanks(Word word) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    return word | (marked_bytes(word, '\0') >> 2);
#else
    return plain::nuls_as_blanks(word);
#endif
}

// The place of the lowest byte of `value` that is not 0, its lowest byte counted first; `value`
// is not 0.
inline std::size_t lowest_nonzero_byte(Word value) {
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(value)) / 8;
#else
    return plain::lowest_nonzero_byte(value);
#endif
}

// Whether a byte of `word` is 0, is below `limit` (at most 0x80), is `byte`: each exact as a
// yes or no for the whole word, though not byte by byte (a borrow may mark the byte above),
// and the same in any byte order.
constexpr Word any_zero_byte(Word word) {
    return (word - kLowBits) & ~word & kHighBits;
}
constexpr Word any_byte_below(Word word, unsigned limit) {
    return (word - kLowBits * limit) & ~word & kHighBits;
}
constexpr Word any_byte_equal(Word word, unsigned byte) {
    return any_zero_byte(word ^ (kLowBits * byte));
}

#ifdef QUORVEL_SSE2
// A bit for each of the 16 bytes at `bytes` that is a NUL.
inline unsigned nuls_of_sixteen(const char* bytes) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())));
}
#endif

// The place of the first NUL among the kStrokeSize bytes at `bytes`, or kStrokeSize when they
// hold none: two 16-byte compares where the host has them.
inline std::size_t first_nul_of_stroke(const char* bytes) {
#ifdef QUORVEL_SSE2
    const unsigned marks = nuls_of_sixteen(bytes) | (nuls_of_sixteen(bytes + 16) << 16);
    return marks == 0 ? kStrokeSize : static_cast<std::size_t>(__builtin_ctz(marks));
#else
    const void* nul = std::memchr(bytes, '\0', kStrokeSize);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : kStrokeSize;
#endif
}

// The place of the first NUL among the `count` bytes at `bytes` (at most kStrokeSize), or
// `count` when they hold none; no byte after them is read. Loads that overlap cover them.
inline std::size_t first_nul_within(const char* bytes, std::size_t count) {
#ifdef QUORVEL_SSE2
    if (count >= 16) {
        const std::uint64_t marks = nuls_of_sixteen(bytes) |
                                    (std::uint64_t{nuls_of_sixteen(bytes + count - 16)} << (count - 16)) |
                                    (std::uint64_t{1} << count);
        return static_cast<std::size_t>(__builtin_ctzll(marks));
    }
#endif
    if (count >= sizeof(Word)) {
        // Words from the start, then one that ends with the last byte.
        std::size_t at = 0;
        for (; at + sizeof(Word) <= count; at += sizeof(Word)) {
            const Word marks = marked_bytes(load_word(bytes + at), '\0');
            if (marks != 0) return at + first_marked_byte(marks);
        }
        if (at == count) return count;
        const std::size_t last_word = count - sizeof(Word);
        const Word marks = marked_bytes(load_word(bytes + last_word), '\0');
        return marks != 0 ? last_word + first_marked_byte(marks) : count;
    }
    return plain::first_nul_within(bytes, count);
}

// The `count` bytes at `text` (at most kStrokeSize) into `out`, in at most two loads and
// stores that overlap: no byte outside either is touched.
inline void copy_within_stroke(char* out, const char* text, std::size_t count) {
    if (count >= 16) {
        std::memcpy(out, text, 16);
        std::memcpy(out + count - 16, text + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(out, text, 8);
        std::memcpy(out + count - 8, text + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(out, text, 4);
        std::memcpy(out + count - 4, text + count - 4, 4);
    } else if (count > 0) {
        out[0] = text[0];
        out[count / 2] = text[count / 2];
        out[count - 1] = text[count - 1];
    }
}

// A word built by arithmetic with its first byte lowest, as it is to lie in memory.
inline Word in_memory_order(Word lowest_first) {
#ifdef QUORVEL_WORDS_LITTLE_ENDIAN
    return lowest_first;
#else
    return plain::in_memory_order(lowest_first);
#endif
}

}  // namespace bytes
