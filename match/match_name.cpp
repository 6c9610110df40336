#include "match/match_name.h"

#include <cstring>

#include "bytes/inlining.h"
#include "bytes/text_copy.h"
#include "bytes/words.h"
#include "dos/dos_limits.h"

using dos::dos_upper;

namespace match {
namespace {

// Vowel-less and in-order matching look at no position beyond the name field's last.
constexpr int kLastFieldPosition = kNameFieldSize - 1;

constexpr char kNoCode = '0';

// An extension of the 8.3 form: with its NUL, four bytes.
constexpr std::size_t kShortExtension = 3;

// Appends one character when there is room for it and the closing NUL; drops it otherwise.
void append_bounded(char* buffer, int size, int& length, char c) {
    if (length < size - 1) {
        buffer[length++] = c;
    }
}

// The in-order walk's wildcards, each of which takes one position unseen.
bool is_in_order_wildcard(char c) {
    return c == '*' || c == '?' || c == '.';
}

bool is_vowel(char c) {
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

enum class LookAhead { kResolved, kNoFit, kMismatch };

// Compares the name from the star's candidate place with the pattern text after the star, up to
// that text's next '*', '.' or end.
LookAhead look_ahead(const char* name_from, const char* follower) {
    for (int k = 0;; ++k) {
        const char pattern_char = follower[k];
        if (pattern_char == '*' || pattern_char == '.' || pattern_char == '\0') {
            return LookAhead::kResolved;
        }
        const char name_char = name_from[k];
        if (name_char == '.' || name_char == '\0') {
            return LookAhead::kNoFit;
        }
        if (name_char != pattern_char) {
            return LookAhead::kMismatch;
        }
    }
}

// p rests on a '*'. The star takes name characters up to the first place where the text after it
// is found, never crossing the name's '.'. Returns false when the name cannot fit.
bool resolve_star(const char* name, const char* pattern, int& n, int& p) {
    const char follower = pattern[p + 1];
    for (;;) {
        const char name_char = name[n];
        if (name_char == '\0') {
            ++p;
            return true;
        }
        if (name_char == follower) {
            switch (look_ahead(name + n, pattern + p + 1)) {
                case LookAhead::kResolved:
                    ++p;
                    return true;
                case LookAhead::kNoFit:
                    return false;
                case LookAhead::kMismatch:
                    ++n;
                    continue;
            }
        }
        if (name_char == '.') {
            return false;
        }
        ++n;
    }
}

// Base text: the characters before the first '.', without any '~'. Extension text: everything
// after that '.', as it stands.
void split_key_pattern(const char* pattern, char* base, char* extension) {
    int base_length = 0;
    int extension_length = 0;
    bool in_extension = false;
    for (int i = 0; pattern[i] != '\0'; ++i) {
        const char c = pattern[i];
        if (in_extension) {
            append_bounded(extension, kKeyTextSize, extension_length, c);
        } else if (c == '.') {
            in_extension = true;
        } else if (c != kKeyMode) {
            append_bounded(base, kKeyTextSize, base_length, c);
        }
    }
    base[base_length] = '\0';
    extension[extension_length] = '\0';
}

// Sound code of an upper-case letter: B F P V 1, C G J K Q S X Z 2, D T 3, L 4, M N 5, R 6;
// '0' for the letters that give none (vowels, Y, H, W).
char sound_code(char letter) {
    constexpr char kCodes[] = "01230120022455012623010202";
    return kCodes[letter - 'A'];
}

// The characters of a name's key in order (see make_name_key), each handed to `take` until it
// returns false: matching stops at the first that differs.
template <typename Take>
void each_key_character(const char* text, Take take) {
    bool first = true;
    char previous_code = kNoCode;
    for (int i = 0; text[i] != '\0' && text[i] != '.'; ++i) {
        const char c = dos_upper(text[i]);
        const bool is_letter = c >= 'A' && c <= 'Z';
        const bool is_digit = c >= '0' && c <= '9';
        if (!is_letter && !is_digit) continue;
        char put = '\0';
        if (first) {
            put = c;
            previous_code = is_letter ? sound_code(c) : kNoCode;
            first = false;
        } else if (is_digit) {
            put = c;
            previous_code = kNoCode;
        } else if (c == 'H' || c == 'W') {
            continue;
        } else {
            const char code = sound_code(c);
            if (code != kNoCode && code != previous_code) put = code;
            previous_code = code;
        }
        if (put != '\0' && !take(put)) return;
    }
}

// Whether the key of `text` is `key`, found without making it.
bool has_key(const char* text, const char* key) {
    int length = 0;
    bool equal = true;
    each_key_character(text, [&](char c) {
        if (key[length] != c) {
            equal = false;
            return false;
        }
        ++length;
        return length < kKeySize - 1;
    });
    return equal && key[length] == '\0';
}

// The pattern's side of vowel-less matching: its form from position 1, "*.*" when empty.
void make_pattern_form(const char* pattern, char* form) {
    make_vowelless_form(pattern, 1, form);
    if (form[0] == '\0') bytes::copy_text(form, kFormSize, kEveryName);
}

bool is_wildcard_or_separator(char c) {
    return c == '*' || c == '?' || c == '.' || c == '\0';
}

// The first character of the name's vowel-less form, without making the form: NUL when it is
// empty.
char first_of_vowelless_form(const char* name) {
    for (int i = 0; i <= kLastFieldPosition && name[i] != '\0'; ++i) {
        const char c = dos_upper(name[i]);
        if (is_vowel(c)) continue;
        return c == '.' ? '*' : c;
    }
    return '\0';
}

int vowelless_fits(const char* name, const char* pattern_form) {
    // A form that begins with a plain character fits only a form that begins with it too.
    const char first = first_of_vowelless_form(name);
    if (first == '\0') return kFits;
    if (!is_wildcard_or_separator(pattern_form[0]) && first != pattern_form[0]) return kNoFit;
    char name_form[kFormSize];
    make_vowelless_form(name, 0, name_form);
    if (name_form[0] == '\0') return kFits;
    return match_wildcard(name_form, pattern_form);
}

// The pattern's side of key matching: the extension test and the key of the base text.
void make_key_pattern(const char* pattern, KeyPattern* key) {
    char base[kKeyTextSize];
    char extension[kKeyTextSize];
    split_key_pattern(pattern, base, extension);
    key->has_extension = extension[0] != '\0';
    int length = 0;
    if (key->has_extension) {
        append_bounded(key->extension_pattern, kKeyTextSize, length, '*');
        append_bounded(key->extension_pattern, kKeyTextSize, length, '.');
        for (int i = 0; extension[i] != '\0'; ++i) {
            append_bounded(key->extension_pattern, kKeyTextSize, length, extension[i]);
        }
    }
    key->extension_pattern[length] = '\0';
    make_name_key(key->base_key, base);
}

int key_fits(const char* name, const KeyPattern& key) {
    if (key.has_extension && match_wildcard(name, key.extension_pattern) != kFits) return kNoFit;
    return has_key(name, key.base_key) ? kFits : kNoFit;
}

}  // namespace

// The prepared form decides as the steps below do, each from what it derives of the pattern.
int match_name(const char* name, const char* pattern) {
    PreparedPattern prepared;
    prepare_pattern(pattern, &prepared);
    return match_prepared(name, prepared);
}

int match_wildcard(const char* name, const char* pattern) {
    if (std::strcmp(pattern, kEveryName) == 0) {
        return kFits;
    }
    int n = 0;
    int p = 0;
    for (;;) {
        while (name[n] == pattern[p] && name[n] != '.' && name[n] != '\0') {
            ++n;
            ++p;
        }
        if (name[n] != pattern[p]) {
            const char pattern_char = pattern[p];
            if (pattern_char == '?') {
                // Where the name's base or extension has ended, a '?' stands for nothing.
                ++p;
                if (name[n] != '.' && name[n] != '\0') {
                    ++n;
                }
                continue;
            }
            if (pattern_char == '*') {
                if (!resolve_star(name, pattern, n, p)) {
                    return kNoFit;
                }
            } else if (pattern_char == '.' && pattern[p + 1] == '*' && name[n] == '\0') {
                p += 2;
            } else {
                return kNoFit;
            }
        }
        if (name[n] == '\0' && pattern[p] == '\0') {
            return kFits;
        }
        if (name[n] == '.') {
            ++n;
        }
        if (pattern[p] == '.' || pattern[p] == '*') {
            ++p;
        }
    }
}

void make_vowelless_form(const char* text, int start, char* form) {
    int length = 0;
    for (int i = start; i <= kLastFieldPosition && text[i] != '\0'; ++i) {
        const char c = dos_upper(text[i]);
        if (is_vowel(c)) {
            continue;
        }
        // A base or extension left empty by the vowels becomes '*', so that in a pattern it
        // takes any base or extension.
        if (length == 0 && c == '.') {
            append_bounded(form, kFormSize, length, '*');
        }
        append_bounded(form, kFormSize, length, c);
    }
    if (length > 0 && form[length - 1] == '.') {
        append_bounded(form, kFormSize, length, '*');
    }
    form[length] = '\0';
}

int match_vowelless(const char* name, const char* pattern) {
    char pattern_form[kFormSize];
    make_pattern_form(pattern, pattern_form);
    return vowelless_fits(name, pattern_form);
}

int match_in_order(const char* name, const char* pattern) {
    int p = 1;
    for (int n = 0; n <= kLastFieldPosition; ++n) {
        const char pattern_char = pattern[p];
        if (is_in_order_wildcard(pattern_char)) {
            // Takes this position unseen, even the name's NUL or the bytes after it.
            ++p;
            continue;
        }
        if (name[n] == '\0') {
            return pattern_char == '\0' ? kFits : kNoFit;
        }
        if (name[n] == pattern_char) {
            ++p;
        }
    }
    return kNoFit;
}

int match_by_key(const char* name, const char* pattern) {
    KeyPattern key;
    make_key_pattern(pattern, &key);
    return key_fits(name, key);
}

// A "sounds like" key of the base name, so that a user can find a file whose exact spelling they
// do not remember: SMITH and SMYTHE share the key S53. Only letters and digits count. The first
// one is kept as it is; each later letter becomes its sound code, a run of equal codes is written
// once, vowels (and Y) end such a run, H and W are passed over without ending it, and a digit is
// always written as itself and ends the run.
void make_name_key(char* key, const char* text) {
    int length = 0;
    each_key_character(text, [&](char c) {
        append_bounded(key, kKeySize, length, c);
        return length < kKeySize - 1;  // what follows would be dropped
    });
    key[length] = '\0';
}

namespace {

// "*." and one or more characters that are neither wildcards nor dots.
bool is_star_dot_plain(const char* pattern) {
    if (pattern[0] != '*' || pattern[1] != '.' || pattern[2] == '\0') return false;
    for (const char* c = pattern + 2; *c != '\0'; ++c) {
        if (*c == '*' || *c == '?' || *c == '.') return false;
    }
    return true;
}

}  // namespace

void prepare_pattern(const char* pattern, PreparedPattern* prepared) {
    bytes::copy_text(prepared->working_copy, kWorkingCopySize, pattern);
    // Only what the pattern's form uses: the others would read a pattern that is too short.
    const char mode = prepared->working_copy[0];
    if (mode == kKeyMode || mode == kCombinedMode) {
        // Key matching drops the mode character like every other "~"; the combined form puts
        // one in place of its "^" first.
        char key_copy[kWorkingCopySize];
        bytes::copy_text(key_copy, kWorkingCopySize, prepared->working_copy);
        key_copy[0] = kKeyMode;
        make_key_pattern(key_copy, &prepared->key);
    }
    if (mode == kVowellessMode || mode == kCombinedMode) {
        make_pattern_form(prepared->working_copy, prepared->pattern_form);
    }
    prepared->extension_only = nullptr;
    prepared->extension_word = 0;
    prepared->extension_mask = 0;
    if (is_star_dot_plain(prepared->working_copy)) {
        prepared->extension_only = prepared->working_copy + 2;
        const std::size_t length = std::strlen(prepared->extension_only);
        if (length <= kShortExtension) {
            prepared->extension_mask = bytes::kept_bytes(~bytes::Word{0}, length + 1, '\0');
            prepared->extension_word =
                bytes::load_four(prepared->extension_only) & prepared->extension_mask;
        }
    }
    prepared->in_order_step_count = 0;
    if (mode == kInOrderMode || mode == kCombinedMode) {
        const char* const steps = prepared->working_copy + 1;
        const std::size_t count = std::strlen(steps);
        if (count < static_cast<std::size_t>(kNameFieldSize)) {
            for (std::size_t i = 0; i < count; ++i) {
                prepared->in_order_steps[i] = is_in_order_wildcard(steps[i]) ? kAnyPosition : steps[i];
                prepared->in_order_lanes[i] = lanes_of(steps[i]);
            }
            prepared->in_order_step_count = static_cast<int>(count);
        } else {
            prepared->in_order_step_count = -1;
        }
    }
    prepared->form = PatternForm::kOther;
    if (std::strcmp(prepared->working_copy, kEveryName) == 0) {
        prepared->form = PatternForm::kEveryName;
    } else if (prepared->extension_mask != 0) {
        prepared->form = PatternForm::kShortExtension;
    } else if (mode == kInOrderMode) {
        prepared->form = PatternForm::kInOrder;
    }
}

namespace {

// The star takes the base, which holds no dot, and the plain text after the pattern's dot must
// then be the whole rest of the name. Read straight from the 13-byte field, which ends at its
// NUL or its last byte. A name that begins with "*" meets the pattern's star as a plain
// character first: the walk decides that one (see match_prepared).
int fits_extension_only(const char* field, const char* extension) {
    std::size_t at = 0;
    while (at < kNameFieldSize && field[at] != '\0' && field[at] != '.') ++at;
    if (at == kNameFieldSize || field[at] != '.') return kNoFit;
    for (++at;; ++at, ++extension) {
        const char c = at < kNameFieldSize ? field[at] : '\0';
        if (c != *extension) return kNoFit;
        if (c == '\0') return kFits;
    }
}

}  // namespace

// Most names begin with an upper-case letter, which is then the first character of the key
// (a digit too): one byte rejects them. The vowel-less form's first character is found
// without making the form. Run for every record, so inline.
QUORVEL_ALWAYS_INLINE bool key_rejects_at_once(const char* name, const KeyPattern& key) {
    const char c = name[0];
    return ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && c != key.base_key[0];
}

QUORVEL_ALWAYS_INLINE bool vowelless_rejects_at_once(const char* name, const char* pattern_form) {
    if (is_wildcard_or_separator(pattern_form[0])) return false;
    const char first = first_of_vowelless_form(name);
    return first != '\0' && first != pattern_form[0];
}

// Out of line: its copy of the name costs a stack guard, which the quick decisions of
// match_prepared_form should not pay for every record.
QUORVEL_NEVER_INLINE int match_copied(const char* name, const PreparedPattern& prepared) {
    char name_text[kNameFieldSize + 1];
    std::memcpy(name_text, name, kNameFieldSize);
    name_text[kNameFieldSize] = '\0';
    const char* pattern = prepared.working_copy;
    switch (pattern[0]) {
        case kKeyMode:
            return key_fits(name_text, prepared.key);
        case kVowellessMode:
            return vowelless_fits(name_text, prepared.pattern_form);
        case kInOrderMode:
            return in_order_fits(name_text, prepared);
        case kCombinedMode:
            if (key_fits(name_text, prepared.key) == kFits) return kFits;
            if (vowelless_fits(name_text, prepared.pattern_form) == kFits) return kFits;
            return in_order_fits(name_text, prepared) == kFits ? kFits : kNoFit;
        default:
            return match_wildcard(name_text, pattern);
    }
}

int match_prepared_form(const char* name, const PreparedPattern& prepared) {
    if (prepared.form == PatternForm::kEveryName) return kFits;
    // A plain EXT needs no copy of the name.
    if (prepared.extension_only && name[0] != '*') {
        return fits_extension_only(name, prepared.extension_only);
    }
    // What each form needs of the name's first byte or of its bytes at all, before the copy.
    switch (prepared.working_copy[0]) {
        case kKeyMode:
            if (key_rejects_at_once(name, prepared.key)) return kNoFit;
            break;
        case kVowellessMode:
            if (vowelless_rejects_at_once(name, prepared.pattern_form)) return kNoFit;
            break;
        case kInOrderMode:
            return in_order_fits(name, prepared);
        case kCombinedMode:
            if (key_rejects_at_once(name, prepared.key) &&
                vowelless_rejects_at_once(name, prepared.pattern_form)) {
                return in_order_fits(name, prepared);
            }
            break;
        default:
            break;
    }
    return match_copied(name, prepared);
}

}  // namespace match
