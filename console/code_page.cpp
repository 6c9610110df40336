#include "console/code_page.h"

#include <cstdint>
#include <cstring>

#include "console/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace code_page {
namespace {

constexpr unsigned kFirstHighByte = 0x80;
constexpr std::size_t kHighBytes = 0x80;

struct Table {
    const char* name;
    std::uint16_t characters[kHighBytes];  // of the bytes 0x80 to 0xFF
};

constexpr Table kTables[] = {
#include "console/code_page_tables.inc"
};

// A byte's UTF-8 form, made once when the code page is chosen. Its bytes first, so that where
// a byte more may be written the whole form goes out in one four-byte store.
struct HostForm {
    char bytes[kMostHostBytes];
    unsigned char length;
};
static_assert(sizeof(HostForm) == 4, "a form is one four-byte store");

// Null means no conversion: the setting is "none" or unknown, or the host is not UTF-8. byte_of
// and put_host_form rely on their callers having checked it.
const Table* chosen = nullptr;
// The caller's pointer is kept, not a copy, so the setting's text must stay valid as long as
// chosen_name() is used.
const char* chosen_text = kDefault;
OutputForm form = OutputForm::kBytesAsStored;
HostForm host_forms[kHighBytes];

// Needs room for three bytes at `out`. Three are enough because the table's characters are 16-bit
// values.
std::size_t put_utf8(std::uint32_t character, char* out) {
    if (character < 0x80) {
        out[0] = static_cast<char>(character);
        return 1;
    }
    if (character < 0x800) {
        out[0] = static_cast<char>(0xC0 | (character >> 6));
        out[1] = static_cast<char>(0x80 | (character & 0x3F));
        return 2;
    }
    // 0x2502 becomes E2 94 82: its top 4 bits, then two groups of 6.
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
}

}  // namespace

// `*i` must be below `size`, as the lead byte is read unchecked. On failure neither `*i` nor
// `*character` changes, so the caller decides how to step over the bad byte.
bool next_utf8(const char* text, std::size_t size, std::size_t* i, std::uint32_t* character) {
    const unsigned char lead = static_cast<unsigned char>(text[*i]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        *character = lead;
        ++*i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // `least` is the smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80,
        // so the last check refuses it as overlong.
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        // A continuation byte (0x80-0xBF) or 0xF8 and above cannot start a character.
        return false;
    }
    // Written as a subtraction so that a character cut off by the end of the text is refused
    // before its missing bytes are read.
    if (size - *i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *i += length;
    *character = value;
    return true;
}

namespace {

// Plain bytes stand for themselves; for the rest the table is searched from 0x80 up, so the lowest
// byte wins if a character appears twice. `*byte` is left alone on failure.
bool byte_of(std::uint32_t character, char* byte) {
    if (character < kFirstHighByte) {
        *byte = static_cast<char>(character);
        return true;
    }
    for (std::size_t k = 0; k < kHighBytes; ++k) {
        if (chosen->characters[k] == character) {
            *byte = static_cast<char>(kFirstHighByte + k);
            return true;
        }
    }
    return false;
}

bool is_high(char byte) {
    return static_cast<unsigned char>(byte) >= kFirstHighByte;
}

using console::first_marked_byte;
using console::kHighBits;
using console::Word;

Word word_at(const char* bytes) {
    return console::load_word(bytes);
}

// A high byte's UTF-8 form at `at`: all three bytes whatever its length, a fixed copy being
// cheaper, and the bound holding as every byte before took at least one.
char* put_host_form(char byte, char* at) {
    // Only for high bytes: the subtraction is unsigned, and a plain byte would give an index far
    // outside the array.
    const HostForm& form = host_forms[static_cast<unsigned char>(byte) - kFirstHighByte];
    std::memcpy(at, form.bytes, kMostHostBytes);
    return at + form.length;
}

}  // namespace

// The state is reset before the name is looked up, so a refused setting also drops an earlier
// table. Names must match exactly, case included.
bool choose(const char* setting, bool host_is_utf8) {
    chosen = nullptr;
    chosen_text = setting ? setting : kDefault;
    form = host_is_utf8 ? OutputForm::kUtf8AsStored : OutputForm::kBytesAsStored;
    if (std::strcmp(chosen_text, kNone) == 0) return true;
    const Table* table = nullptr;
    for (const Table& candidate : kTables) {
        if (std::strcmp(candidate.name, chosen_text) == 0) table = &candidate;
    }
    if (!table) {
        // chosen_name() then reports what really happens: texts stay as they are.
        chosen_text = kNone;
        return false;
    }
    // The name is checked even where nothing will be converted, so a wrong setting is refused on
    // every host; chosen_name() still gives the page asked for.
    if (!host_is_utf8) return true;
    chosen = table;
    form = OutputForm::kConverted;
    // All 128 forms are made here, so that output needs no encoding per byte.
    for (std::size_t k = 0; k < kHighBytes; ++k) {
        host_forms[k].length =
            static_cast<unsigned char>(put_utf8(table->characters[k], host_forms[k].bytes));
    }
    return true;
}

bool converting() {
    return chosen != nullptr;
}

OutputForm output_form() {
    return form;
}

const char* chosen_name() {
    return chosen_text;
}

// Built on the first call and kept, so the pointer stays valid. Tables named 437 and 850 alone
// would give "437, 850 or none".
const char* known_names() {
    static const std::string names = [] {
        std::string text;
        for (const Table& table : kTables) text += std::string(table.name) + ", ";
        // Drops the ", " after the last table's name.
        text.resize(text.size() - 2);
        return text + " or " + kNone;
    }();
    return names.c_str();
}

std::string to_host(const std::string& dos) {
    if (!chosen) return dos;
    // Sized for the worst case, three bytes for each one, then cut to the length really written.
    std::string host(dos.size() * kMostHostBytes, '\0');
    host.resize(to_host_bytes(dos.data(), dos.size(), &host[0]));
    return host;
}

bool to_dos(const std::string& host, std::string* dos) {
    if (!chosen) {
        *dos = host;
        return true;
    }
    dos->clear();
    for (std::size_t i = 0; i < host.size();) {
        std::uint32_t character = 0;
        char byte = 0;
        if (!next_utf8(host.data(), host.size(), &i, &character) || !byte_of(character, &byte)) {
            return false;
        }
        *dos += byte;
    }
    return true;
}

#if defined(__SSE2__)
namespace {

constexpr std::size_t kPiece = sizeof(__m128i);

// to_host_bytes' bytes from *i, kPieces pieces of sixteen a step while so many are left: each
// step stored whole, then kept up to its first high byte, which becomes its form. The step's
// bytes from the high one on have room for three bytes each in `out`, so the form goes out in
// one four-byte store.
template <std::size_t kPieces>
char* convert_pieces(const char* dos, std::size_t count, std::size_t* i, char* at) {
    static_assert(kPieces * kPiece <= 32, "a step's high bytes are the bits of an unsigned");
    std::size_t next = *i;
    while (next + kPieces * kPiece <= count) {
        unsigned high = 0;
        for (std::size_t k = 0; k < kPieces; ++k) {
            const __m128i piece =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(dos + next + k * kPiece));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k * kPiece), piece);
            high |= static_cast<unsigned>(_mm_movemask_epi8(piece)) << (k * kPiece);
        }
        if (high == 0) {
            at += kPieces * kPiece;
            next += kPieces * kPiece;
            continue;
        }
        const std::size_t plain = static_cast<std::size_t>(__builtin_ctz(high));
        at += plain;
        next += plain;
        const HostForm& host =
            host_forms[static_cast<unsigned char>(dos[next++]) - kFirstHighByte];
        std::memcpy(at, &host, sizeof host);
        at += host.length;
    }
    *i = next;
    return at;
}

}  // namespace
#endif

std::size_t to_host_bytes(const char* dos, std::size_t count, char* out) {
    if (!chosen) {
        std::memcpy(out, dos, count);
        return count;
    }
    char* at = out;
    std::size_t i = 0;
    // Pieces of sixteen bytes, then a word at a time: stored whole, then kept up to the first
    // high byte, which becomes its form. Every byte before `i` took at least one byte of
    // `out`, and a whole step stays, so a whole step or a whole form always fits in the bound.
#if defined(__SSE2__)
    // Two pieces a step while they last, since most of a line is plain; then one.
    at = convert_pieces<2>(dos, count, &i, at);
    at = convert_pieces<1>(dos, count, &i, at);
#endif
    for (; i + sizeof(Word) <= count;) {
        const Word word = word_at(dos + i);
        std::memcpy(at, &word, sizeof word);
        const Word high = word & kHighBits;
        if (high == 0) {
            at += sizeof(Word);
            i += sizeof(Word);
            continue;
        }
        const std::size_t plain = first_marked_byte(high);
        at += plain;
        i += plain;
        at = put_host_form(dos[i++], at);
    }
    for (; i < count; ++i) {
        if (is_high(dos[i])) {
            at = put_host_form(dos[i], at);
        } else {
            *at++ = dos[i];
        }
    }
    return static_cast<std::size_t>(at - out);
}

// Any high byte counts as a change while converting. Output without one can then be written
// straight from its own buffer.
bool needs_conversion(const char* bytes, std::size_t count) {
    if (!chosen) return false;
    std::size_t i = 0;
    for (; i + sizeof(Word) <= count; i += sizeof(Word)) {
        if (word_at(bytes + i) & kHighBits) return true;
    }
    for (; i < count; ++i) {
        if (is_high(bytes[i])) return true;
    }
    return false;
}

}  // namespace code_page
