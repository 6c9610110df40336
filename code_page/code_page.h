// code_page/: the DOS code pages and UTF-8.
//
// The code page of the archive's texts. Records, patterns and DOS paths are bytes of a DOS
// code page; the host speaks UTF-8 (or, in the C locale, plain bytes). Texts are converted
// where they cross between the two: host names, the arguments, QUORVEL and standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bytes/words.h"

namespace code_page {

constexpr const char* kVariable = "QUORVEL_CODEPAGE";
constexpr const char* kDefault = "437";
// Texts left as the bytes they are.
constexpr const char* kNone = "none";
// The most UTF-8 bytes that one code-page byte becomes.
constexpr std::size_t kMostHostBytes = 3;

// Takes the code page named by `setting` (nullptr: the default), converting only when the
// host's texts are UTF-8 and the setting is not "none". false, and nothing converted, when
// the setting names no code page this program knows.
bool choose(const char* setting, bool host_is_utf8);
bool converting();

// How the archive's bytes reach the host: converted out of the code page (whose characters
// hold no control), or as stored to a host that reads them as UTF-8, or as stored to a host
// that takes each byte as a character of its own, 0x80-0x9F being controls there.
enum class OutputForm { kConverted, kUtf8AsStored, kBytesAsStored };
OutputForm output_form();
// "437", "850", ... or "none"; and the list of what may be chosen, for a message.
const char* chosen_name();
const char* known_names();

// Code-page text to host text: every byte has its character.
std::string to_host(const std::string& dos);
// Host text to code-page text; false when it holds a character that the code page lacks, or
// is not UTF-8.
bool to_dos(const std::string& host, std::string* dos);
// Standard output's bytes: writes at most kMostHostBytes * count bytes to `out` and returns
// how many it wrote. Also in place, `dos` lying in the same buffer as `out`, no nearer its
// start than 2 * count + 16 bytes: every byte is read before a write reaches it.
std::size_t to_host_bytes(const char* dos, std::size_t count, char* out);
// Whether bytes that to_host_bytes would change stand in `bytes`.
bool needs_conversion(const char* bytes, std::size_t count);

// A byte's form on the host: its bytes, then room up to a word's four bytes, where its length
// stands. The whole word is stored at once, its last byte to be written over.
struct HostForm {
    char bytes[kMostHostBytes];
    unsigned char length;
};
static_assert(sizeof(HostForm) == 4, "a form is stored as one word");
namespace detail {
// Every byte's form, as choose() makes them: while the code page is converted, the high bytes'
// characters in UTF-8; every other byte itself.
extern HostForm host_forms[256];
}  // namespace detail
inline const HostForm& host_form(unsigned char byte) {
    return detail::host_forms[byte];
}

// The place of the lowest of `marks`' set bits (one is set), as a size: __builtin_ctz's count
// is an int, whose widening the compiler kept as a sign extension in each step of a converted
// text's loop. `rep bsf` is tzcnt where the processor has it, bsf elsewhere: the same count for
// marks that are not 0.
inline std::size_t lowest_mark(std::uint64_t marks) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    std::uint64_t place;
    __asm__("rep bsf %1, %0" : "=r"(place) : "rm"(marks) : "cc");
    return place;
#else
    return static_cast<std::uint32_t>(__builtin_ctzll(marks));
#endif
}

// A step of converting a text where it is placed, for a host whose words are little-endian:
// the form of the high byte at `at` of `text`, taken to be of two bytes (as every letter of the
// Latin code pages is), stored where it goes from `moved` (a word, its last bytes to be written
// over), then the `kRest` bytes of `text` after it; the form's word, to be gathered with `|` and
// given to not_all_of_two(): what was stored is wrong when a form is of another length.
template <std::size_t kRest>
inline std::uint32_t put_form_of_two(const char* text, std::size_t at, char* moved) {
    std::uint32_t form;
    std::memcpy(&form, &detail::host_forms[static_cast<unsigned char>(text[at])], sizeof form);
    std::memcpy(moved + at, &form, sizeof form);
    // In pieces of at most sixteen bytes, each addressed from `at` itself: one copy of the
    // whole rest was made from a pointer worked out in two more instructions a step.
    constexpr std::size_t kPiece = kRest < 16 ? kRest : 16;
    static_assert(kRest % kPiece == 0, "the rest is copied in whole pieces");
#if defined(QUORVEL_SSE2)
    if constexpr (kRest == sizeof(std::uint64_t)) {
        // Through a vector register: a general one was spilled around a name's steps.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(moved + 2 + at),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 1 + at)));
        return form;
    }
#endif
    for (std::size_t piece = 0; piece < kRest; piece += kPiece) {
        std::memcpy(moved + 2 + piece + at, text + 1 + piece + at, kPiece);
    }
    return form;
}
// Whether any of the forms gathered from put_form_of_two() is not of two bytes. A form is of
// one to three bytes, so the others' lengths are the odd ones: the lowest bit of the length
// byte, which stands last in the little-endian word (one `or` a step, no test of each length).
inline bool not_all_of_two(std::uint32_t forms) {
    static_assert(offsetof(HostForm, length) == 3, "the length is a form's word's top byte");
    return (forms & (std::uint32_t{1} << 24)) != 0;
}

// A text of a listing's line converted where it is placed, `length` (at most kStrokeText)
// bytes of it at `out`: the count of host bytes, at most kMostHostBytes * `length`. It reads
// kHostTextReach bytes from `text` and may write as far as kHostTextSpill bytes from `out`,
// past the text's end: only a line's last column is placed this way. Where the host has SSE2
// and its words are little-endian, the text is stored in one stroke and then each high byte's
// form from the table of every byte's form; the plain loop elsewhere.
constexpr std::size_t kStrokeText = bytes::kStrokeSize - 1;
constexpr std::size_t kHostTextReach = 2 * bytes::kStrokeSize;
constexpr std::size_t kHostTextSpill = kMostHostBytes * kStrokeText + 2 * bytes::kStrokeSize;
inline std::size_t put_host_text(const char* text, std::size_t length, char* out);
// The same for a record's text, which ends at its first NUL, at `room` bytes from `text` or
// at `most` (at most kStrokeText) characters, whichever comes first: the loads that find its
// end are the ones that find its high bytes.
inline std::size_t put_host_text_to_end(const char* text, std::size_t room, std::size_t most,
                                        char* out);
// The same where every high byte's form is of two bytes, as for a line that is given up and
// built again the slow way otherwise: where the text ends at `out`, or nullptr (what was
// written is to be written over) where a form is of another length.
inline char* put_host_text_of_two(const char* text, std::size_t room, std::size_t most, char* out);

// Texts that must be UTF-8 (every format of the export): each byte that is no part of a UTF-8
// character becomes U+FFFD. Writes at most kMostHostBytes * length bytes to `out`, which is
// not `text`, and returns how many it wrote.
std::size_t put_valid_utf8(const char* text, std::size_t length, char* out);
std::string valid_utf8(const std::string& text);

// The UTF-8 character that starts at `*at` of the `size` bytes of `text`: true, with `*at`
// moved past it; false for bytes that are not UTF-8 (overlong forms and surrogates included).
bool next_utf8(const char* text, std::size_t size, std::size_t* at, std::uint32_t* character);

}  // namespace code_page

namespace code_page {

namespace plain {

// A byte at a time: what put_host_text is held to.
inline std::size_t put_host_text(const char* text, std::size_t length, char* out) {
    char* at = out;
    for (std::size_t i = 0; i < length; ++i) {
        const HostForm& form = host_form(static_cast<unsigned char>(text[i]));
        std::memcpy(at, form.bytes, form.length);
        at += form.length;
    }
    return static_cast<std::size_t>(at - out);
}

inline std::size_t put_host_text_to_end(const char* text, std::size_t room, std::size_t most,
                                        char* out) {
    const std::size_t limit = room < most ? room : most;
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return put_host_text(text, length, out);
}

}  // namespace plain

#if defined(QUORVEL_SSE2) && defined(QUORVEL_WORDS_LITTLE_ENDIAN)
namespace detail {

// The forms of a stored text's high bytes, `high` marking them among its `length` bytes, each
// taken to be of two bytes (see put_host_text_of_two): where the text ends, or nullptr.
inline char* put_forms_of_two(const char* text, std::uint32_t high, std::size_t length, char* out) {
    // Each step stores a high byte's form where it goes, then the whole rest of the text after
    // it, moved on by the byte the form adds, over what was put there before. `moved` is where
    // the text's first byte would stand, moved on by the forms so far. No store waits for the
    // forms' lengths to be read, nor does the line's end, and so nor the next line (measured: a
    // third of the conversion's time). Measured too: steps fixed in number, with no branch,
    // cost more than the loop's mispredicted end.
    std::uint32_t forms = put_form_of_two<bytes::kStrokeSize>(text, lowest_mark(high), out);
    high &= high - 1;
    char* moved = out + 1;
    while (high != 0) {
        const std::size_t at = lowest_mark(high);
        high &= high - 1;
        forms |= put_form_of_two<bytes::kStrokeSize>(text, at, moved);
        moved += 1;
    }
    return not_all_of_two(forms) ? nullptr : moved + length;
}

inline __m128i load_sixteen(const char* text) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

// The text whose stroke is `first` and `second` stored whole at `out`, and the marks of its
// high bytes among its first `length`.
inline std::uint32_t put_stroke(__m128i first, __m128i second, std::size_t length, char* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
    return (static_cast<std::uint32_t>(_mm_movemask_epi8(first)) |
            static_cast<std::uint32_t>(_mm_movemask_epi8(second)) << 16) &
           ((std::uint32_t{1} << length) - 1);
}

}  // namespace detail
#endif

inline char* put_host_text_of_two(const char* text, std::size_t room, std::size_t most, char* out) {
#if defined(QUORVEL_SSE2) && defined(QUORVEL_WORDS_LITTLE_ENDIAN)
    const __m128i first = detail::load_sixteen(text);
    const __m128i second = detail::load_sixteen(text + 16);
    const __m128i zero = _mm_setzero_si128();
    const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, zero))) |
                          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, zero)))
                              << 16;
    // `most` is below 32, so its bit stands in the word.
    std::size_t length = lowest_mark(nuls | (1u << most));
    if (room < length) length = room;
    const std::uint32_t high = detail::put_stroke(first, second, length, out);
    if (high == 0) return out + length;
    return detail::put_forms_of_two(text, high, length, out);
#else
    return out + plain::put_host_text_to_end(text, room, most, out);
#endif
}

inline std::size_t put_host_text(const char* text, std::size_t length, char* out) {
#if defined(QUORVEL_SSE2) && defined(QUORVEL_WORDS_LITTLE_ENDIAN)
    const std::uint32_t high = detail::put_stroke(detail::load_sixteen(text),
                                                  detail::load_sixteen(text + 16), length, out);
    if (high == 0) return length;
    const char* end = detail::put_forms_of_two(text, high, length, out);
    if (!end) return plain::put_host_text(text, length, out);
    return static_cast<std::size_t>(end - out);
#else
    return plain::put_host_text(text, length, out);
#endif
}

inline std::size_t put_host_text_to_end(const char* text, std::size_t room, std::size_t most,
                                        char* out) {
    const char* end = put_host_text_of_two(text, room, most, out);
    if (!end) return plain::put_host_text_to_end(text, room, most, out);
    return static_cast<std::size_t>(end - out);
}

}  // namespace code_page
