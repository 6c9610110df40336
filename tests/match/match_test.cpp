#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "match/match_name.h"
#include "tests/match/reference/match_name.h"

using match::make_name_key;
using match::make_vowelless_form;
using match::match_by_key;
using match::match_in_order;
using match::match_name;
using match::match_prepared;
using match::match_vowelless;
using match::match_wildcard;
using match::prepare_pattern;
using match::kFits;
using match::kNoFit;
using match::PreparedPattern;

namespace {

constexpr char kJunk = 'Z';

// A record's name field: the name, its NUL, then zeros or (with junk) non-zero bytes up to the
// field's last position. Held in a block of exactly the field's size, so a read past it shows
// under AddressSanitizer.
std::vector<char> name_field(const char* name, bool junk_after_nul = false) {
    std::vector<char> field(match::kNameFieldSize, junk_after_nul ? kJunk : '\0');
    const size_t length = std::strlen(name);
    std::memcpy(field.data(), name, length);
    field[length] = '\0';
    return field;
}

struct MatchCase {
    const char* name;
    bool junk_after_nul;
    const char* pattern;
    int expected;
};

TEST(MatchName, DecidesEveryPatternForm) {
    const MatchCase cases[] = {
        // Wildcards.
        {"README.TXT", false, "*.*", kFits},
        {"", false, "*.*", kFits},
        {"A.B.C", false, "*.*", kFits},  // the walk alone would stop at the second '.'
        {"README.TXT", false, "*.TXT", kFits},
        {"A.B.TXT", false, "*.TXT", kNoFit},  // the star never takes a dot
        {"*E.TXT", false, "*.TXT", kNoFit},   // the name's "*" meets the pattern's as a character
        {"*.TXT", false, "*.TXT", kFits},
        {"README.TXT", false, "READ*", kNoFit},
        {"README", false, "READ*", kFits},
        {"README", false, "*", kFits},
        {"README.TXT", false, "*", kNoFit},
        {"AB", false, "AB.", kNoFit},
        {"AB", false, "AB.*", kFits},
        {"AB.", false, "AB.", kFits},
        {"AB", false, "A*.", kFits},
        {"AB", false, "A??", kFits},
        {"A.TXT", false, "A??.TXT", kFits},
        {"ABCD", false, "A??", kNoFit},
        {"A.TXT", false, "A?", kNoFit},
        {"ABC", false, "ABC.TXT", kNoFit},
        {"AB", false, "A*.TXT", kNoFit},
        {"XAB", false, "*AB", kFits},
        {"ABXAB", false, "*AB", kNoFit},
        {"README.TXT", false, "*E.TXT", kNoFit},
        {"ABX.TXT", false, "*?.TXT", kNoFit},
        {"ABX", false, "*?", kFits},
        {"ABC.TXT", false, "ABC.T*", kFits},
        {"ABC.TXT", false, "ABC*.TXT", kFits},
        {"readme.txt", false, "README.TXT", kNoFit},
        {"readme.txt", false, "*.*", kFits},
        {"", false, "", kFits},
        {"A", false, "", kNoFit},
        {"~TMP.DAT", false, "?TMP.DAT", kFits},
        // Wildcards stop at the name's NUL, whatever the field holds after it.
        {"AB", true, "AB", kFits},
        {"AB", true, "A?", kFits},
        // Key.
        {"~TMP.DAT", false, "~TMP.DAT", kFits},
        {"~TMP.DAT", false, "~TMP.DOC", kNoFit},
        {"SMYTHE.TXT", false, "~SMITH", kFits},
        {"SMYTHE.TXT", false, "~SMITH.T*", kFits},
        {"X.DOC", false, "~ABC.TXT", kNoFit},
        // Vowel-less.
        {"README.TXT", false, ";RDM.TXT", kFits},
        {"README.TXT", false, ";README.TXT", kFits},
        {"readme.txt", false, ";RDM.TXT", kFits},
        {"README.TXT", false, ";RDM*", kNoFit},
        {"README.TXT", false, ";RDM*.*", kFits},
        {"AUDIO.EXE", false, ";D.X", kFits},
        {"IOU.EXE", false, ";.X", kFits},
        {"IOU.EXE", false, ";X", kNoFit},
        {"AEIOU", false, ";XYZ", kFits},
        {"README.TXT", false, ";", kFits},
        {"", false, ";", kFits},
        {"ABC.TXT", false, ";AEIOU", kFits},
        {"BC.", false, ";BC.", kFits},
        {"BC.", false, ";BC", kNoFit},
        // In order.
        {"XAYBZC", false, "!ABC", kFits},
        {"CBA", false, "!ABC", kNoFit},
        {"abc", false, "!ABC", kNoFit},
        {"README.TXT", false, "!", kFits},
        {"AB", true, "!", kFits},
        {"A.B", false, "!A.B", kFits},
        {"AXXB", false, "!A.B", kFits},
        {"AB", false, "!A??", kFits},
        {"AB", true, "!A??", kNoFit},
        {"AB", true, "!AB", kFits},
        {"ABCDEFGH.TXT", false, "!HT", kFits},
        // Combined.
        {"ABC.DOC", false, "^ABC.TXT", kNoFit},
        {"XBC.DOC", false, "^XBC", kFits},
        {"README.TXT", false, "^RDM.TXT", kFits},
        {"README.TXT", false, "^", kFits},
        {"SMYTHE.TXT", false, "^SMITH", kFits},  // only the key fits
        {"XAYBZC", false, "^ABC", kFits},        // only in order fits
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + (c.junk_after_nul ? "\" + junk" : "\"") +
                     ", pattern \"" + c.pattern + "\"");
        const std::vector<char> field = name_field(c.name, c.junk_after_nul);
        EXPECT_EQ(match_name(field.data(), c.pattern), c.expected);
        PreparedPattern prepared;
        prepare_pattern(c.pattern, &prepared);
        EXPECT_EQ(match_prepared(field.data(), prepared), c.expected);
    }
}

struct TextCase {
    const char* text;
    const char* expected;
};

TEST(MakeNameKey, KeysBySound) {
    const TextCase cases[] = {
        {"SMITH", "S53"},
        {"SMYTHE", "S53"},
        {"smith.txt", "S53"},  // upper-cased; the extension does not count
        {"PFISTER", "P236"},   // F has the first letter's code
        {"~TMP.DAT", "T51"},   // '~' is not a letter
        {"TMP", "T51"},
        {"SAS", "S2"},                  // a vowel separates equal codes
        {"ASHCRAFT", "A2613"},          // H does not
        {"A1B2", "A112"},               // digits stay and separate
        {"7ZIP", "721"},                // a digit as the first character
        {"BDLMRBDLMRBD", "B34561345"},  // capped at 9
        {"\xC9T-1", "T1"},              // bytes other than letters and digits are skipped
        {"", ""},
        {".TXT", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        struct {
            char key[10];
            char guard[6];
        } out;
        std::memset(&out, '#', sizeof out);
        make_name_key(out.key, c.text);
        EXPECT_STREQ(out.key, c.expected);
        EXPECT_EQ(std::string(out.guard, sizeof out.guard), "######");
    }
}

TEST(MakeVowellessForm, DropsVowelsAndKeepsBothSides) {
    struct FormCase {
        const char* text;
        int start;
        const char* expected;
    };
    const FormCase cases[] = {
        {"README.TXT", 0, "RDM.TXT"},
        {"readme.txt", 0, "RDM.TXT"},
        {";RDM.TXT", 1, "RDM.TXT"},
        {"IOU.EXE", 0, "*.X"},
        {"BC.", 0, "BC.*"},
        {"AEIOU", 0, ""},
        {"AYE", 0, "Y"},
        {".BCDFGHJKLMN.", 0, "*.BCDFGHJKLMN.*"},    // the longest form: 15 characters
        {"BCDFGHJKLMNPQRSTV", 0, "BCDFGHJKLMNPQ"},  // positions 0 to 12 only
        {";BCDFGHJKLMNPQRSTV", 1, "BCDFGHJKLMNP"},  // positions 1 to 12 only
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.text);
        struct {
            char form[16];
            char guard[6];
        } out;
        std::memset(&out, '#', sizeof out);
        make_vowelless_form(c.text, c.start, out.form);
        EXPECT_STREQ(out.form, c.expected);
        EXPECT_EQ(std::string(out.guard, sizeof out.guard), "######");
    }
}

// A damaged field without a NUL: the name ends after the field, and nothing past the field's 13
// bytes is read (the block is exactly 13 bytes long).
TEST(MatchName, NameFieldWithoutNul) {
    const char kFullField[] = "ABCDEFGH.TXTX";
    static_assert(sizeof kFullField == match::kNameFieldSize + 1, "13 characters");
    const struct {
        const char* pattern;
        int expected;
    } cases[] = {
        {"*.*", kFits},
        {"*.TXTX", kFits},
        {"ABCDEFGH.TXT", kNoFit},
        {"ABCDEFGH.TXT?", kFits},
        {"~ABCDEFGH", kFits},
        {"~ABCDEFGH.TXTX", kFits},
        {"~ABCDEFGH.TXT", kNoFit},
        {";BCDFGH.TXTX", kFits},
        {";BCDFGH.TXT", kNoFit},
        {"!", kNoFit},  // in order, the name must end within its field
        {"!AH.X", kNoFit},
        {"^BCDFGH.TXTX", kFits},
        {"^Q", kNoFit},
    };
    const std::vector<char> field(kFullField, kFullField + match::kNameFieldSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(match_name(field.data(), c.pattern), c.expected);
    }
    EXPECT_EQ(std::string(field.data(), field.size()), kFullField);
}

TEST(MatchName, OverLongPatternIsCutShort) {
    const std::string h40(40, 'H');
    const std::string q100(100, 'Q');
    const struct {
        const char* name;
        std::string pattern;
        int expected;
    } cases[] = {
        {"README.TXT", "README.TXT" + std::string(100, '?'), kFits},
        {"AB", std::string(67, '?') + "X", kFits},  // the 68th character is cut off
        {"AB", std::string(66, '?') + "X", kNoFit},
        {"README.TXT", std::string(100, '*'), kNoFit},
        {"SMYTHE.TXT", "~SMITH" + h40 + "." + std::string(40, '*'), kFits},
        {"S.TTT", "~S." + std::string(60, 'T'), kNoFit},
        {"BDLMRBDLMR", "~" + std::string(12, '~') + "BDLMRBDLMRBDLMRBDLMRBDLMR", kFits},
        {"README.TXT", ";RDM.TXT?????" + q100, kFits},
        {"README.TXT", ";RDM.TXT" + q100, kNoFit},
        {"README.TXT", "!" + std::string(100, '?'), kNoFit},
        {"README.TXT", "!RDM" + q100, kNoFit},
        {"ABCDEFGH.TXT", "!ABCDEFGH.TXT", kFits},  // a step for each of the field's places
        {"ABCDEFGH.TXT", "!ABCDEFGH.TX?", kFits},
        {"ABCDEFGH.TXT", "!ABCDEFGH.TXT?", kNoFit},  // one step more than there are places
        {"README.TXT", "^RDM.TXT?????" + q100, kFits},
        {"README.TXT", "^" + q100, kNoFit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::vector<char> field = name_field(c.name);
        EXPECT_EQ(match_name(field.data(), c.pattern.c_str()), c.expected);
        PreparedPattern prepared;
        prepare_pattern(c.pattern.c_str(), &prepared);
        EXPECT_EQ(match_prepared(field.data(), prepared), c.expected);
    }
}

// In order, the wildcards carry the walk past the name's NUL, where a byte of the field can
// still be taken: AB, its NUL, then Z and a NUL.
TEST(MatchName, InOrderMayTakeAByteAfterTheNamesNul) {
    const char field[match::kNameFieldSize] = {'A', 'B', '\0', 'Z'};
    PreparedPattern prepared;
    prepare_pattern("!???Z", &prepared);
    EXPECT_EQ(match_name(field, "!???Z"), kFits);
    EXPECT_EQ(match_prepared(field, prepared), kFits);
    prepare_pattern("^???Z", &prepared);
    EXPECT_EQ(match_prepared(field, prepared), kFits);
}

// A pattern prepared once decides every name as match_name does.
TEST(MatchPrepared, DecidesAsMatchNameOverRandomNamesAndPatterns) {
    std::mt19937 random(1222);
    const std::string alphabet = "ABCDEIOUSTXY.*?~;!^a1";
    auto text = [&](std::size_t most) {
        std::string made(std::uniform_int_distribution<std::size_t>(0, most)(random), ' ');
        for (char& c : made) c = alphabet[random() % alphabet.size()];
        return made;
    };
    for (int i = 0; i < 20000; ++i) {
        // Every other one "*." and a few characters, the form the listing decides on its own.
        const std::string pattern = i % 2 ? text(15) : "*." + text(4);
        PreparedPattern prepared;
        prepare_pattern(pattern.c_str(), &prepared);
        for (int j = 0; j < 20; ++j) {
            std::vector<char> field(match::kNameFieldSize);
            for (char& c : field) c = alphabet[random() % alphabet.size()];
            const std::size_t nul = random() % (field.size() + 1);  // 13: no NUL at all
            if (nul < field.size()) field[nul] = '\0';
            ASSERT_EQ(match_prepared(field.data(), prepared), match_name(field.data(), pattern.c_str()))
                << "pattern " << pattern << ", name " << std::string(field.data(), field.size());
            // And as the step functions decide, whatever the prepared form rejects early.
            ASSERT_EQ(match_prepared(field.data(), prepared),
                      reference::reference_match(field.data(), pattern.c_str()))
                << "pattern " << pattern << ", name " << std::string(field.data(), field.size());
        }
    }
}

// Each step reads no more than its header promises: a terminated text of exactly its own size,
// or for in-order matching a field of exactly 13 bytes.
TEST(MatchSteps, ReadNothingBeyondWhatTheyAreGiven) {
    const std::string wide = "*?*?.*???????";
    for (const char* text : {"", "A", "AB.", "ABCDEFGH.TXT", "ABCDEFGHIJKLM"}) {
        SCOPED_TRACE(text);
        const std::vector<char> exact(text, text + std::strlen(text) + 1);
        EXPECT_LE(match_wildcard(exact.data(), wide.c_str()), kNoFit);
        EXPECT_LE(match_vowelless(exact.data(), (";" + wide).c_str()), kNoFit);
        EXPECT_LE(match_by_key(exact.data(), ("~" + wide).c_str()), kNoFit);
        // The field: the text, then non-zero bytes to its end.
        std::vector<char> field(match::kNameFieldSize, kJunk);
        std::memcpy(field.data(), text, std::min(std::strlen(text) + 1, field.size()));
        for (const char* pattern : {"!?????????????????", "!A??", "!ZZZZZZZZZZZZZZZZ", "!"}) {
            EXPECT_LE(match_in_order(field.data(), pattern), kNoFit) << pattern;
        }
    }
}

}  // namespace
