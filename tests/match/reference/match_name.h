// What match_name decides, composed of its step functions alone: the reference that the
// prepared forms, with their early rejections, are held to by the tests and the fuzz target.
#pragma once

#include <cstring>

#include "match/match_name.h"

namespace reference {

// `field` is a whole 13-byte name field; `pattern` a NUL-terminated text.
inline int reference_match(const char* field, const char* pattern) {
    char name[match::kNameFieldSize + 1];
    std::memcpy(name, field, match::kNameFieldSize);
    name[match::kNameFieldSize] = '\0';
    // The steps read a working copy of the pattern, cut as the matcher cuts it.
    char copy[match::kWorkingCopySize];
    std::strncpy(copy, pattern, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    switch (copy[0]) {
        case match::kKeyMode:
            return match::match_by_key(name, copy);
        case match::kVowellessMode:
            return match::match_vowelless(name, copy);
        case match::kInOrderMode:
            return match::match_in_order(field, copy);
        case match::kCombinedMode: {
            // The key step takes the pattern with a key mode character in place of the "^".
            char key_copy[sizeof copy];
            std::memcpy(key_copy, copy, sizeof copy);
            key_copy[0] = match::kKeyMode;
            if (match::match_by_key(name, key_copy) == 0) return 0;
            if (match::match_vowelless(name, copy) == 0) return 0;
            return match::match_in_order(field, copy) == 0 ? 0 : 1;
        }
        default:
            return match::match_wildcard(name, copy);
    }
}

}  // namespace reference
