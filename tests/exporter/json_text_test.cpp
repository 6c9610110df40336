// JSON strings as the exports write them: control characters and the line and paragraph
// separators escaped everywhere, and inside the page also what could end its script element
// or start markup there.
#include "exporter/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "exporter/output.h"
#include "host/host.h"
#include "tests/support/temp_world.h"

namespace {

using exporter::JsonPlace;

template <typename Put>
std::string written_by(Put put) {
    support::TempWorld world;
    std::string file;
    int handle = -1;
    EXPECT_EQ(host::create_temporary(world.path("out.json"), &file, &handle), 0);
    auto out = std::make_unique<exporter::Output>(handle);
    put(out.get());
    EXPECT_TRUE(out->flush());
    EXPECT_EQ(host::close_file(handle), 0);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string written(const std::string& text, JsonPlace place) {
    return written_by([&](exporter::Output* out) {
        exporter::put_json_string(out, text.data(), text.size(), place);
    });
}

struct Case {
    const char* text;
    const char* standalone;
    const char* in_html;
};

TEST(JsonString, EscapesWhatEachPlaceNeeds) {
    const Case cases[] = {
        {"LETTER.DOC", "\"LETTER.DOC\"", "\"LETTER.DOC\""},
        {"C:\\WP\\ \"x\"", "\"C:\\\\WP\\\\ \\\"x\\\"\"", "\"C:\\\\WP\\\\ \\\"x\\\"\""},
        {"</script><script>alert(1)</script>", "\"</script><script>alert(1)</script>\"",
         "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
        {"<!--", "\"<!--\"", "\"\\u003c!--\""},
        {"a&amp;b", "\"a&amp;b\"", "\"a\\u0026amp;b\""},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "\"line\\u2028para\\u2029\"",
         "\"line\\u2028para\\u2029\""},
        {"\x1B[31m\x7F\t\r\n", "\"\\u001b[31m\\u007f\\t\\r\\n\"", "\"\\u001b[31m\\u007f\\t\\r\\n\""},
        {"next\xC2\x85line", "\"next\\u0085line\"", "\"next\\u0085line\""},
        {"M\xC3\x9CLLER \xE2\x82\xAC", "\"M\xC3\x9CLLER \xE2\x82\xAC\"",
         "\"M\xC3\x9CLLER \xE2\x82\xAC\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written(c.text, JsonPlace::kStandalone), c.standalone);
        EXPECT_EQ(written(c.text, JsonPlace::kInHtml), c.in_html);
    }
}

// A long text is escaped in pieces: a line separator, a C1 control or a character above ASCII
// standing across any place where a piece could end comes out as in a short text.
TEST(JsonString, ALongTextComesOutAsAShortOne) {
    const std::string plain(5000, 'a');
    const std::pair<std::string, std::string> sequences[] = {
        {"\xE2\x80\xA8", "\\u2028"}, {"\xC2\x85", "\\u0085"}, {"\xE2\x82\xAC", "\xE2\x82\xAC"}};
    for (const auto& sequence : sequences) {
        for (std::size_t at = 4090; at < 4100; ++at) {
            SCOPED_TRACE(at);
            const std::string text = plain.substr(0, at) + sequence.first + plain.substr(at);
            const std::string expected =
                "\"" + plain.substr(0, at) + sequence.second + plain.substr(at) + "\"";
            EXPECT_EQ(written(text, JsonPlace::kStandalone), expected);
        }
    }
}

// Numbers of every length, and at each edge of the eight-digit blocks they are written in.
TEST(JsonNumber, EveryLengthComesOutInFull) {
    const std::int64_t values[] = {0, 7, 10, 99, 100, 1234567, 9999999, 10000000, 99999999,
                                   100000000, 4294967295, 2147483647, -1, -2147483648LL,
                                   9999999999999999, 10000000000000000, INT64_MAX, INT64_MIN};
    for (const std::int64_t value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(written_by([&](exporter::Output* out) { exporter::put_integer(out, value); }),
                  std::to_string(value));
    }
}

// A DOS path's backslashes doubled sixteen bytes at a time, against the plain loop: a
// backslash at every place and in pairs, of every length up to past two steps, at every
// offset, with backslashes past the text's end (which is read) that must not count.
TEST(JsonBackslashes, DoubledAsThePlainLoopDoublesThem) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kOffsets = 16;
    alignas(16) char buffer[kOffsets + kLongest + 32];
    char fast[3 * kLongest + 32];
    char slow[3 * kLongest + 32];
    const auto check = [&](const char* text, std::size_t length) {
        const char* const fast_end = exporter::put_doubled_backslashes(fast, text, length);
        const char* const slow_end = exporter::plain::put_doubled_backslashes(slow, text, length);
        EXPECT_EQ(std::string(fast, static_cast<std::size_t>(fast_end - fast)),
                  std::string(slow, static_cast<std::size_t>(slow_end - slow)))
            << std::string(text, length);
    };
    for (std::size_t length = 0; length <= kLongest; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            char* const text = buffer + offset;
            std::string(sizeof buffer, '\\').copy(buffer, sizeof buffer);
            std::string(length, 'A').copy(text, length);
            check(text, length);
            for (std::size_t at = 0; at < length; ++at) {
                text[at] = '\\';
                check(text, length);
                if (at + 1 < length) {
                    text[at + 1] = '\\';
                    check(text, length);
                    text[at + 1] = 'A';
                }
                text[at] = 'A';
            }
            std::string(length, '\\').copy(text, length);
            check(text, length);
        }
    }
}

}  // namespace
