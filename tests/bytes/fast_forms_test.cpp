// Every fast form of bytes/ against its plain loop, over every length it takes (up to 64) and
// every offset of the text, each text at the end of a heap block of its own, so that the
// sanitizers see any byte read past it. The --portable build runs the same forms without
// SSE2: the word forms that stand in for it are held here too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bytes/decimal.h"
#include "bytes/words.h"

namespace {

using bytes::Word;
namespace plain = bytes::plain;

constexpr std::size_t kOffsets = 16;
constexpr std::size_t kLongest = 64;

// The bytes a form is most likely to get wrong, one planted at each place of a text.
constexpr unsigned char kPlanted[] = {0x00, '.', ' ', 0x01, 0x1f, 0x20, 0x7f,
                                      0x80, 0xff, ',', '"', '\\', '0', 'C'};

std::string word_text(Word word) {
    return std::string(reinterpret_cast<const char*>(&word), sizeof word);
}

// What a form gave, written out so that two results compare as texts.
using FormResult = std::string (*)(const char* text, std::size_t length);

struct FastForm {
    const char* name;
    std::size_t shortest, longest;  // the lengths of text it takes
    FormResult fast, plain;
};

// The form of each search: for a word form `text` is the word's eight bytes.
template <std::size_t (*Search)(const char*, std::size_t)>
std::string place_of(const char* text, std::size_t length) {
    return std::to_string(Search(text, length));
}

template <std::size_t (*Search)(const char*)>
std::string place_in_stroke(const char* text, std::size_t) {
    return std::to_string(Search(text));
}

template <void (*Copy)(char*, const char*, std::size_t)>
std::string copied(const char* text, std::size_t length) {
    std::string out(length + 2, '#');
    Copy(&out[1], text, length);
    return out;
}

template <Word (*Load)(const char*)>
std::string loaded_four(const char* text, std::size_t) {
    return word_text(Load(text));
}

// For every planted byte: where its first is, and whether there is one.
template <Word (*Marks)(Word, char), std::size_t (*First)(Word)>
std::string first_places(const char* text, std::size_t) {
    std::string places;
    for (const unsigned char byte : kPlanted) {
        const Word marks = Marks(bytes::load_word(text), static_cast<char>(byte));
        places += std::to_string(First(marks)) + (marks != 0 ? "+ " : "- ");
    }
    return places;
}

template <Word (*Marks)(Word, char), Word (*Before)(Word, Word, char)>
std::string before_marks(const char* text, std::size_t) {
    std::string shown;
    const Word word = bytes::load_word(text);
    for (const unsigned char byte : kPlanted) {
        shown += word_text(Before(word, Marks(word, static_cast<char>(byte)), ' '));
    }
    return shown;
}

template <Word (*Kept)(Word, std::size_t, char)>
std::string kept(const char* text, std::size_t) {
    std::string shown;
    for (std::size_t count = 0; count <= sizeof(Word) + 1; ++count) {
        shown += word_text(Kept(bytes::load_word(text), count, ' '));
        shown += word_text(Kept(bytes::load_word(text), count, '\0'));
    }
    return shown;
}

// The text's word with NULs from its first one on, as the form is given words.
template <Word (*Blanks)(Word)>
std::string blanked(const char* text, std::size_t) {
    char word[sizeof(Word)] = {};
    std::memcpy(word, text, plain::first_nul_within(text, sizeof word));
    return word_text(Blanks(bytes::load_word(word)));
}

template <std::size_t (*Lowest)(Word)>
std::string lowest(const char* text, std::size_t) {
    const Word value = bytes::load_word(text);
    return value == 0 ? "none" : std::to_string(Lowest(value));
}

template <bool (*Below)(Word, unsigned)>
std::string any_below(const char* text, std::size_t) {
    std::string answers;
    for (const unsigned limit : {1u, 0x20u, 0x21u, 0x30u, 0x7fu, 0x80u}) {
        answers += Below(bytes::load_word(text), limit) ? '+' : '-';
    }
    return answers;
}
bool fast_any_byte_below(Word word, unsigned limit) {
    return bytes::any_byte_below(word, limit) != 0;
}

template <Word (*Order)(Word)>
std::string ordered(const char* text, std::size_t) {
    return word_text(Order(bytes::load_word(text)));
}

// The text's bytes as the digits of a number of `length` digits, its first not 0.
std::uint64_t number_of(const char* text, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) % 10;
        // The first digit of twenty is 1, of nineteen at most 8: the number fits either way.
        const unsigned first = length == 20 ? 1 : length == 19 ? 1 + digit % 8 : 1 + digit % 9;
        value = value * 10 + (i == 0 ? first : digit);
    }
    return value;
}

template <bytes::DigitWord (*Eight)(std::uint32_t)>
std::string eight(const char* text, std::size_t length) {
    const bytes::DigitWord word = Eight(static_cast<std::uint32_t>(number_of(text, length)));
    return word_text(word.digits) + std::to_string(word.count);
}

// The number written where the text stood, in a block with only the writer's room after it.
template <char* (*Put)(char*, std::uint64_t)>
std::string put(const char* text, std::size_t length) {
    const std::uint64_t value = number_of(text, length);
    const std::size_t offset = static_cast<std::size_t>(text[0] & 0x0f);
    std::unique_ptr<char[]> block(new char[offset + length + bytes::kDecimalSpill]);
    char* const at = block.get() + offset;
    return std::string(at, static_cast<std::size_t>(Put(at, value) - at));
}
char* fast_put_signed(char* at, std::uint64_t value) {
    // Negative, and again positive: both signs of every length.
    char* end = bytes::put_signed(at, -static_cast<std::int64_t>(value));
    *end++ = '|';
    return bytes::put_signed(end, static_cast<std::int64_t>(value));
}
char* plain_put_signed(char* at, std::uint64_t value) {
    *at = '-';
    char* end = plain::put_unsigned(at + 1, value);
    *end++ = '|';
    return plain::put_unsigned(end, value);
}
template <char* (*Put)(char*, std::uint64_t)>
std::string put_both_signs(const char* text, std::size_t length) {
    const std::size_t digits = length < 19 ? length : 19;
    const std::uint64_t value = number_of(text, digits);
    std::unique_ptr<char[]> block(new char[2 * (digits + 1) + bytes::kDecimalSpill]);
    return std::string(block.get(), static_cast<std::size_t>(Put(block.get(), value) - block.get()));
}

constexpr std::size_t kWord = sizeof(Word);
constexpr std::size_t kStroke = bytes::kStrokeSize;

const FastForm kFastForms[] = {
    {"first_nul_within", 0, kStroke, place_of<bytes::first_nul_within>,
     place_of<plain::first_nul_within>},
    {"first_nul_of_stroke", kStroke, kStroke, place_in_stroke<bytes::first_nul_of_stroke>,
     place_in_stroke<plain::first_nul_of_stroke>},
    {"copy_within_stroke", 0, kStroke, copied<bytes::copy_within_stroke>,
     copied<plain::copy_within_stroke>},
    {"load_four", 4, 4, loaded_four<bytes::load_four>, loaded_four<plain::load_four>},
    {"marked_bytes, first_marked_byte", kWord, kWord,
     first_places<bytes::marked_bytes, bytes::first_marked_byte>,
     first_places<plain::marked_bytes, plain::first_marked_byte>},
    {"before_first_mark", kWord, kWord, before_marks<bytes::marked_bytes, bytes::before_first_mark>,
     before_marks<plain::marked_bytes, plain::before_first_mark>},
    {"kept_bytes", kWord, kWord, kept<bytes::kept_bytes>, kept<plain::kept_bytes>},
    {"nuls_as_blanks", kWord, kWord, blanked<bytes::nuls_as_blanks>,
     blanked<plain::nuls_as_blanks>},
    {"lowest_nonzero_byte", kWord, kWord, lowest<bytes::lowest_nonzero_byte>,
     lowest<plain::lowest_nonzero_byte>},
    {"any_byte_below", kWord, kWord, any_below<fast_any_byte_below>,
     any_below<plain::any_byte_below>},
    {"in_memory_order", kWord, kWord, ordered<bytes::in_memory_order>,
     ordered<plain::in_memory_order>},
    {"eight_digits", 1, kWord, eight<bytes::eight_digits>, eight<plain::eight_digits>},
    {"put_unsigned", 1, bytes::kLongestDecimal, put<bytes::put_unsigned>,
     put<plain::put_unsigned>},
    {"put_signed", 1, bytes::kLongestDecimal, put_both_signs<fast_put_signed>,
     put_both_signs<plain_put_signed>},
};

// `length` letters at `offset` in a block that ends with them, `planted` at `place` when that
// lies among them.
struct PlacedText {
    std::unique_ptr<char[]> block;
    const char* text;
};
PlacedText text_at(std::size_t offset, std::size_t length, std::size_t place,
                   unsigned char planted) {
    PlacedText placed{std::unique_ptr<char[]>(new char[offset + length + 1]), nullptr};
    char* text = placed.block.get() + offset + 1;  // never at the block's very start
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('A' + (i * 7) % 26);
    if (place < length) text[place] = static_cast<char>(planted);
    placed.text = text;
    return placed;
}

// The first difference of `form` from its plain loop, or "".
std::string first_difference(const FastForm& form) {
    for (std::size_t length = form.shortest; length <= form.longest; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            for (std::size_t place = 0; place <= length; ++place) {  // length: none planted
                for (const unsigned char planted : kPlanted) {
                    const PlacedText placed = text_at(offset, length, place, planted);
                    const std::string fast = form.fast(placed.text, length);
                    const std::string plain = form.plain(placed.text, length);
                    if (fast != plain) {
                        return std::to_string(length) + " bytes at offset " +
                               std::to_string(offset) + ", byte " + std::to_string(planted) +
                               " at " + std::to_string(place) + ": fast \"" + fast +
                               "\", plain \"" + plain + "\"";
                    }
                    if (place == length) break;  // nothing planted: once is enough
                }
            }
        }
    }
    return "";
}

TEST(FastForms, EachGivesWhatItsPlainLoopGivesAtEveryLengthAndOffset) {
    for (const FastForm& form : kFastForms) {
        ASSERT_LE(form.longest, kLongest) << form.name;
        EXPECT_EQ(first_difference(form), "") << form.name;
    }
}

// The ends of every range the writer cuts a number into, against the C library.
TEST(FastForms, TheIntegerWriterAtTheEndsOfItsRanges) {
    std::int64_t values[] = {0, 1, -1, INT64_MAX, INT64_MIN, INT32_MAX, INT32_MIN};
    std::string failures;
    auto check = [&](std::int64_t value) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%lld", static_cast<long long>(value));
        char text[bytes::kLongestDecimal + bytes::kDecimalSpill];
        const std::string written(text, static_cast<std::size_t>(bytes::put_signed(text, value) - text));
        if (written != expected) failures += written + " for " + expected + "\n";
    };
    for (const std::int64_t value : values) check(value);
    for (std::int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
        for (const std::int64_t value : {power * 10 - 1, power * 10, power * 10 + 1}) {
            check(value);
            check(-value);
        }
    }
    char text[bytes::kLongestDecimal + bytes::kDecimalSpill];
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(bytes::put_unsigned(text, UINT64_MAX) - text)),
              "18446744073709551615");
    EXPECT_EQ(failures, "");
}

}  // namespace
