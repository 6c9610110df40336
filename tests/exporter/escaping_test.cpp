// The escapes' fast forms against a look at every byte.
#include "exporter/escaping.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

bool doubles_by_each_byte(const char* text, std::size_t length) {
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] == '\\' && exporter::opens_tsv_escape(text[i + 1])) return true;
    }
    return false;
}

// A backslash at every place of every length up to past two steps, at every offset, before
// each byte that opens an escape and some that do not, with escape letters past the text's
// end (which is read) that must not count; and texts of backslashes alone.
TEST(TsvBackslashes, ADoubledOneIsWhatALookAtEveryByteFinds) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kOffsets = 16;
    alignas(16) char buffer[kOffsets + kLongest + 32];
    for (std::size_t length = 0; length <= kLongest; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            char* const text = buffer + offset;
            std::string(sizeof buffer, 't').copy(buffer, sizeof buffer);
            std::string(length, 'A').copy(text, length);
            ASSERT_FALSE(exporter::doubles_tsv_backslash(text, length)) << length;
            for (std::size_t at = 0; at < length; ++at) {
                text[at] = '\\';
                for (const char next : {'\\', 't', 'n', 'r', 'u', 'T', 'N', 'a', '\x80', '\0'}) {
                    if (at + 1 < length) text[at + 1] = next;
                    EXPECT_EQ(exporter::doubles_tsv_backslash(text, length),
                              doubles_by_each_byte(text, length))
                        << "backslash at " << at << " of " << length << ", offset " << offset
                        << ", before " << static_cast<int>(next);
                    if (at + 1 < length) text[at + 1] = 'A';
                }
                text[at] = 'A';
            }
            std::string(length, '\\').copy(text, length);
            EXPECT_EQ(exporter::doubles_tsv_backslash(text, length), length >= 2) << length;
        }
    }
}

}  // namespace
