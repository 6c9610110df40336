// Every text the export writes is UTF-8, and a control character is never written as it is:
// each format escapes what it minds (escaping.cpp), and copies a text that holds none of it as
// it is, sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "exporter/row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {

class Output;

// What a format writes for the ASCII bytes it treats itself; every other control character is
// written as a \u escape, and the rest is copied as it is. A table, as every byte of every text
// is looked up.
class Escapes {
  public:
    struct Replacement {
        char byte;
        const char* text;
    };
    // backslash_before_escape: a backslash is doubled only where what follows it would read
    // as an escape, and else stands as it is (TSV's DOS paths).
    Escapes(std::initializer_list<Replacement> replacements, bool backslash_before_escape = false)
        : backslash_before_escape_(backslash_before_escape) {
        for (int c = 0; c < 256; ++c) {
            // Lead bytes of C1 and of the separators need a look at what follows.
            special_[c] = c < 0x20 || c == 0x7f || c == 0xc2 || c == 0xe2;
        }
        for (const Replacement& r : replacements) {
            text_[static_cast<unsigned char>(r.byte)] = r.text;
            special_[static_cast<unsigned char>(r.byte)] = true;
        }
        if (backslash_before_escape) special_[static_cast<unsigned char>('\\')] = true;
    }
    bool backslash_before_escape() const { return backslash_before_escape_; }
    bool special(char c) const { return special_[static_cast<unsigned char>(c)]; }
    const char* text(char c) const {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x80 ? text_[byte] : nullptr;
    }

  private:
    bool special_[256] = {};
    const char* text_[128] = {};
    bool backslash_before_escape_;
};

// Whether a backslash before `next` would be read as the start of one of TSV's escapes:
// \\, \t, \n, \r and \u.
inline bool opens_tsv_escape(char next) {
    return next == '\\' || next == 't' || next == 'n' || next == 'r' || next == 'u';
}

// Whether a backslash among the `length` bytes at `text` stands before a byte that would make
// the two one of TSV's escapes, so that it is doubled: a DOS path has none. The bytes may be
// read to the last whole kCopyStep.
bool doubles_tsv_backslash(const char* text, std::size_t length);

// No escape is longer than six bytes, and none stands for less than one byte of the text.
// (A doubled backslash of TSV is two.)
constexpr std::size_t kMostEscapedBytes = 6;

// A text without these needs its marks only (put_marked); one with them, a look at each byte.
constexpr unsigned kNeedsEveryByte = kHoldsControl | kHoldsNonAscii;

// `text` with its escapes, at most kMostEscapedBytes a byte; copies runs of plain bytes whole.
char* put_escaped(char* at, const char* text, std::size_t length, const Escapes& escapes);
// A text of any length escaped straight into the output, a piece at a time.
void put_escaped_pieces(Output* out, const char* text, std::size_t length, const Escapes& escapes);

// A row text's bytes sixteen at a time: its bytes may be read to the last whole step, and the
// room reserved for a row reaches past the bytes written.
inline char* put_row_bytes(char* at, const RowText& text) {
    copy_steps(at, text.bytes, text.length);
    return at + text.length;
}

// A row text whose only specials are ASCII characters that the format marks with a byte
// before each (JSON's and TSV's backslash, CSV's doubled quote), as DOS paths are full of
// backslashes: one pass straight into place. With SSE2 sixteen bytes are copied and searched
// at once, while they lie in the text's buffer.
inline char* put_marked(char* at, const char* text, std::size_t length, char first, char second,
                        char mark) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i seconds = _mm_set1_epi8(second);
    while (i < length) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        const std::size_t left = length - i;
        unsigned marked = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, firsts), _mm_cmpeq_epi8(bytes, seconds))));
        if (left < kCopyStep) marked &= (1u << left) - 1;
        if (marked == 0) {
            const std::size_t step = left < kCopyStep ? left : kCopyStep;
            at += step;
            i += step;
            continue;
        }
        const std::size_t before = static_cast<std::size_t>(__builtin_ctz(marked));
        at += before;
        *at++ = mark;
        *at++ = text[i + before];
        i += before + 1;
    }
#endif
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == first || c == second) *at++ = mark;
        *at++ = c;
    }
    return at;
}

inline char* put_marked(char* at, const RowText& text, char first, char second, char mark) {
    return put_marked(at, text.bytes, text.length, first, second, mark);
}

}  // namespace exporter
