#include "bytes/text_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kUnbounded = bytes::kUpToNul;

// Whichever bound comes first ends the copy, and not one byte after the buffer is written; a
// text that must be whole is copied whole or leaves the buffer an empty text.
TEST(CopyText, EndsAtTheBufferTheNulOrTheLengthAndWritesNothingPastTheBuffer) {
    const struct {
        std::string text;
        std::size_t length;
        std::size_t size;
        std::string copied;
        bool whole;
    } cases[] = {
        {"C:\\WP\\", kUnbounded, 8, "C:\\WP\\", true},
        {"C:\\WP\\", kUnbounded, 7, "C:\\WP\\", true},  // just room for the NUL
        {"C:\\WP\\", kUnbounded, 6, "C:\\WP", false},
        {"C:\\WP\\", kUnbounded, 1, "", false},
        {"", kUnbounded, 1, "", true},
        {"C:\\WP\\", 3, 8, "C:\\", true},  // the caller's length: no NUL needed after it
        {"C:\\WP\\", 0, 8, "", true},
        {std::string("AB\0CD", 5), 5, 8, "AB", true},
        {std::string("AB\0CD", 5), 5, 2, "A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " length " + std::to_string(c.length) + " into " +
                     std::to_string(c.size));
        char out[16];
        std::memset(out, '#', sizeof out);
        const bytes::TextCopy copy = bytes::copy_text(out, c.size, c.text.c_str(), c.length);
        EXPECT_EQ(std::string(out), c.copied);
        EXPECT_EQ(copy.length, c.copied.size());
        EXPECT_EQ(copy.whole, c.whole);
        EXPECT_EQ(std::string(out + c.size, sizeof out - c.size),
                  std::string(sizeof out - c.size, '#'));
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(bytes::copy_whole_text(out, c.size, c.text.c_str(), c.length), c.whole);
        EXPECT_EQ(std::string(out), c.whole ? c.copied : "");
        const std::size_t written = c.whole ? c.copied.size() + 1 : 1;
        EXPECT_EQ(std::string(out + written, sizeof out - written),
                  std::string(sizeof out - written, '#'));
    }
    // No room at all: nothing written, not even the NUL.
    char out[2] = {'#', '#'};
    const bytes::TextCopy copy = bytes::copy_text(out, 0, "A");
    EXPECT_EQ(copy.length, 0u);
    EXPECT_FALSE(copy.whole);
    EXPECT_FALSE(bytes::copy_whole_text(out, 0, "A"));
    EXPECT_FALSE(bytes::copy_whole_text(out, 0, ""));
    EXPECT_EQ(out[0], '#');
}

}  // namespace
