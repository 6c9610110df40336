// CSV (RFC 4180), TSV, JSON Lines, JSON and the list of paths. Every text is UTF-8; a control
// character is never written as it is: JSON has its \u escapes, TSV escapes tab and line ends
// (and a backslash only where it would start an escape), and CSV, which has no escapes,
// carries line ends inside quotes and writes the other controls as JSON would (\u001b), so
// that no exported text can drive a terminal.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "exporter/columns.h"
#include "exporter/digits.h"
#include "exporter/format.h"
#include "exporter/json_text.h"
#include "exporter/output.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The code point of the control character that starts at `at`, or -1: C0, DEL and C1, and
// the line and paragraph separators, which end a JavaScript line.
int control_at(const char* at, const char* end, std::size_t* width) {
    const unsigned char c = static_cast<unsigned char>(at[0]);
    if (c < 0x20 || c == 0x7f) {
        *width = 1;
        return c;
    }
    if (c == 0xc2 && end - at >= 2) {
        const unsigned char next = static_cast<unsigned char>(at[1]);
        if (next >= 0x80 && next <= 0x9f) {
            *width = 2;
            return next;
        }
    }
    if (c == 0xe2 && end - at >= 3 && static_cast<unsigned char>(at[1]) == 0x80) {
        const unsigned char last = static_cast<unsigned char>(at[2]);
        if (last == 0xa8 || last == 0xa9) {
            *width = 3;
            return 0x2028 + (last - 0xa8);  // E2 80 A8 is U+2028, E2 80 A9 U+2029
        }
    }
    return -1;
}

char* put_unicode_escape(char* at, int code_point) {
    at[0] = '\\';
    at[1] = 'u';
    at[2] = kHexDigits[(code_point >> 12) & 0xf];
    at[3] = kHexDigits[(code_point >> 8) & 0xf];
    at[4] = kHexDigits[(code_point >> 4) & 0xf];
    at[5] = kHexDigits[code_point & 0xf];
    return at + 6;
}

// What a format writes for the ASCII bytes it treats itself; every other control character is
// written as a \u escape, and the rest is copied as it is. A table, as every byte of every text
// is looked up.
class Escapes {
  public:
    struct Replacement {
        char byte;
        const char* text;
    };
    // backslash_before_escape: a backslash is doubled only where what follows it would read
    // as an escape, and else stands as it is (TSV's DOS paths).
    Escapes(std::initializer_list<Replacement> replacements, bool backslash_before_escape = false)
        : backslash_before_escape_(backslash_before_escape) {
        for (int c = 0; c < 256; ++c) {
            // Lead bytes of C1 and of the separators need a look at what follows.
            special_[c] = c < 0x20 || c == 0x7f || c == 0xc2 || c == 0xe2;
        }
        for (const Replacement& r : replacements) {
            text_[static_cast<unsigned char>(r.byte)] = r.text;
            special_[static_cast<unsigned char>(r.byte)] = true;
        }
        if (backslash_before_escape) special_[static_cast<unsigned char>('\\')] = true;
    }
    bool backslash_before_escape() const { return backslash_before_escape_; }
    bool special(char c) const { return special_[static_cast<unsigned char>(c)]; }
    const char* text(char c) const {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x80 ? text_[byte] : nullptr;
    }

  private:
    bool special_[256] = {};
    const char* text_[128] = {};
    bool backslash_before_escape_;
};

// Whether a backslash before `next` would be read as the start of one of TSV's escapes:
// \\, \t, \n, \r and \u.
bool opens_tsv_escape(char next) {
    return next == '\\' || next == 't' || next == 'n' || next == 'r' || next == 'u';
}

// Line ends stay as they are inside quotes; a bare CSV field holds none.
const Escapes kCsvQuoted = {{'"', "\"\""}, {'\r', "\r"}, {'\n', "\n"}};
const Escapes kCsvBare = {};
const Escapes kTsv = {{{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}}, true};
const Escapes kJson = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
// Inside a script element of a page, where no text may end the element or open a comment.
const Escapes kJsonInHtml = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                             {'\r', "\\r"},  {'\t', "\\t"},  {'<', "\\u003c"},
                             {'>', "\\u003e"}, {'&', "\\u0026"}};

// No escape is longer than six bytes, and none stands for less than one byte of the text.
// (A doubled backslash of TSV is two.)
constexpr std::size_t kMostEscapedBytes = 6;

// TSV's backslashes where nothing else in the text needs a look: each doubled only before a
// letter that would make the two an escape, so that a DOS path comes out as it is.
char* put_tsv_backslashes(char* at, const RowText& text) {
    const char* const end = text.bytes + text.length;
    const char* run = text.bytes;
    const char* search = text.bytes;
    while (const void* found = std::memchr(search, '\\', static_cast<std::size_t>(end - search))) {
        const char* backslash = static_cast<const char*>(found);
        search = backslash + 1;
        if (search == end || !opens_tsv_escape(*search)) continue;
        const std::size_t count = static_cast<std::size_t>(search - run);
        std::memcpy(at, run, count);
        at += count;
        *at++ = '\\';
        run = search;
    }
    const std::size_t count = static_cast<std::size_t>(end - run);
    std::memcpy(at, run, count);
    return at + count;
}

// What each format quotes or escapes, of what a text may hold.
constexpr unsigned kCsvMinds = kHoldsComma | kHoldsQuote | kHoldsControl | kHoldsNonAscii;
constexpr unsigned kTsvMinds = kHoldsBackslash | kHoldsControl | kHoldsNonAscii;
constexpr unsigned kJsonMinds = kHoldsQuote | kHoldsBackslash | kHoldsControl | kHoldsNonAscii;
// A text without these needs its marks only (put_marked); one with them, a look at each byte.
constexpr unsigned kNeedsEveryByte = kHoldsControl | kHoldsNonAscii;

// A row text's bytes sixteen at a time: its buffer reaches past the last whole step, and the
// room reserved for a row past the bytes written.
constexpr std::size_t kCopyStep = 16;
static_assert((kTextRoom - 1 + kCopyStep - 1) / kCopyStep * kCopyStep <= kTextRoom,
              "a row text's last step stays in its buffer");
char* put_row_bytes(char* at, const RowText& text) {
    for (std::size_t i = 0; i < text.length; i += kCopyStep) {
        std::memcpy(at + i, text.bytes + i, kCopyStep);
    }
    return at + text.length;
}

// A row text whose only specials are ASCII characters that the format marks with a byte
// before each (JSON's and TSV's backslash, CSV's doubled quote), as DOS paths are full of
// backslashes: one pass straight into place. With SSE2 sixteen bytes are copied and searched
// at once, while they lie in the text's buffer.
char* put_marked(char* at, const RowText& text, char first, char second, char mark) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i seconds = _mm_set1_epi8(second);
    while (i < text.length && i + kCopyStep <= sizeof text.bytes) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        const std::size_t left = text.length - i;
        unsigned marked = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, firsts), _mm_cmpeq_epi8(bytes, seconds))));
        if (left < kCopyStep) marked &= (1u << left) - 1;
        if (marked == 0) {
            const std::size_t step = left < kCopyStep ? left : kCopyStep;
            at += step;
            i += step;
            continue;
        }
        const std::size_t before = static_cast<std::size_t>(__builtin_ctz(marked));
        at += before;
        *at++ = mark;
        *at++ = text.bytes[i + before];
        i += before + 1;
    }
#endif
    for (; i < text.length; ++i) {
        const char c = text.bytes[i];
        if (c == first || c == second) *at++ = mark;
        *at++ = c;
    }
    return at;
}

// `text` with its escapes, at most kMostEscapedBytes a byte; copies runs of plain bytes whole.
char* put_escaped(char* at, const char* text, std::size_t length, const Escapes& escapes) {
    const char* end = text + length;
    const char* run = text;
    const char* from = text;
    while (from < end) {
        if (!escapes.special(*from)) {
            ++from;
            continue;
        }
        std::memcpy(at, run, static_cast<std::size_t>(from - run));
        at += from - run;
        std::size_t width = 1;
        std::size_t next_width = 1;
        if (*from == '\\' && escapes.backslash_before_escape()) {
            // Doubled before what is written with a backslash first, or before a letter that
            // would make the two an escape.
            const char* next = from + 1;
            *at++ = '\\';
            if (next < end && (opens_tsv_escape(*next) || escapes.text(*next) != nullptr ||
                               control_at(next, end, &next_width) >= 0)) {
                *at++ = '\\';
            }
        } else if (const char* replacement = escapes.text(*from)) {
            const std::size_t count = std::strlen(replacement);
            std::memcpy(at, replacement, count);
            at += count;
        } else {
            const int control = control_at(from, end, &width);
            if (control < 0) {
                std::memcpy(at, from, width);
                at += width;
            } else {
                at = put_unicode_escape(at, control);
            }
        }
        from += width;
        run = from;
    }
    std::memcpy(at, run, static_cast<std::size_t>(end - run));
    return at + (end - run);
}

char* put_bytes(char* at, const char* bytes, std::size_t length) {
    Output::copy(at, bytes, length);
    return at + length;
}

constexpr std::size_t kMostIntegerBytes = 20;  // "-9223372036854775808"

// 10 to the power of each place but the first, which is 0 so that 0 has a digit too.
struct PlaceValues {
    constexpr PlaceValues() : at() {
        std::uint32_t power = 1;
        for (int place = 1; place < 10; ++place) at[place] = power *= 10;
    }
    std::uint32_t at[10];
};
constexpr PlaceValues kPlaceValues;
constexpr std::uint32_t kEightDigits = 100000000;

// The digits of `value`, counted from its bits (1233 / 4096 is just above log10 2).
inline std::size_t digit_count(std::uint32_t value) {
    const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(value | 1));
    const unsigned place = (bits * 1233) >> 12;
    return place + (value >= kPlaceValues.at[place] ? 1 : 0);
}

// `value` (below 10^8) as eight digits, zeros first.
inline void put_eight_digits(char* at, std::uint32_t value) {
    std::memcpy(at, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(at + 4, kDigitQuads.text + 4 * (value % 10000), 4);
}

// `value` (below 10^8) without its leading zeros. Where bytes stand in a word lowest first,
// the eight digits are made in a register and shifted down past the zeros, then stored whole
// (the room reserved for the row reaches past them).
inline char* put_leading_digits(char* at, std::uint32_t value) {
    const std::size_t count = digit_count(value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint32_t high, low;
    std::memcpy(&high, kDigitQuads.text + 4 * (value / 10000), 4);
    std::memcpy(&low, kDigitQuads.text + 4 * (value % 10000), 4);
    std::uint64_t word = std::uint64_t{high} | std::uint64_t{low} << 32;
    word >>= 8 * (8 - count);
    std::memcpy(at, &word, 8);
#else
    char digits[8];
    put_eight_digits(digits, value);
    std::memcpy(at, digits + 8 - count, count);
#endif
    return at + count;
}

inline char* put_unsigned(char* at, std::uint64_t value) {
    if (value < kEightDigits) return put_leading_digits(at, static_cast<std::uint32_t>(value));
    const std::uint64_t high = value / kEightDigits;
    if (high < kEightDigits) {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high));
    } else {
        at = put_leading_digits(at, static_cast<std::uint32_t>(high / kEightDigits));
        put_eight_digits(at, static_cast<std::uint32_t>(high % kEightDigits));
        at += 8;
    }
    put_eight_digits(at, static_cast<std::uint32_t>(value % kEightDigits));
    return at + 8;
}

inline char* put_signed(char* at, std::int64_t value) {
    if (value >= 0) return put_unsigned(at, static_cast<std::uint64_t>(value));
    *at = '-';
    return put_unsigned(at + 1, 0 - static_cast<std::uint64_t>(value));
}

char* put_boolean(char* at, bool value) {
    std::memcpy(at, value ? "true " : "false", 5);
    return at + (value ? 4 : 5);
}

// A whole row goes into room reserved once: every byte of its texts may become an escape, a
// text takes two quotes, and the numbers, stamps and keys stay within kRowFrame.
constexpr std::size_t kRowFrame = 1024;
constexpr std::size_t kMostRowBytes = kRowFrame + 4 * kMostEscapedBytes * kTextRoom +
                                      sizeof(ExportRow::raw) + kCopyStep;
static_assert(kMostRowBytes <= Output::kBufferSize, "a row fits in the output's buffer");
std::size_t row_room(const ExportRow& row) {
    return kRowFrame + kCopyStep + row.raw_length +
           kMostEscapedBytes * (row.directory.length + row.name.length + row.path.length +
                                row.description.length);
}

// A text with the marks only of the characters the JSON formats escape (put_marked) where it
// holds nothing more; else each byte is looked at. Without its quotes.
char* put_json_text(char* at, const RowText& text) {
    if ((text.holds & kJsonMinds) == 0) return put_row_bytes(at, text);
    if ((text.holds & kNeedsEveryByte) == 0) return put_marked(at, text, '"', '\\', '\\');
    return put_escaped(at, text.bytes, text.length, kJson);
}

// Where a writer put the last two texts of a row: the path is then the directory's and the
// name's bytes as they were written, where they were written byte by byte (nothing in them
// that needs every byte looked at, and no quotes of their own).
class WrittenParts {
  public:
    char* put(char* at, const RowText& text, char* (*put_text)(char*, const RowText&)) {
        char* const end = put_text(at, text);
        earlier_ = last_;
        last_ = {at, static_cast<std::size_t>(end - at)};
        return end;
    }
    char* put_joined(char* at) const {
        std::memcpy(at, earlier_.start, earlier_.length);
        std::memcpy(at + earlier_.length, last_.start, last_.length);
        return at + earlier_.length + last_.length;
    }
    bool earlier_ends_with(char c) const {
        return earlier_.length > 0 && earlier_.start[earlier_.length - 1] == c;
    }
    bool last_starts(bool (*test)(char)) const { return last_.length > 0 && test(last_.start[0]); }

  private:
    struct Span {
        const char* start;
        std::size_t length;
    };
    Span earlier_{}, last_{};
};

bool needs_quotes(const char* text, const char* end) {
    for (; text < end; ++text) {
        if (*text == ',' || *text == '"' || *text == '\r' || *text == '\n') return true;
    }
    return false;
}

// A quoted CSV field's content, its quotes doubled.
char* put_csv_quoted(char* at, const RowText& text) {
    if ((text.holds & kNeedsEveryByte) == 0) return put_marked(at, text, '"', '"', '"');
    return put_escaped(at, text.bytes, text.length, kCsvQuoted);
}

struct Csv {
    // A quoted field's quotes stand around the whole path.
    static constexpr bool kJoinsParts = false;
    static constexpr bool kMarksBom = false;
    static constexpr char kSeparator = ',';
    static constexpr char kLineEnd[] = "\r\n";
    static char* put_text(char* at, const RowText& text) {
        if ((text.holds & kCsvMinds) == 0) return put_row_bytes(at, text);
        if ((text.holds & kNeedsEveryByte) == 0 ||
            needs_quotes(text.bytes, text.bytes + text.length)) {
            *at++ = '"';
            at = put_csv_quoted(at, text);
            *at++ = '"';
            return at;
        }
        return put_escaped(at, text.bytes, text.length, kCsvBare);
    }
    static bool joinable(const WrittenParts&) { return false; }
};

struct Tsv {
    static constexpr bool kJoinsParts = true;
    static constexpr bool kMarksBom = false;
    static constexpr char kSeparator = '\t';
    static constexpr char kLineEnd[] = "\n";
    static char* put_text(char* at, const RowText& text) {
        if ((text.holds & kTsvMinds) == 0) return put_row_bytes(at, text);
        if ((text.holds & kNeedsEveryByte) == 0) return put_tsv_backslashes(at, text);
        return put_escaped(at, text.bytes, text.length, kTsv);
    }
    // The directory's last backslash before a name that begins with an escape's letter (a
    // lower-case n) is doubled in the path, though not at the directory's end.
    static bool joinable(const WrittenParts& parts) {
        return !(parts.earlier_ends_with('\\') && parts.last_starts(opens_tsv_escape));
    }
};

// What a spreadsheet would take for a formula: a text that begins with one of these.
bool starts_formula(const RowText& text) {
    if (text.length == 0) return false;
    switch (text.bytes[0]) {
        case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
        default: return false;
    }
}

// CSV or TSV for a spreadsheet (--spreadsheet): a byte-order mark, so that the file is read as
// UTF-8; CR LF; and every text that a spreadsheet would run as a formula made inert with an
// apostrophe before it, as OWASP advises. In CSV every text is quoted too, so that no other
// separator a spreadsheet might guess (a semicolon) splits one into a cell that starts a
// formula. The integers stay numbers: a size of -1 is no formula.
struct SpreadsheetCsv : Csv {
    static constexpr bool kMarksBom = true;
    static char* put_text(char* at, const RowText& text) {
        *at++ = '"';
        if (starts_formula(text)) *at++ = '\'';
        at = (text.holds & kCsvMinds) == 0 ? put_row_bytes(at, text) : put_csv_quoted(at, text);
        *at++ = '"';
        return at;
    }
};

struct SpreadsheetTsv : Tsv {
    static constexpr bool kJoinsParts = false;  // the path may need its own apostrophe
    static constexpr bool kMarksBom = true;
    static constexpr char kLineEnd[] = "\r\n";
    static char* put_text(char* at, const RowText& text) {
        if (starts_formula(text)) *at++ = '\'';
        return Tsv::put_text(at, text);
    }
};

// CSV and TSV: one line of fields, a header line first. Each field is followed by the
// separator, and the row's last one is taken back for the line end.
template <typename Dialect>
class DelimitedWriter : public FormatWriter {
  public:
    explicit DelimitedWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        chosen_ = ChosenColumns(head.columns, head.raw);
        if (Dialect::kMarksBom) out_->write("\xEF\xBB\xBF");
        if (!head.header) return true;
        for (std::size_t c = 0; c < head.columns.size(); ++c) {
            if (c > 0) out_->put(Dialect::kSeparator);
            out_->write(kColumns[head.columns[c]].name);
        }
        out_->write(Dialect::kLineEnd);
        return true;
    }
    bool row(const ExportRow& row) override {
        char* const start = out_->reserve(row_room(row));
        Fields fields{start, {}};
        visit_chosen_columns(row, chosen_, fields);
        char* at = fields.at - 1;
        std::memcpy(at, Dialect::kLineEnd, sizeof Dialect::kLineEnd - 1);
        at += sizeof Dialect::kLineEnd - 1;
        out_->commit(static_cast<std::size_t>(at - start));
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  private:
    struct Fields {
        char* at;
        WrittenParts parts;
        void next(char* end) {
            *end = Dialect::kSeparator;
            at = end + 1;
        }
        void integer(std::int64_t value) { next(put_signed(at, value)); }
        void text(const RowText& value) { next(parts.put(at, value, Dialect::put_text)); }
        void path(const RowText& value) {
            if (Dialect::kJoinsParts && (value.holds & kNeedsEveryByte) == 0 &&
                Dialect::joinable(parts)) {
                next(parts.put_joined(at));
            } else {
                next(Dialect::put_text(at, value));
            }
        }
        void plain(const char* bytes, std::size_t length) { next(put_bytes(at, bytes, length)); }
        void boolean(bool value) { next(put_boolean(at, value)); }
        void stamp(bool valid, const char* bytes, std::size_t length) {
            next(valid ? put_bytes(at, bytes, length) : at);
        }
    };

    Output* out_;
    ChosenColumns chosen_;
};

// A row as one JSON object. What stands before each value, `{"record":` and `,"name":`, is
// the same in every row, so it is put together once.
class JsonObjects {
  public:
    void begin(const ExportHead& head) {
        chosen_ = ChosenColumns(head.columns, head.raw);
        keys_.clear();
        for (std::size_t c = 0; c < head.columns.size(); ++c) {
            const std::string key =
                std::string(c == 0 ? "{\"" : ",\"") + kColumns[head.columns[c]].name + "\":";
            Key made{};
            made.length = key.size() < sizeof made.text ? key.size() : 0;
            std::memcpy(made.text, key.data(), made.length);
            keys_.push_back(made);
        }
    }
    // Into room of row_room(row).
    char* put(char* at, const ExportRow& row) const {
        Members members{at, keys_.data(), {}};
        visit_chosen_columns(row, chosen_, members);
        *members.at++ = '}';
        return members.at;
    }

  private:
    // Padded to whole copy steps, so that each is two fixed-size moves.
    struct Key {
        char text[2 * kCopyStep];
        std::size_t length;
    };
    struct Members {
        char* at;
        const Key* key;
        WrittenParts parts;
        void put_key() {
            std::memcpy(at, key->text, sizeof key->text);
            at += key->length;
            ++key;
        }
        void integer(std::int64_t value) {
            put_key();
            at = put_signed(at, value);
        }
        void text(const RowText& value) {
            put_key();
            *at = '"';
            at = parts.put(at + 1, value, put_json_text);
            *at++ = '"';
        }
        void path(const RowText& value) {
            if ((value.holds & kNeedsEveryByte) != 0) return text(value);
            put_key();
            *at = '"';
            at = parts.put_joined(at + 1);
            *at++ = '"';
        }
        void plain(const char* bytes, std::size_t length) {
            put_key();
            *at = '"';
            at = put_bytes(at + 1, bytes, length);
            *at++ = '"';
        }
        void boolean(bool value) {
            put_key();
            at = put_boolean(at, value);
        }
        void stamp(bool valid, const char* bytes, std::size_t length) {
            if (valid) return plain(bytes, length);
            put_key();
            std::memcpy(at, "null", 4);
            at += 4;
        }
    };

    std::vector<Key> keys_;
    ChosenColumns chosen_;
};

// One object a line: each line stands alone, so the rows stream.
class JsonLinesWriter : public FormatWriter {
  public:
    explicit JsonLinesWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        objects_.begin(head);
        return true;
    }
    bool row(const ExportRow& row) override {
        char* const start = out_->reserve(row_room(row));
        char* at = objects_.put(start, row);
        *at++ = '\n';
        out_->commit(static_cast<std::size_t>(at - start));
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  private:
    Output* out_;
    JsonObjects objects_;
};

// One array of the same objects, a row a line.
class JsonWriter : public FormatWriter {
  public:
    explicit JsonWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        objects_.begin(head);
        out_->write("[\n", 2);
        return true;
    }
    bool row(const ExportRow& row) override {
        char* const start = out_->reserve(row_room(row));
        char* at = start;
        if (rows_++ > 0) {
            std::memcpy(at, ",\n", 2);
            at += 2;
        }
        at = objects_.put(at, row);
        out_->commit(static_cast<std::size_t>(at - start));
        return true;
    }
    bool end(const ExportTotals&) override {
        out_->write(rows_ > 0 ? "\n]\n" : "]\n");
        return true;
    }
    std::string error() const override { return ""; }

  private:
    Output* out_;
    JsonObjects objects_;
    std::int64_t rows_ = 0;
};

// --null: each row's path and a NUL, for xargs -0; its control characters written as CSV
// writes them, so that the list cannot drive a terminal either.
class PathsWriter : public FormatWriter {
  public:
    explicit PathsWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead&) override { return true; }
    bool row(const ExportRow& row) override {
        char* const start = out_->reserve(row_room(row));
        char* at = (row.path.holds & kNeedsEveryByte) == 0
                       ? put_row_bytes(start, row.path)
                       : put_escaped(start, row.path.bytes, row.path.length, kCsvBare);
        *at++ = '\0';
        out_->commit(static_cast<std::size_t>(at - start));
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  private:
    Output* out_;
};

// A piece of a long text that fits the output's buffer escaped; it ends before a byte that
// starts a character, so that no sequence an escape stands for is cut, and not after a
// backslash, whose TSV escape depends on the byte after it.
constexpr std::size_t kEscapedPiece = 4096;
static_assert(kMostEscapedBytes * kEscapedPiece <= Output::kBufferSize, "a piece fits");
std::size_t piece_length(const char* text, std::size_t length) {
    if (length <= kEscapedPiece) return length;
    std::size_t cut = kEscapedPiece;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80; ++back)
        --cut;
    while (cut > 1 && text[cut - 1] == '\\') --cut;
    return cut;
}

// A text of any length escaped straight into the output, a piece at a time.
void put_escaped_pieces(Output* out, const char* text, std::size_t length, const Escapes& escapes) {
    while (length > 0) {
        const std::size_t piece = piece_length(text, length);
        char* const start = out->reserve(kMostEscapedBytes * piece);
        out->commit(static_cast<std::size_t>(put_escaped(start, text, piece, escapes) - start));
        text += piece;
        length -= piece;
    }
}

}  // namespace

void put_json_text(Output* out, const char* text, std::size_t length, JsonPlace place) {
    put_escaped_pieces(out, text, length, place == JsonPlace::kInHtml ? kJsonInHtml : kJson);
}

void put_json_string(Output* out, const char* text, std::size_t length, JsonPlace place) {
    out->put('"');
    put_json_text(out, text, length, place);
    out->put('"');
}

void put_delimited_text(Output* out, Format format, const char* text, std::size_t length) {
    const bool quoted = format == Format::kCsv && needs_quotes(text, text + length);
    if (quoted) out->put('"');
    put_escaped_pieces(out, text, length,
                       format == Format::kTsv ? kTsv : quoted ? kCsvQuoted : kCsvBare);
    if (quoted) out->put('"');
}

void put_integer(Output* out, std::int64_t value) {
    // The leading digits are stored as a word of eight bytes.
    char* const start = out->reserve(kMostIntegerBytes + 8);
    out->commit(static_cast<std::size_t>(put_signed(start, value) - start));
}

std::unique_ptr<FormatWriter> make_text_writer(Format format, bool spreadsheet, Output* output) {
    switch (format) {
        case Format::kCsv:
            if (spreadsheet) return std::make_unique<DelimitedWriter<SpreadsheetCsv>>(output);
            return std::make_unique<DelimitedWriter<Csv>>(output);
        case Format::kTsv:
            if (spreadsheet) return std::make_unique<DelimitedWriter<SpreadsheetTsv>>(output);
            return std::make_unique<DelimitedWriter<Tsv>>(output);
        case Format::kPaths: return std::make_unique<PathsWriter>(output);
        case Format::kJsonLines: return std::make_unique<JsonLinesWriter>(output);
        case Format::kJson: return std::make_unique<JsonWriter>(output);
        case Format::kHtml: return make_html_writer(output);
        default: return nullptr;
    }
}

}  // namespace exporter
