// The escapes every format shares: \u escapes for the control characters (C0, DEL, C1) and for
// the line and paragraph separators, which end a JavaScript line.
#include "exporter/escaping.h"

#include "exporter/output.h"

namespace exporter {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The code point of the control character that starts at `at`, or -1: C0, DEL and C1, and
// the line and paragraph separators.
int control_at(const char* at, const char* end, std::size_t* width) {
    const unsigned char c = static_cast<unsigned char>(at[0]);
    if (c < 0x20 || c == 0x7f) {
        *width = 1;
        return c;
    }
    if (c == 0xc2 && end - at >= 2) {
        const unsigned char next = static_cast<unsigned char>(at[1]);
        if (next >= 0x80 && next <= 0x9f) {
            *width = 2;
            return next;
        }
    }
    if (c == 0xe2 && end - at >= 3 && static_cast<unsigned char>(at[1]) == 0x80) {
        const unsigned char last = static_cast<unsigned char>(at[2]);
        if (last == 0xa8 || last == 0xa9) {
            *width = 3;
            return 0x2028 + (last - 0xa8);  // E2 80 A8 is U+2028, E2 80 A9 U+2029
        }
    }
    return -1;
}

char* put_unicode_escape(char* at, int code_point) {
    at[0] = '\\';
    at[1] = 'u';
    at[2] = kHexDigits[(code_point >> 12) & 0xf];
    at[3] = kHexDigits[(code_point >> 8) & 0xf];
    at[4] = kHexDigits[(code_point >> 4) & 0xf];
    at[5] = kHexDigits[code_point & 0xf];
    return at + 6;
}

// A piece of a long text that fits the output's buffer escaped; it ends before a byte that
// starts a character, so that no sequence an escape stands for is cut, and not after a
// backslash, whose TSV escape depends on the byte after it.
constexpr std::size_t kEscapedPiece = 4096;
static_assert(kMostEscapedBytes * kEscapedPiece <= Output::kBufferSize, "a piece fits");
std::size_t piece_length(const char* text, std::size_t length) {
    if (length <= kEscapedPiece) return length;
    std::size_t cut = kEscapedPiece;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80; ++back)
        --cut;
    while (cut > 1 && text[cut - 1] == '\\') --cut;
    return cut;
}

}  // namespace

bool doubles_tsv_backslash(const char* text, std::size_t length) {
#if defined(__SSE2__)
    // A step's backslashes against the bytes after them: the lane above's, and past the last
    // lane the next step's first byte.
    for (std::size_t at = 0; at < length; at += kCopyStep) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
        if (_mm_movemask_epi8(backslashes) == 0) continue;
        const __m128i opens = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(backslashes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('t'))),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('n')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('r')))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('u')));
        const std::size_t left = length - at;
        unsigned before = static_cast<unsigned>(_mm_movemask_epi8(opens)) >> 1;
        if (left > kCopyStep && opens_tsv_escape(text[at + kCopyStep])) before |= 1u << 15;
        unsigned doubled = static_cast<unsigned>(_mm_movemask_epi8(backslashes)) & before;
        if (left < kCopyStep) doubled &= (1u << (left - 1)) - 1;
        if (doubled != 0) return true;
    }
    return false;
#else
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] == '\\' && opens_tsv_escape(text[i + 1])) return true;
    }
    return false;
#endif
}

char* put_escaped(char* at, const char* text, std::size_t length, const Escapes& escapes) {
    const char* end = text + length;
    const char* run = text;
    const char* from = text;
    while (from < end) {
        if (!escapes.special(*from)) {
            ++from;
            continue;
        }
        std::memcpy(at, run, static_cast<std::size_t>(from - run));
        at += from - run;
        std::size_t width = 1;
        std::size_t next_width = 1;
        if (*from == '\\' && escapes.backslash_before_escape()) {
            // Doubled before what is written with a backslash first, or before a letter that
            // would make the two an escape.
            const char* next = from + 1;
            *at++ = '\\';
            if (next < end && (opens_tsv_escape(*next) || escapes.text(*next) != nullptr ||
                               control_at(next, end, &next_width) >= 0)) {
                *at++ = '\\';
            }
        } else if (const char* replacement = escapes.text(*from)) {
            const std::size_t count = std::strlen(replacement);
            std::memcpy(at, replacement, count);
            at += count;
        } else {
            const int control = control_at(from, end, &width);
            if (control < 0) {
                std::memcpy(at, from, width);
                at += width;
            } else {
                at = put_unicode_escape(at, control);
            }
        }
        from += width;
        run = from;
    }
    std::memcpy(at, run, static_cast<std::size_t>(end - run));
    return at + (end - run);
}

void put_escaped_pieces(Output* out, const char* text, std::size_t length, const Escapes& escapes) {
    while (length > 0) {
        const std::size_t piece = piece_length(text, length);
        char* const start = out->reserve(kMostEscapedBytes * piece);
        out->commit(static_cast<std::size_t>(put_escaped(start, text, piece, escapes) - start));
        text += piece;
        length -= piece;
    }
}

}  // namespace exporter
