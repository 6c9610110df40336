// A row's pieces: what a text holds, judged many bytes a step, against a look at every byte;
// and the stamps that are no real date or time, which every format gives as null.
#include "exporter/row.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "index_set/record.h"

namespace {

unsigned holds_of_each_byte(const char* text, std::size_t length) {
    unsigned holds = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ',') holds |= exporter::kHoldsComma;
        if (c == '"') holds |= exporter::kHoldsQuote;
        if (c == '\\') holds |= exporter::kHoldsBackslash;
        if (c < 0x20 || c == 0x7f) holds |= exporter::kHoldsControl;
        if (c >= 0x80) holds |= exporter::kHoldsNonAscii;
    }
    return holds;
}

// Every length up to past two steps of sixteen, at every place in memory a step can start,
// plain and with each byte value at each place: exact for the short texts too, which most
// names are, so that a plain name takes the quick way.
TEST(TextHolds, IsWhatALookAtEveryByteFinds) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kOffsets = 16;
    alignas(16) char buffer[kOffsets + kLongest];
    for (std::size_t length = 0; length <= kLongest; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            char* const text = buffer + offset;
            std::string(sizeof buffer, 'a').copy(buffer, sizeof buffer);
            ASSERT_EQ(exporter::text_holds(text, length), 0u) << length << " at " << offset;
            for (std::size_t at = 0; at < length; ++at) {
                for (int byte = 0; byte < 256; ++byte) {
                    text[at] = static_cast<char>(byte);
                    const unsigned expected = holds_of_each_byte(text, length);
                    if (exporter::text_holds(text, length) != expected) {
                        FAIL() << "byte " << byte << " at " << at << " of " << length
                               << ", offset " << offset;
                    }
                }
                text[at] = 'a';
            }
        }
    }
    // Every byte one class, at every length.
    for (const char only : {'\x1f', '\x7f', ','}) {
        for (std::size_t length = 1; length <= kLongest; ++length) {
            const std::string text(length, only);
            EXPECT_EQ(exporter::text_holds(text.data(), length),
                      holds_of_each_byte(text.data(), length))
                << static_cast<int>(only) << " x " << length;
        }
    }
}

// A text's end and classes in one pass: up to its NUL or its room's end, whichever comes
// first, at every length and place, each byte value at each place before the end, and bytes of
// every class just past it (the pass reads them), which must not count.
TEST(TextScan, IsTheFirstNulAndWhatALookAtEveryByteBeforeItFinds) {
    constexpr std::size_t kLongest = 40;
    constexpr std::size_t kOffsets = 16;
    constexpr char kPastEnd[] = ",\"\\\x01\x7f\x80\xff,\"\\\x01\x7f\x80\xff\x1f";
    alignas(16) char buffer[kOffsets + kLongest + sizeof kPastEnd];
    for (std::size_t most = 0; most <= kLongest; ++most) {
        for (std::size_t nul = 0; nul <= most + 1; ++nul) {
            const std::size_t length = nul < most ? nul : most;
            for (std::size_t offset = 0; offset < kOffsets; ++offset) {
                char* const text = buffer + offset;
                std::string(sizeof buffer, 'a').copy(buffer, sizeof buffer);
                std::memcpy(text + most, kPastEnd, sizeof kPastEnd);
                if (nul < most) text[nul] = '\0';
                // Every byte value at every place: where the room ends the text, and where a
                // NUL does.
                const bool every_byte = nul + 1 >= most;
                for (std::size_t at = 0; every_byte && at < length; ++at) {
                    for (int byte = 1; byte < 256; ++byte) {
                        text[at] = static_cast<char>(byte);
                        const exporter::TextScan scan = exporter::scan_text(text, most);
                        if (scan.length != length ||
                            scan.holds != holds_of_each_byte(text, length)) {
                            FAIL() << "byte " << byte << " at " << at << ", NUL at " << nul
                                   << " of " << most << ", offset " << offset;
                        }
                    }
                    text[at] = 'a';
                }
                const exporter::TextScan scan = exporter::scan_text(text, most);
                ASSERT_EQ(scan.length, length) << nul << " of " << most << " at " << offset;
                ASSERT_EQ(scan.holds, 0u) << nul << " of " << most << " at " << offset;
            }
        }
    }
}

TEST(IsoStamps, ThoseThatAreNoRealDateOrTimeAreNull) {
    const index_set::PackedStamp noon =
        static_cast<index_set::PackedStamp>(index_set::make_packed_time(12, 0, 0)) << 16;
    const struct {
        const char* what;
        index_set::PackedStamp stamp;
        const char* text;  // nullptr: null
    } cases[] = {
        {"2100-02-29, 2100 no leap year", 0xF05Du | noon, nullptr},
        {"2000-02-29", index_set::make_packed_date(2000, 2, 29) | noon, "2000-02-29T12:00:00"},
        {"1994-04-31", 0x1C9Fu | noon, nullptr},
        {"1994-04-30", 0x1C9Eu | noon, "1994-04-30T12:00:00"},
        {"24:30", 0xC3C0u << 16 | index_set::make_packed_date(1994, 4, 30), nullptr},
        {"23:59:58", index_set::make_packed_stamp(index_set::make_packed_date(2107, 12, 31),
                                                  index_set::make_packed_time(23, 59, 58)),
         "2107-12-31T23:59:58"},
        {"day 0", (index_set::make_packed_date(1994, 4, 1) - 1u) | noon, nullptr},
        {"month 13", (index_set::make_packed_date(1994, 12, 1) + (1u << 5)) | noon, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char text[exporter::kIsoDateTimeSize];
        EXPECT_EQ(exporter::iso_date_time(c.stamp, text), c.text != nullptr);
        EXPECT_EQ(std::string(text), c.text ? c.text : "");
        char date[exporter::kIsoDateSize];
        const bool date_valid = exporter::iso_date(static_cast<std::uint16_t>(c.stamp), date);
        EXPECT_EQ(date_valid, c.text != nullptr || std::string(c.what) == "24:30");
    }
}

}  // namespace
