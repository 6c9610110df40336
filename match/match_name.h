// match/: name matching, and patterns prepared once for a run.
//
// Whether an archived file's name fits the user's pattern: DOS wildcards, and the four forms
// chosen by a leading "~" (key), ";" (vowel-less), "!" (in order) or "^" (all three in turn).
// Pure: no state, no output, no allocation. Results: 0 fits, 1 does not.
#pragma once

#include <cstdint>

#include "dos/dos_limits.h"

namespace match {
constexpr char kKeyMode = '~';
constexpr char kVowellessMode = ';';
constexpr char kInOrderMode = '!';
constexpr char kCombinedMode = '^';
// The pattern every name fits, and the one a run without a pattern uses.
constexpr char kEveryName[] = "*.*";
constexpr int kNameFieldSize = static_cast<int>(dos::kDosNameSize);
constexpr int kWorkingCopySize = 68;
constexpr int kFormSize = 16;     // a vowel-less form: at most 15 characters and the NUL
constexpr int kKeyTextSize = 16;  // base and extension texts of a key pattern
constexpr int kKeySize = 10;      // a key: at most 9 characters and the NUL
constexpr int kInOrderNeeds = 4;

// The pattern's side of key matching: the extension test and the key of the base text.
struct KeyPattern {
    bool has_extension;
    char extension_pattern[kKeyTextSize];
    char base_key[kKeySize];
};

// A pattern made ready once for the names of a whole run: what each form derives from the
// pattern alone is derived here, once. match_prepared decides as match_name does.
struct PreparedPattern {
    char working_copy[kWorkingCopySize];
    bool every_name;  // "*.*"
    KeyPattern key;
    char pattern_form[kFormSize];
    // The plain characters in-order matching looks for, each once, the first kInOrderNeeds of
    // them: a name field that lacks one cannot fit.
    char in_order_needs[kInOrderNeeds];
    int in_order_need_count;
    // For "*.EXT" with a plain EXT: the EXT, which must follow the name's first dot and end it.
    const char* extension_only;
    // An EXT of at most three characters and its NUL as the bytes of a word, and the mask of
    // those bytes; the mask is 0 for a longer EXT.
    std::uint64_t extension_word;
    std::uint64_t extension_mask;
};
void prepare_pattern(const char* pattern, PreparedPattern* prepared);
int match_prepared(const char* name, const PreparedPattern& prepared);

// `name` is the whole 13-byte name field of a record; it need not hold a NUL.
int match_name(const char* name, const char* pattern);

// match_name's steps; the three mode forms take the pattern with its mode character still in
// front. For wildcard, key and vowel-less matching `name` is a NUL-terminated text. In-order
// matching reads the whole 13-byte name field, the bytes after the name's NUL included, so it
// must be given a field of that size.
int match_wildcard(const char* name, const char* pattern);
int match_by_key(const char* name, const char* pattern);
int match_vowelless(const char* name, const char* pattern);
int match_in_order(const char* name, const char* pattern);
void make_vowelless_form(const char* text, int start, char* form);
void make_name_key(char* key, const char* text);

}  // namespace match
