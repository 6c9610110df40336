/*
 * Converts text between a DOS code page and UTF-8, and checks or repairs UTF-8. Choosing a code
 * page sets the state that the conversions share: the table in use, its name, the output form and
 * a 256-entry array of ready-made UTF-8 forms. Conversion towards the host copies plain runs in
 * blocks and takes each high byte's form from that array. The way back decodes one character at a
 * time and searches the table for its byte. While no table is chosen, both directions pass bytes
 * through unchanged, so the choice has to come before the first text.
 */
#include "code_page/code_page.h"

#include <cstdint>
#include <cstring>

#include "bytes/words.h"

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
#include "code_page/code_page_tables.inc"
};

// Null means no conversion, even when a known code page was named; the conversions test this
// pointer and not the name.
const Table* chosen = nullptr;
// The caller's pointer is kept, not a copy, so a setting given to choose() must outlive every use
// of chosen_name().
const char* chosen_text = kDefault;
OutputForm form = OutputForm::kBytesAsStored;

// Three bytes are enough because a table's characters are 16 bits wide. For example 0x2592 becomes
// E2 96 92, and 0xE9 becomes C3 A9.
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
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
}

}  // namespace

// Each byte itself until a code page is converted.
HostForm detail::host_forms[256] = {};

// `*i` must be below `size`, as the lead byte is read unchecked. On failure `*i` stays where it
// was, so a caller that goes on must step past the bad byte itself.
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
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // Compared as what is left, which can't wrap because `*i` is below `size`.
    if (size - *i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    // `least` is the smallest value that needs this length: C1 81 decodes to 0x41, below 0x80, and
    // is refused as overlong.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *i += length;
    *character = value;
    return true;
}

std::size_t put_valid_utf8(const char* text, std::size_t length, char* out) {
    constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    static_assert(sizeof kReplacement - 1 <= kMostHostBytes, "a byte's replacement fits");
    char* at = out;
    for (std::size_t i = 0; i < length;) {
        const std::size_t start = i;
        std::uint32_t character = 0;
        if (next_utf8(text, length, &i, &character)) {
            std::memcpy(at, text + start, i - start);
            at += i - start;
        } else {
            std::memcpy(at, kReplacement, sizeof kReplacement - 1);
            at += sizeof kReplacement - 1;
            // One byte is skipped, not the whole broken sequence, so a good character right after
            // it is still found: E2 82 41 gives two replacements and then "A".
            ++i;
        }
    }
    return static_cast<std::size_t>(at - out);
}

std::string valid_utf8(const std::string& text) {
    std::string valid(kMostHostBytes * text.size(), '\0');
    valid.resize(put_valid_utf8(text.data(), text.size(), &valid[0]));
    return valid;
}

namespace {

// Reads `chosen` for anything from 0x80 up, so a table must be in use. If a table held a character
// twice, the lower byte would win.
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

using bytes::first_marked_byte;
using bytes::kHighBits;
using bytes::Word;

Word word_at(const char* bytes) {
    return bytes::load_word(bytes);
}

// A high byte's UTF-8 form at `at`: all three bytes whatever its length, a fixed copy being
// cheaper, and the bound holding as every byte before took at least one.
char* put_host_form(char byte, char* at) {
    // This local hides the file-wide `form`, which is the output form.
    const HostForm& form = host_form(static_cast<unsigned char>(byte));
    std::memcpy(at, form.bytes, kMostHostBytes);
    return at + form.length;
}

// Each byte as itself, or the code page's characters of the high bytes in UTF-8.
void make_host_forms(const Table* table) {
    for (std::size_t byte = 0; byte < sizeof detail::host_forms / sizeof detail::host_forms[0];
         ++byte) {
        HostForm& each = detail::host_forms[byte];
        // Cleared first, so a shorter form keeps no bytes of a code page chosen earlier.
        each = HostForm{};
        if (table && byte >= kFirstHighByte) {
            each.length = static_cast<unsigned char>(
                put_utf8(table->characters[byte - kFirstHighByte], each.bytes));
        } else {
            each.bytes[0] = static_cast<char>(byte);
            each.length = 1;
        }
    }
}

bool choose_table(const char* setting, bool host_is_utf8) {
    // Undoes any earlier choice before the first return, so a refused setting leaves nothing
    // converted. The array starts with zero lengths, and this call is what first makes each byte
    // stand for itself.
    make_host_forms(nullptr);
    chosen = nullptr;
    chosen_text = setting ? setting : kDefault;
    form = host_is_utf8 ? OutputForm::kUtf8AsStored : OutputForm::kBytesAsStored;
    if (std::strcmp(chosen_text, kNone) == 0) return true;
    const Table* table = nullptr;
    for (const Table& candidate : kTables) {
        if (std::strcmp(candidate.name, chosen_text) == 0) table = &candidate;
    }
    if (!table) {
        chosen_text = kNone;
        return false;
    }
    // The name is known but the host takes plain bytes: chosen_name() still gives the code page
    // while converting() is false.
    if (!host_is_utf8) return true;
    chosen = table;
    form = OutputForm::kConverted;
    make_host_forms(table);
    return true;
}

}  // namespace

bool choose(const char* setting, bool host_is_utf8) {
    return choose_table(setting, host_is_utf8);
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

const char* known_names() {
    // Built on the first call and kept, so the returned pointer stays valid. Tables "437" and
    // "850" would give "437, 850 or none".
    static const std::string names = [] {
        std::string text;
        for (const Table& table : kTables) text += std::string(table.name) + ", ";
        // Drops the last ", "; this relies on there being at least one table.
        text.resize(text.size() - 2);
        return text + " or " + kNone;
    }();
    return names.c_str();
}

std::string to_host(const std::string& dos) {
    if (!chosen) return dos;
    std::string host(dos.size() * kMostHostBytes, '\0');
    host.resize(to_host_bytes(dos.data(), dos.size(), &host[0]));
    return host;
}

// While converting, `dos` must not be the same string as `host`, since it is cleared before `host`
// is read. On false it holds the characters converted before the one that failed.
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

std::size_t to_host_bytes(const char* dos, std::size_t count, char* out) {
    if (!chosen) {
        std::memcpy(out, dos, count);
        return count;
    }
    char* at = out;
    std::size_t i = 0;
    // Sixteen bytes at a time, then a word at a time: stored whole, then kept up to the first
    // high byte, which becomes its form. Every byte before `i` took at least one byte of
    // `out`, and sixteen stay, so a whole piece or a whole form always fits in the bound.
#if defined(__SSE2__)
    constexpr std::size_t kPiece = sizeof(__m128i);
    for (; i + kPiece <= count;) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dos + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), piece);
        // One bit for each byte's top bit, the lowest for the first byte, so 0 means sixteen plain
        // bytes.
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(piece));
        if (high == 0) {
            at += kPiece;
            i += kPiece;
            continue;
        }
        // The plain bytes before the high one are already stored, so only the positions move. With
        // the first high byte at 5 and a two-byte form, `i` advances by 6 and `at` by 7; what was
        // stored beyond that is written over.
        const std::size_t plain = static_cast<std::size_t>(__builtin_ctz(high));
        at += plain;
        i += plain;
        at = put_host_form(dos[i++], at);
    }
#endif
    // Takes what the sixteen-byte loop left, or the whole text where SSE2 is absent.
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
    // Fewer bytes than a word remain, and a whole-word load would read past `count`.
    for (; i < count; ++i) {
        if (is_high(dos[i])) {
            at = put_host_form(dos[i], at);
        } else {
            *at++ = dos[i];
        }
    }
    return static_cast<std::size_t>(at - out);
}

// Stops at the first high byte, without looking at its form. While converting, bytes below 0x80
// stay themselves, so they can't call for a conversion.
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
