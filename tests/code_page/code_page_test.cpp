// The code-page tables and conversions: every byte there and back, the host's iconv as a
// second opinion, and the texts that cannot cross.
#include "code_page/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "host/host.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

const char* const kCodePages[] = {"437", "850", "852", "858", "866"};

std::string byte_text(int byte) {
    return std::string(1, static_cast<char>(byte));
}

class CodePage : public ::testing::Test {
  protected:
    void TearDown() override { code_page::choose(code_page::kNone, false); }
};

TEST_F(CodePage, EveryByteOfEveryTableComesBackAsItWent) {
    for (const char* page : kCodePages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(code_page::choose(page, true));
        ASSERT_TRUE(code_page::converting());
        std::string all;
        for (int byte = 0; byte < 256; ++byte) all += byte_text(byte);
        const std::string host = code_page::to_host(all);
        std::string back;
        ASSERT_TRUE(code_page::to_dos(host, &back));
        EXPECT_EQ(back, all);
        // ASCII stays itself; every other byte is one character of two or three bytes.
        EXPECT_EQ(host.substr(0, 128), all.substr(0, 128));
        for (int byte = 128; byte < 256; ++byte) {
            const std::string one = code_page::to_host(byte_text(byte));
            EXPECT_TRUE(one.size() == 2 || one.size() == 3) << byte;
            EXPECT_TRUE(code_page::needs_conversion(all.data() + byte, 1));
        }
        EXPECT_FALSE(code_page::needs_conversion(all.data(), 128));
    }
}

// Plain bytes go through whole words at a time: a high byte must turn into its character at
// every place in and across those words, alone, in pairs and at either end.
TEST_F(CodePage, HighBytesAmongPlainOnesBecomeTheirCharactersWhereverTheyStand) {
    ASSERT_TRUE(code_page::choose("850", true));
    const std::string u_umlaut = "\xC3\x9C";  // 0x9A in code page 850
    const std::string box = "\xE2\x95\x90";  // 0xCD, three bytes in UTF-8
    for (std::size_t length = 0; length <= 40; ++length) {  // past two strokes of sixteen
        for (std::size_t high = 0; high <= length; ++high) {
            std::string dos;
            std::string expected;
            for (std::size_t i = 0; i < length; ++i) {
                const char plain = static_cast<char>('A' + i % 26);
                const bool is_high = i == high || (high % 3 == 0 && i == high + 1);
                dos += is_high ? (i % 2 ? '\xCD' : '\x9A') : plain;
                expected += is_high ? (i % 2 ? box : u_umlaut) : std::string(1, plain);
            }
            SCOPED_TRACE(::testing::Message() << "length " << length << ", high at " << high);
            EXPECT_EQ(code_page::to_host(dos), expected);
        }
    }
}

// A line's last text, converted where it is placed: what to_host makes of it, for texts of
// every length it takes, high bytes of two and three UTF-8 bytes at every place, alone, in
// runs and everywhere, whatever follows the text; and the bytes themselves where nothing is
// converted.
TEST_F(CodePage, TextsConvertedWhereTheyArePlacedAreAsToHostMakesThem) {
    std::mt19937 random(20270102);
    const auto byte_of = [&](unsigned low, unsigned high) {
        return static_cast<char>(std::uniform_int_distribution<unsigned>(low, high)(random));
    };
    for (const char* page : {"850", "437", "866", code_page::kNone}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(code_page::choose(page, true));
        for (int round = 0; round < 4000; ++round) {
            const int high_share = round % 4;  // none, a few, half, all
            char text[code_page::kHostTextReach];
            for (char& c : text) {
                const bool high = high_share != 0 && byte_of(0, 3) < high_share + (high_share == 3);
                c = high ? byte_of(0x80, 0xFF) : byte_of(0x20, 0x7E);
            }
            const std::size_t length = static_cast<std::size_t>(round) % (code_page::kStrokeText + 1);
            char out[code_page::kHostTextSpill];
            const std::size_t written = code_page::put_host_text(text, length, out);
            const std::string expected = code_page::to_host(std::string(text, length));
            ASSERT_EQ(std::string(out, written), expected) << "length " << length;
            char plain[code_page::kMostHostBytes * code_page::kStrokeText];
            ASSERT_EQ(std::string(plain, code_page::plain::put_host_text(text, length, plain)),
                      expected);
        }
    }
}

// A record's text ends at its first NUL, at the record's end or at the column's most, whichever
// comes first; bytes after that end, high ones or NULs, change nothing.
TEST_F(CodePage, RecordTextsConvertedWhereTheyArePlacedEndWhereTheRecordsTextEnds) {
    std::mt19937 random(20270103);
    const auto pick = [&](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    for (const char* page : {"850", "437", code_page::kNone}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(code_page::choose(page, true));
        for (int round = 0; round < 4000; ++round) {
            char text[code_page::kHostTextReach];
            for (char& c : text) {
                const unsigned kind = pick(0, 9);  // a NUL now and then, else half high
                c = static_cast<char>(kind == 0 ? 0 : kind < 5 ? pick(0x80, 0xFF) : pick(0x20, 0x7E));
            }
            const std::size_t room = pick(0, code_page::kHostTextReach + 8);
            const std::size_t most = pick(0, code_page::kStrokeText);
            std::size_t length = 0;
            while (length < std::min(room, most) && text[length] != '\0') ++length;
            const std::string expected = code_page::to_host(std::string(text, length));
            char out[code_page::kHostTextSpill];
            ASSERT_EQ(std::string(out, code_page::put_host_text_to_end(text, room, most, out)),
                      expected) << "room " << room << ", most " << most;
            char plain[code_page::kHostTextSpill];
            ASSERT_EQ(std::string(plain, code_page::plain::put_host_text_to_end(text, room, most,
                                                                                  plain)),
                      expected);
            // A line's common text: the same, or given up, and only for a form of another
            // length than two.
            bool all_of_two = true;
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned char byte = static_cast<unsigned char>(text[i]);
                if (byte >= 0x80 && code_page::host_form(byte).length != 2) all_of_two = false;
            }
            char two[code_page::kHostTextSpill];
            const char* end = code_page::put_host_text_of_two(text, room, most, two);
            if (all_of_two) {
                ASSERT_NE(end, nullptr) << "room " << room << ", most " << most;
            }
            if (end) {
                ASSERT_EQ(std::string(two, static_cast<std::size_t>(end - two)), expected);
            }
        }
    }
}

#ifndef _WIN32
// What the host's iconv makes of one byte, or "" when it has no such code page.
std::string iconv_to_utf8(const char* page, int byte) {
    iconv_t converter = iconv_open("UTF-8", (std::string("CP") + page).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return "";
    char in_byte = static_cast<char>(byte);
    char out[8];
    char* in = &in_byte;
    char* at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    const std::size_t result = iconv(converter, &in, &in_left, &at, &out_left);
    iconv_close(converter);
    return result == static_cast<std::size_t>(-1) ? "?" : std::string(out, at);
}

TEST_F(CodePage, TablesAgreeWithTheHostsIconv) {
    int compared = 0;
    for (const char* page : kCodePages) {
        SCOPED_TRACE(page);
        if (iconv_to_utf8(page, 'A').empty()) continue;
        ASSERT_TRUE(code_page::choose(page, true));
        for (int byte = 0x80; byte < 256; ++byte) {
            EXPECT_EQ(code_page::to_host(byte_text(byte)), iconv_to_utf8(page, byte)) << byte;
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "the host's iconv has none of these code pages";
}
#endif

TEST_F(CodePage, TextsThatCannotBecomeCodePageBytes) {
    struct Case {
        const char* page;
        const char* host;
        bool fits;
        const char* dos;
    };
    const Case cases[] = {
        {"850", "M\xC3\x9CLLER", true, "M\x9ALLER"},
        {"437", "M\xC3\x9CLLER", true, "M\x9ALLER"},
        {"858", "\xE2\x82\xAC", true, "\xD5"},  // the euro sign, where 850 has a dotless i
        {"850", "\xE2\x82\xAC", false, ""},
        {"866", "\xD0\x96", true, "\x86"},  // Cyrillic Zhe
        {"850", "\xD0\x96", false, ""},
        {"852",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         true,
         "\x9D\xA2"
         "d\xAB"},                               // Lodz in Polish
        {"850", "\xE6\x97\xA5", false, ""},      // a CJK character
        {"850", "\xF0\x9F\x98\x80", false, ""},  // beyond the BMP
        {"850", "\xC3", false, ""},              // cut short
        {"850", "\xC0\x80", false, ""},          // overlong NUL
        {"850", "\xED\xA0\x80", false, ""},      // a surrogate
        {"850", "\x9A", false, ""},              // a code-page byte is no UTF-8
        {"850", "PLAIN.TXT", true, "PLAIN.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.host);
        ASSERT_TRUE(code_page::choose(c.page, true));
        std::string dos = "old";
        EXPECT_EQ(code_page::to_dos(c.host, &dos), c.fits);
        if (c.fits) {
            EXPECT_EQ(dos, c.dos);
        }
    }
}

// Each byte that no UTF-8 character holds becomes U+FFFD; every character stays as it is.
TEST(ValidUtf8, EachByteThatIsNoPartOfACharacterBecomesTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string text, valid;
    } cases[] = {
        {"", ""},
        {"PLAIN.TXT", "PLAIN.TXT"},
        {"\xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"M\xFCller", "M" + r + "ller"},  // Latin-1
        {"\xC3", r},                       // cut short
        {"\xE2\x82", r + r},
        {"\xC0\x80", r + r},  // an overlong NUL
        {"\xED\xA0\x80", r + r + r},  // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\x9B" "1m\xC2\x9B", r + "1m\xC2\x9B"},  // a stray C1 byte, and C1 as a character
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(code_page::valid_utf8(c.text), c.valid);
    }
}

TEST_F(CodePage, TheChoiceAndWhenTextsCrossUnchanged) {
    struct Case {
        const char* setting;
        bool host_is_utf8;
        bool known;
        bool converting;
        const char* name;
    };
    const Case cases[] = {
        {nullptr, true, true, true, "437"},   {"850", true, true, true, "850"},
        {"850", false, true, false, "850"},   {"none", true, true, false, "none"},
        {"1252", true, false, false, "none"}, {"cp850", true, false, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(not set)");
        EXPECT_EQ(code_page::choose(c.setting, c.host_is_utf8), c.known);
        EXPECT_EQ(code_page::converting(), c.converting);
        EXPECT_STREQ(code_page::chosen_name(), c.name);
        if (c.converting) continue;
        // Unchanged both ways, whatever the bytes.
        const std::string bytes = "M\x9A\xC3\xFF";
        std::string dos;
        EXPECT_TRUE(code_page::to_dos(bytes, &dos));
        EXPECT_EQ(dos, bytes);
        EXPECT_EQ(code_page::to_host(bytes), bytes);
        EXPECT_FALSE(code_page::needs_conversion(bytes.data(), bytes.size()));
    }
    EXPECT_STREQ(code_page::known_names(), "437, 850, 852, 858, 866 or none");
}

#ifndef _WIN32
TEST(HostTexts, UTF8WhenTheLocaleWeighedFirstSaysSo) {
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {"C", nullptr, "C.UTF-8", false},
        {"", "en_US.UTF-8", "C", true},
        {nullptr, "POSIX", "en_US.UTF-8", false},
    };
    const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool was_set[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        was_set[i] = value != nullptr;
        if (value) saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        EXPECT_EQ(host::texts_are_utf8(), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (was_set[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
#endif

}  // namespace
