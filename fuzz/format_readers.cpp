/*
 * Strict parsers that turn JSON, CSV and TSV text into values or records, with two scans for
 * control characters in text. JSON goes through a recursive reader that moves one byte position
 * forward through the text, while CSV and TSV are read in a single pass, record by record. A
 * parser stops at the first breach of its format, and fail then stores what was wrong with its
 * byte position. Results are filled in as reading goes on, so after a false return they may hold
 * the part read so far. UTF-8 decoding and hex digits have one helper each, shared by the parsers
 * and the scans.
 */
#include "fuzz/format_readers.h"

#include <cstdint>
#include <cstring>

namespace fuzz {
namespace {

// Deep enough for every export (an array of objects); a bound against runaway recursion.
constexpr int kMostDepth = 16;

// Returns false in all cases, so that a caller can report and leave in one statement. The position
// counts bytes from zero, not characters or lines.
bool fail(std::string* problem, const std::string& what, std::size_t at) {
    *problem = what + " at byte " + std::to_string(at);
    return false;
}

// Writes the shortest form: the lead byte carries the top bits and each later byte six more.
// U+00E9 becomes C3 A9, since E9 >> 6 is 3 and the low six bits are 29 hex. The code point is not
// checked here.
void append_utf8(std::uint32_t code_point, std::string* out) {
    if (code_point < 0x80) {
        *out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out += static_cast<char>(0xc0 | code_point >> 6);
        *out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        *out += static_cast<char>(0xe0 | code_point >> 12);
        *out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
        *out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        *out += static_cast<char>(0xf0 | code_point >> 18);
        *out += static_cast<char>(0x80 | (code_point >> 12 & 0x3f));
        *out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
        *out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

// Four hex digits at `at`.
bool read_hex4(const std::string& text, std::size_t at, std::uint32_t* value) {
    // Checked first, so that the loop below needs no bounds test of its own. The caller's position
    // is not moved; it steps over the four digits itself.
    if (at + 4 > text.size()) return false;
    *value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // No range matched, so the character is no hex digit. The value then holds only the digits
        // before it and must not be used.
        if (digit < 0) return false;
        *value = *value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The UTF-8 sequence at `at`: its code point and width, or false for one that is not
// well formed (overlong, a surrogate, above U+10FFFF, cut).
bool next_code_point(const std::string& text, std::size_t at, std::uint32_t* code_point,
                     std::size_t* width) {
    // The caller makes sure that `at` lies inside the text. The cast keeps bytes from 0x80 up from
    // turning negative where char is signed.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        *code_point = lead;
        *width = 1;
        return true;
    }
    // The smallest code point that needs the width found below. C0 80 decodes to 0, which is under
    // 0x80, and so is refused as overlong.
    std::uint32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        *width = 2;
        *code_point = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        *width = 3;
        *code_point = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        *width = 4;
        *code_point = lead & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot lead a sequence. The width is left
        // unwritten here, so a caller that goes on needs a value of its own in it.
        return false;
    }
    if (at + *width > text.size()) return false;
    for (std::size_t i = 1; i < *width; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return false;
        *code_point = *code_point << 6 | (next & 0x3f);
    }
    // The bit patterns alone let too much through: F5 80 80 80 decodes to 0x140000 and is stopped
    // by the upper limit, and ED A0 80 decodes to the surrogate D800.
    return *code_point >= least && *code_point <= 0x10ffff &&
           !(*code_point >= 0xd800 && *code_point <= 0xdfff);
}

// JSON allows just these four as space; isspace would also take a vertical tab or a form feed.
bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_space(const std::string& text, std::size_t* at) {
    while (*at < text.size() && is_json_space(text[*at])) ++*at;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The methods share a cursor, `at`: on success it stands just past what was read, and on failure
// it may have stopped partway. The text and the problem string are borrowed, so both must outlive
// the reader.
class JsonReader {
  public:
    JsonReader(const std::string& text, std::string* problem) : text_(text), problem_(problem) {}

    bool value(std::size_t* at, JsonValue* out, int depth) {
        // The outermost value has depth 0 and scalars count as a level too: a number inside 16
        // nested arrays is at depth 16 and passes, one inside 17 is refused.
        if (depth > kMostDepth) return fail(problem_, "JSON nested too deep", *at);
        skip_space(text_, at);
        if (*at >= text_.size()) return fail(problem_, "JSON ends where a value belongs", *at);
        bool read = false;
        switch (text_[*at]) {
            case '{':
                read = object(at, out, depth);
                break;
            case '[':
                read = array(at, out, depth);
                break;
            case '"':
                out->kind = JsonValue::kString;
                read = string(at, &out->text);
                break;
            case 't':
                read = word(at, "true", out, JsonValue::kBoolean, true);
                break;
            case 'f':
                read = word(at, "false", out, JsonValue::kBoolean, false);
                break;
            case 'n':
                read = word(at, "null", out, JsonValue::kNull, false);
                break;
            default:
                read = number(at, out);
                break;
        }
        // Trailing space is taken here, so array and object can look for a comma or a closing
        // bracket at once, and read_json_text can compare the position with the text's end.
        if (read) skip_space(text_, at);
        return read;
    }

  private:
    bool word(std::size_t* at, const char* spelled, JsonValue* out, JsonValue::Kind kind,
              bool boolean) {
        const std::size_t length = std::strlen(spelled);
        // compare stops at the end of the text, so a cut "tru" is merely unequal. What follows the
        // word is left to the caller: "truex" reads as true and then fails on the x.
        if (text_.compare(*at, length, spelled) != 0) return fail(problem_, "no JSON value", *at);
        out->kind = kind;
        out->boolean = boolean;
        *at += length;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(std::size_t* at, JsonValue* out) {
        // The number is checked but not converted: its spelling is kept, so no precision is lost.
        // From "-0.5e3," the text is "-0.5e3" and the cursor stops at the comma.
        const std::size_t start = *at;
        std::size_t i = *at;
        auto digits = [&]() {
            const std::size_t first = i;
            while (i < text_.size() && is_digit(text_[i])) ++i;
            return i > first;
        };
        if (i < text_.size() && text_[i] == '-') ++i;
        // A leading zero stands alone. In "01" the number ends after the 0, and the 1 left over is
        // then refused by whoever reads on.
        if (i < text_.size() && text_[i] == '0') {
            ++i;
        } else if (!digits()) {
            return fail(problem_, "no JSON value", start);
        }
        if (i < text_.size() && text_[i] == '.') {
            ++i;
            if (!digits()) return fail(problem_, "a JSON fraction without digits", i);
        }
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            ++i;
            if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
            if (!digits()) return fail(problem_, "a JSON exponent without digits", i);
        }
        out->kind = JsonValue::kNumber;
        out->text = text_.substr(start, i - start);
        *at = i;
        return true;
    }

    bool escape(std::size_t* at, std::string* out) {
        const std::size_t start = *at;
        // At least one character must follow the backslash, as the next line reads it.
        if (*at + 1 >= text_.size()) return fail(problem_, "a JSON string cut short", start);
        const char kind = text_[*at + 1];
        *at += 2;
        switch (kind) {
            case '"':
                *out += '"';
                return true;
            case '\\':
                *out += '\\';
                return true;
            case '/':
                *out += '/';
                return true;
            case 'b':
                *out += '\b';
                return true;
            case 'f':
                *out += '\f';
                return true;
            case 'n':
                *out += '\n';
                return true;
            case 'r':
                *out += '\r';
                return true;
            case 't':
                *out += '\t';
                return true;
            case 'u':
                break;
            default:
                return fail(problem_, "an unknown JSON escape", start);
        }
        std::uint32_t unit = 0;
        if (!read_hex4(text_, *at, &unit)) return fail(problem_, "a bad \\u escape", start);
        *at += 4;
        // A low surrogate is valid only as the second half of a pair, and that half is consumed
        // below together with its high one.
        if (unit >= 0xdc00 && unit <= 0xdfff) return fail(problem_, "a lone low surrogate", start);
        if (unit >= 0xd800 && unit <= 0xdbff) {
            std::uint32_t low = 0;
            if (text_.compare(*at, 2, "\\u") != 0 || !read_hex4(text_, *at + 2, &low) ||
                low < 0xdc00 || low > 0xdfff) {
                return fail(problem_, "a lone high surrogate", start);
            }
            *at += 6;
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
        }
        append_utf8(unit, out);
        return true;
    }

    bool string(std::size_t* at, std::string* out) {
        // Cleared first, since characters are appended one by one.
        out->clear();
        ++*at;  // the opening quote
        while (*at < text_.size()) {
            const char c = text_[*at];
            if (c == '"') {
                ++*at;
                return true;
            }
            if (c == '\\') {
                if (!escape(at, out)) return false;
                continue;
            }
            // Without the cast, bytes of 0x80 and above would be negative where char is signed,
            // and all non-ASCII text would count as control bytes. 0x7F passes here, while
            // clean_utf8 refuses it.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail(problem_, "a raw control byte in a JSON string", *at);
            }
            std::uint32_t code_point = 0;
            std::size_t width = 0;
            if (!next_code_point(text_, *at, &code_point, &width)) {
                return fail(problem_, "a JSON string that is not UTF-8", *at);
            }
            // The sequence is well formed by now, so its bytes are copied as they stand instead of
            // being encoded again.
            out->append(text_, *at, width);
            *at += width;
        }
        return fail(problem_, "a JSON string without its end", *at);
    }

    // Items are appended and earlier ones are not cleared, so `out` should come in fresh.
    bool array(std::size_t* at, JsonValue* out, int depth) {
        out->kind = JsonValue::kArray;
        ++*at;
        skip_space(text_, at);
        if (*at < text_.size() && text_[*at] == ']') {
            ++*at;
            return true;
        }
        while (true) {
            out->items.emplace_back();
            // The pointer into the vector stays good during the call, because the recursion adds
            // only to the new item's own lists. After a trailing comma, as in "[1,]", this call
            // meets the bracket and fails with "no JSON value".
            if (!value(at, &out->items.back(), depth + 1)) return false;
            if (*at < text_.size() && text_[*at] == ',') {
                ++*at;
                continue;
            }
            if (*at < text_.size() && text_[*at] == ']') {
                ++*at;
                return true;
            }
            return fail(problem_, "a JSON array without , or ]", *at);
        }
    }

    bool object(std::size_t* at, JsonValue* out, int depth) {
        out->kind = JsonValue::kObject;
        ++*at;
        skip_space(text_, at);
        if (*at < text_.size() && text_[*at] == '}') {
            ++*at;
            return true;
        }
        while (true) {
            skip_space(text_, at);
            if (*at >= text_.size() || text_[*at] != '"') {
                return fail(problem_, "a JSON member without its name", *at);
            }
            std::string name;
            if (!string(at, &name)) return false;
            skip_space(text_, at);
            if (*at >= text_.size() || text_[*at] != ':') {
                return fail(problem_, "a JSON member without :", *at);
            }
            ++*at;
            // Members keep the order of the text, and a repeated name gives a second entry instead
            // of replacing the first.
            out->members.emplace_back(name, JsonValue());
            if (!value(at, &out->members.back().second, depth + 1)) return false;
            if (*at < text_.size() && text_[*at] == ',') {
                ++*at;
                continue;
            }
            if (*at < text_.size() && text_[*at] == '}') {
                ++*at;
                return true;
            }
            return fail(problem_, "a JSON object without , or }", *at);
        }
    }

    const std::string& text_;
    std::string* problem_;
};

bool is_c0(std::uint32_t code_point) {
    return code_point < 0x20;
}

// DEL, the C1 range, and the Unicode line and paragraph separators, which some readers of text
// treat as line breaks.
bool is_other_control(std::uint32_t code_point) {
    return code_point == 0x7f || (code_point >= 0x80 && code_point <= 0x9f) ||
           code_point == 0x2028 || code_point == 0x2029;
}

// One TSV field's escapes undone: \\\\, \\t, \\n, \\r and \\uXXXX; any other backslash stands
// for itself.
bool unescape_tsv(const std::string& field, std::size_t offset, std::string* out,
                  std::string* problem) {
    out->clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            *out += field[i];
            continue;
        }
        // A backslash before anything but an escape's letter is a backslash (a DOS path's).
        if (i + 1 >= field.size()) {
            *out += '\\';
            continue;
        }
        const char kind = field[++i];
        switch (kind) {
            case '\\':
                *out += '\\';
                break;
            case 't':
                *out += '\t';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 'u': {
                std::uint32_t code_point = 0;
                // `i` is on the letter u, so the digits start one further on. After them `i` moves
                // by four to the last digit, and the loop's own step goes past it.
                if (!read_hex4(field, i + 1, &code_point)) {
                    return fail(problem, "a bad TSV \\u escape", offset + i);
                }
                append_utf8(code_point, out);
                i += 4;
                break;
            }
            default:
                *out += '\\';
                // Steps back onto the backslash, so that the loop's increment lands on the
                // character after it and copies it as ordinary text: "C:\WP" comes out unchanged.
                --i;
                break;
        }
    }
    return true;
}

}  // namespace

// Reads one value from `at` on and leaves the position after it and its trailing space, so a
// caller can read several values from one text in turn. What follows is not judged here.
bool read_json(const std::string& text, std::size_t* at, JsonValue* value, std::string* problem) {
    JsonReader reader(text, problem);
    return reader.value(at, value, 0);
}

bool read_json_text(const std::string& text, JsonValue* value, std::string* problem) {
    std::size_t at = 0;
    if (!read_json(text, &at, value, problem)) return false;
    // The whole text must be one value; only white space may come after it.
    return at == text.size() || fail(problem, "more after the JSON value", at);
}

// An empty text gives no records, while a lone CR LF gives one record with one empty field. The
// last record needs its CR LF too.
bool read_csv(const std::string& text, Records* records, std::string* problem) {
    records->clear();
    std::size_t at = 0;
    while (at < text.size()) {
        std::vector<std::string> record;
        while (true) {
            std::string field;
            if (at < text.size() && text[at] == '"') {
                ++at;
                while (true) {
                    if (at >= text.size()) return fail(problem, "a CSV quote without its end", at);
                    const char c = text[at];
                    if (c == '"') {
                        // A doubled quote stands for one quote and the field goes on, so "a""b" in
                        // quotes reads as a"b. A single one ends the field.
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') {
                        return fail(problem, "a raw control byte in a CSV field", at);
                    }
                    field += c;
                    ++at;
                }
            } else {
                // A CR ends the field here and must then be followed by LF. A bare LF does not end
                // it and is refused below as a control byte.
                while (at < text.size() && text[at] != ',' && text[at] != '\r') {
                    const char c = text[at];
                    if (c == '"') return fail(problem, "a quote in an unquoted CSV field", at);
                    if (static_cast<unsigned char>(c) < 0x20) {
                        return fail(problem, "a raw control byte in a CSV field", at);
                    }
                    field += c;
                    ++at;
                }
            }
            record.push_back(field);
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            // Also reached at the end of the text, for instance after a last comma, where the
            // comparison fails and the missing line end is reported.
            if (text.compare(at, 2, "\r\n") == 0) {
                at += 2;
                break;
            }
            return fail(problem, "a CSV field not followed by , or CR LF", at);
        }
        records->push_back(record);
    }
    return true;
}

bool read_tsv(const std::string& text, Records* records, std::string* problem) {
    records->clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) return fail(problem, "a TSV line without its LF", start);
        std::vector<std::string> record;
        std::size_t field_start = start;
        // The loop includes the LF itself, which closes the last field as a tab closes the others.
        // "a\tb\n" yields "a" at the tab and "b" at the LF, and an empty line yields one empty
        // field.
        for (std::size_t i = start; i <= end; ++i) {
            if (i < end && text[i] != '\t') {
                // Tested on the raw bytes, before escapes are undone, so an escaped control passes
                // and a raw one does not. A CR before the LF is refused as well.
                if (static_cast<unsigned char>(text[i]) < 0x20) {
                    return fail(problem, "a raw control byte in a TSV field", i);
                }
                continue;
            }
            std::string field;
            // The field's own start goes along as the offset, so that a bad escape is reported by
            // its place in the whole text.
            if (!unescape_tsv(text.substr(field_start, i - field_start), field_start, &field,
                              problem)) {
                return false;
            }
            record.push_back(field);
            field_start = i + 1;
        }
        records->push_back(record);
        start = end + 1;
    }
    return true;
}

bool clean_utf8(const std::string& text, const char* allowed, std::string* problem) {
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code_point = 0;
        std::size_t width = 0;
        if (!next_code_point(text, at, &code_point, &width)) {
            return fail(problem, "not UTF-8", at);
        }
        // strchr also finds the string's terminating zero, so NUL is tested first; otherwise it
        // would count as allowed. A C0 character is one byte long, so text[at] is the character
        // itself. The allowed list has no say over DEL, C1 or the separators.
        if ((is_c0(code_point) && (code_point == 0 || !std::strchr(allowed, text[at]))) ||
            is_other_control(code_point)) {
            return fail(problem, "a raw control character", at);
        }
        at += width;
    }
    return true;
}

bool holds_escaped_control(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code_point = 0;
        // Starts at 1 because next_code_point writes no width for a byte that cannot lead a
        // sequence; with 0 the loop would stay on that byte for good.
        std::size_t width = 1;
        // CR and LF do not count, but a tab does. Bytes that are not well-formed UTF-8 are stepped
        // over without being reported.
        if (next_code_point(text, at, &code_point, &width) &&
            ((is_c0(code_point) && code_point != '\r' && code_point != '\n') ||
             is_other_control(code_point))) {
            return true;
        }
        at += width;
    }
    return false;
}

}  // namespace fuzz
