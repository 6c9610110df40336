// JSON's numbers and strings, shared by the JSON formats and the page, which carries its data
// as JSON inside the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes/words.h"

namespace exporter {

class Output;

enum class JsonPlace {
    kStandalone,
    // Inside an HTML script element: < > & are escaped too, so that no text can end the
    // element or open a comment there.
    kInHtml,
};

void put_integer(Output* out, std::int64_t value);
// `text` (UTF-8) in quotes, with every control character and U+2028/U+2029 escaped.
void put_json_string(Output* out, const char* text, std::size_t length,
                     JsonPlace place = JsonPlace::kStandalone);
// The same without the quotes, for a string put together from pieces.
void put_json_text(Output* out, const char* text, std::size_t length, JsonPlace place);

namespace plain {

inline char* put_doubled_backslashes(char* at, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\\') *at++ = '\\';
        *at++ = text[i];
    }
    return at;
}

}  // namespace plain

// A text whose only byte that JSON escapes is the backslash (a DOS path), each one doubled.
// A doubled backslash is the text after it stored again one byte later, so a step of sixteen
// bytes costs a store, and each backslash in it a load and a store, with no look at the bytes
// after it. Reads up to a step past the text's end, and writes up to a step past the result's.
inline char* put_doubled_backslashes(char* at, const char* text, std::size_t length) {
#if defined(QUORVEL_SSE2)
    constexpr std::size_t kStep = 16;
    const __m128i backslashes = _mm_set1_epi8('\\');
    for (std::size_t i = 0;; i += kStep) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        unsigned marked =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslashes)));
        const std::size_t left = length - i;
        if (left < kStep) marked &= (1u << left) - 1;
        for (; marked != 0; marked &= marked - 1) {
            const std::size_t place = static_cast<std::size_t>(__builtin_ctz(marked));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + place + 1),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + place)));
            ++at;
        }
        if (left <= kStep) return at + left;
        at += kStep;
    }
#else
    return plain::put_doubled_backslashes(at, text, length);
#endif
}

}  // namespace exporter
