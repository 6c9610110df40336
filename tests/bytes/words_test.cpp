// The word and stroke scans over texts of every length up to a stroke, each in a heap block of
// exactly its own size, so that the sanitizers see any byte read past it.
#include "bytes/words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using bytes::kStrokeSize;

// `count` letters in a block of their own, a NUL at `nul` when it lies among them.
std::unique_ptr<char[]> text_of(std::size_t count, std::size_t nul) {
    std::unique_ptr<char[]> text(new char[count == 0 ? 1 : count]);
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>('A' + i % 26);
    if (nul < count) text[nul] = '\0';
    return text;
}

std::size_t first_nul_by_memchr(const char* text, std::size_t count) {
    const void* nul = std::memchr(text, '\0', count);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : count;
}

TEST(ByteWords, TheFirstNulWithinAnyCountUpToAStrokeReadsNothingPastIt) {
    for (std::size_t count = 0; count <= kStrokeSize; ++count) {
        for (std::size_t nul = 0; nul <= count; ++nul) {  // nul == count: none
            SCOPED_TRACE(std::to_string(count) + " bytes, NUL at " + std::to_string(nul));
            const std::unique_ptr<char[]> text = text_of(count, nul);
            EXPECT_EQ(bytes::first_nul_within(text.get(), count),
                      first_nul_by_memchr(text.get(), count));
            if (count == kStrokeSize) {
                EXPECT_EQ(bytes::first_nul_of_stroke(text.get()),
                          first_nul_by_memchr(text.get(), count));
            }
        }
    }
}

TEST(ByteWords, ACopyWithinAStrokeTouchesOnlyItsBytes) {
    for (std::size_t count = 0; count <= kStrokeSize; ++count) {
        SCOPED_TRACE(count);
        const std::unique_ptr<char[]> text = text_of(count, count);
        std::string out(count + 2, '#');
        bytes::copy_within_stroke(&out[1], text.get(), count);
        EXPECT_EQ(out, "#" + std::string(text.get(), count) + "#");
    }
}

TEST(ByteWords, TheNulsAfterAShortTextBecomeBlanks) {
    const struct {
        const char bytes[sizeof(bytes::Word)];
        const char* shown;
    } cases[] = {
        {"Active", "Active  "},
        {"Deleted", "Deleted "},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"},
        {"", "        "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const bytes::Word word = bytes::nuls_as_blanks(bytes::load_word(c.bytes));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&word), sizeof word), c.shown);
    }
}

}  // namespace
