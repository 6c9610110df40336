// match/: name matching, and patterns prepared once for a run.
//
// Whether an archived file's name fits the user's pattern: DOS wildcards, and the four forms
// chosen by a leading "~" (key), ";" (vowel-less), "!" (in order) or "^" (all three in turn).
// Pure: no state, no output, no allocation. Results: kFits (0) or kNoFit (1).
#pragma once

#include <cstdint>
#include <type_traits>

#include "bytes/words.h"
#include "dos/dos_limits.h"
#include "match/name_bytes.h"

namespace match {
constexpr int kFits = 0;
constexpr int kNoFit = 1;
constexpr char kKeyMode = '~';
constexpr char kVowellessMode = ';';
constexpr char kInOrderMode = '!';
constexpr char kCombinedMode = '^';
// The pattern every name fits, and the one a run without a pattern uses.
constexpr char kEveryName[] = "*.*";
constexpr int kWorkingCopySize = 68;
constexpr int kFormSize = 16;     // a vowel-less form: at most 15 characters and the NUL
constexpr int kKeyTextSize = 16;  // base and extension texts of a key pattern
constexpr int kKeySize = 10;      // a key: at most 9 characters and the NUL

// The pattern's side of key matching: the extension test and the key of the base text.
struct KeyPattern {
    bool has_extension;
    char extension_pattern[kKeyTextSize];
    char base_key[kKeySize];
};

// How a prepared pattern decides, known once it is prepared: a run's loop is made for each
// (match_as), so that its records meet no choice among forms.
enum class PatternForm : std::uint8_t {
    kEveryName,       // "*.*"
    kShortExtension,  // "*.EXT" with a plain EXT of at most three characters
    kInOrder,         // "!..."
    kOther,
};

// A pattern made ready once for the names of a whole run: what each form derives from the
// pattern alone is derived here, once. match_prepared decides as match_name does.
struct PreparedPattern {
    char working_copy[kWorkingCopySize];
    PatternForm form;
    KeyPattern key;
    char pattern_form[kFormSize];
    // An in-order pattern's characters after its mode character, its wildcards as NULs: its
    // walk takes a position for each, so a name field has room for kNameFieldSize - 1 of them
    // at most. A count of -1: more than that, and no name fits.
    char in_order_steps[kNameFieldSize];
    ByteLanes in_order_lanes[kNameFieldSize];  // each step's character, for the search
    int in_order_step_count;
    // For "*.EXT" with a plain EXT: the EXT, which must follow the name's first dot and end it.
    const char* extension_only;
    // An EXT of at most three characters and its NUL as the bytes of a word, and the mask of
    // those bytes; the mask is 0 for a longer EXT.
    std::uint64_t extension_word;
    std::uint64_t extension_mask;
};
void prepare_pattern(const char* pattern, PreparedPattern* prepared);
inline int match_prepared(const char* name, const PreparedPattern& prepared);
// match_prepared for a pattern of the form kForm, the choice made by the caller.
template <PatternForm kForm>
inline int match_as(const char* name, const PreparedPattern& prepared);
// match_prepared for the forms that need more than a glance at the name.
int match_prepared_form(const char* name, const PreparedPattern& prepared);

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

// The run asks for every record, so the commonest patterns are decided inline.

// A wildcard of an in-order pattern as PreparedPattern holds it: a NUL, which no pattern
// character is.
constexpr char kAnyPosition = '\0';

// match_in_order's walk a character at a time: a wildcard takes the next position unseen; a
// plain character is found at its next place unless the name's NUL comes first; the pattern's
// end needs a NUL still ahead.
inline int in_order_fits(const char* name, const PreparedPattern& prepared) {
    if (prepared.in_order_step_count < 0) return kNoFit;
    const FieldBytes bytes = load_field(name);
    const unsigned nul = places_of(bytes, lanes_of('\0'));
    unsigned from = 0;
    for (int i = 0; i < prepared.in_order_step_count; ++i) {
        const char c = prepared.in_order_steps[i];
        if (c == kAnyPosition) {
            ++from;
            continue;
        }
        const unsigned ahead = (places_of(bytes, prepared.in_order_lanes[i]) | nul) &
                               (kEveryPlace << from);
        if (ahead == 0) return kNoFit;
        const unsigned at = lowest_place(ahead);
        if ((nul >> at) & 1u) return kNoFit;
        from = at + 1;
    }
    return (nul & (kEveryPlace << from)) != 0 ? kFits : kNoFit;
}

// "*.EXT" with a short EXT, compared at once with the four bytes after an early dot (one of
// the first eight bytes): the EXT and the NUL after it lie within the field. A name that
// begins with "*" meets the pattern's star as a plain character first, and a longer base is
// walked: the form decides those.
inline int fits_short_extension(const char* name, const PreparedPattern& prepared) {
    if (name[0] != '*') {
        const std::size_t stop = first_of_eight(name, '.', '\0');
        if (name[stop] == '.') {
            const bytes::Word extension = bytes::load_four(name + stop + 1);
            return (extension & prepared.extension_mask) == prepared.extension_word ? kFits
                                                                                   : kNoFit;
        }
        if (name[stop] == '\0') return kNoFit;
    }
    return match_prepared_form(name, prepared);
}

template <PatternForm kForm>
inline int match_as(const char* name, const PreparedPattern& prepared) {
    if constexpr (kForm == PatternForm::kEveryName) {
        return kFits;
    } else if constexpr (kForm == PatternForm::kShortExtension) {
        return fits_short_extension(name, prepared);
    } else if constexpr (kForm == PatternForm::kInOrder) {
        return in_order_fits(name, prepared);
    } else {
        return match_prepared_form(name, prepared);
    }
}

// Calls `visit` with the form as a compile-time value (std::integral_constant), so that the
// caller's code is made once for each form and chosen once.
template <typename Visit>
inline decltype(auto) with_form(PatternForm form, Visit&& visit) {
    using Every = std::integral_constant<PatternForm, PatternForm::kEveryName>;
    using Short = std::integral_constant<PatternForm, PatternForm::kShortExtension>;
    using InOrder = std::integral_constant<PatternForm, PatternForm::kInOrder>;
    using Other = std::integral_constant<PatternForm, PatternForm::kOther>;
    switch (form) {
        case PatternForm::kEveryName:
            return visit(Every{});
        case PatternForm::kShortExtension:
            return visit(Short{});
        case PatternForm::kInOrder:
            return visit(InOrder{});
        case PatternForm::kOther:
            break;
    }
    return visit(Other{});
}

inline int match_prepared(const char* name, const PreparedPattern& prepared) {
    return with_form(prepared.form,
                     [&](auto form) { return match_as<decltype(form)::value>(name, prepared); });
}

}  // namespace match
