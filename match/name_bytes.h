// Places of bytes in a record's 13-byte name field, found many at a time: the run asks for
// every record. With SSE2 a vector compare; elsewhere words of eight bytes or plain loops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes/words.h"
#include "dos/dos_limits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace match {

constexpr int kNameFieldSize = static_cast<int>(dos::kDosNameSize);
// Bit i of a set of places stands for byte i of the field.
constexpr unsigned kEveryPlace = (1u << kNameFieldSize) - 1;

#if defined(__SSE2__)
// The field as the first 13 lanes of one vector, NULs after them: bytes 0-7, then bytes 8-12
// taken from a load of bytes 5-12 (two loads that stay within the field).
struct FieldBytes {
    __m128i lanes;
};
inline FieldBytes load_field(const char* field) {
    constexpr int kTailStart = kNameFieldSize - static_cast<int>(sizeof(std::uint64_t));
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field));
    const __m128i tail =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field + kTailStart));
    return {_mm_unpacklo_epi64(head, _mm_srli_si128(tail, sizeof(std::uint64_t) - kTailStart))};
}
// A byte in every lane, made once for a pattern's character.
struct ByteLanes {
    __m128i lanes;
};
inline ByteLanes lanes_of(char c) {
    return {_mm_set1_epi8(c)};
}
inline unsigned places_of(const FieldBytes& bytes, const ByteLanes& c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.lanes, c.lanes))) &
           kEveryPlace;
}
// The first of the field's first eight bytes that is `a` or `b`; 8 when there is none.
inline std::size_t first_of_eight(const char* field, char a, char b) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                               _mm_cmpeq_epi8(head, _mm_set1_epi8(a)),
                               _mm_cmpeq_epi8(head, _mm_set1_epi8(b))))) |
                           0x100u;  // the lanes past the load hold NULs: stop at 8
    return static_cast<std::size_t>(__builtin_ctz(found));
}
#else
struct FieldBytes {
    const char* field;
};
inline FieldBytes load_field(const char* field) {
    return {field};
}
struct ByteLanes {
    char c;
};
inline ByteLanes lanes_of(char c) {
    return {c};
}
inline unsigned places_of(const FieldBytes& bytes, const ByteLanes& c) {
    unsigned places = 0;
    for (int i = 0; i < kNameFieldSize; ++i) {
        if (bytes.field[i] == c.c) places |= 1u << i;
    }
    return places;
}
inline std::size_t first_of_eight(const char* field, char a, char b) {
    const bytes::Word base = bytes::load_word(field);
    return bytes::first_marked_byte(bytes::marked_bytes(base, a) |
                                      bytes::marked_bytes(base, b));
}
#endif

inline unsigned lowest_place(unsigned places) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctz(places));
#else
    unsigned at = 0;
    while ((places & (1u << at)) == 0) ++at;
    return at;
#endif
}

}  // namespace match
