// Strict readers of what the export writes, for the export target to check each writer by
// reading its output back: JSON (RFC 8259, one value), CSV (RFC 4180, every record ended by
// CRLF), TSV (a line a record, tab between fields, the export's backslash escapes), and the
// promises every format makes of its bytes. Each reader returns false with a short reason.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

struct JsonValue {
    enum Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
    Kind kind = kNull;
    bool boolean = false;
    std::string text;  // a number as written, a string decoded
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in their order
};

// One JSON value from `at`, with the whitespace around it; *at is left after it.
bool read_json(const std::string& text, std::size_t* at, JsonValue* value, std::string* problem);
// The whole text is one JSON value.
bool read_json_text(const std::string& text, JsonValue* value, std::string* problem);

using Records = std::vector<std::vector<std::string>>;

// Fields unquoted and undoubled. Only CR LF inside quotes and as the end of a record, and no
// other byte below 0x20 anywhere.
bool read_csv(const std::string& text, Records* records, std::string* problem);
// Fields unescaped (\\ \t \n \r and \uXXXX). No byte below 0x20 but the tab between fields and
// the LF that ends each line.
bool read_tsv(const std::string& text, Records* records, std::string* problem);

// Well-formed UTF-8 with no control character raw but those in `allowed` (of C0), and none of
// DEL, C1 or the line and paragraph separators.
bool clean_utf8(const std::string& text, const char* allowed, std::string* problem);

// Whether a text holds a character that a format without escapes (CSV) writes in another
// form: a control other than CR and LF, DEL, C1, the line and paragraph separators.
bool holds_escaped_control(const std::string& text);

}  // namespace fuzz
