// CSV (RFC 4180), TSV, JSON Lines and JSON. Every text is UTF-8; a control character is never
// written as it is: JSON has its \u escapes, TSV escapes tab, line ends and the backslash, and
// CSV, which has no escapes, carries line ends inside quotes and writes the other controls as
// JSON would (\u001b), so that no exported text can drive a terminal.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "export/columns.h"
#include "export/digits.h"
#include "export/format.h"
#include "export/json_text.h"
#include "export/output.h"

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

void put_unicode_escape(Output* out, int code_point) {
    char* at = out->reserve(6);
    at[0] = '\\';
    at[1] = 'u';
    at[2] = kHexDigits[(code_point >> 12) & 0xf];
    at[3] = kHexDigits[(code_point >> 8) & 0xf];
    at[4] = kHexDigits[(code_point >> 4) & 0xf];
    at[5] = kHexDigits[code_point & 0xf];
    out->commit(6);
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
    Escapes(std::initializer_list<Replacement> replacements) {
        for (int c = 0; c < 256; ++c) {
            // Lead bytes of C1 and of the separators need a look at what follows.
            special_[c] = c < 0x20 || c == 0x7f || c == 0xc2 || c == 0xe2;
        }
        for (const Replacement& r : replacements) {
            text_[static_cast<unsigned char>(r.byte)] = r.text;
            special_[static_cast<unsigned char>(r.byte)] = true;
        }
    }
    bool special(char c) const { return special_[static_cast<unsigned char>(c)]; }
    const char* text(char c) const {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x80 ? text_[byte] : nullptr;
    }

  private:
    bool special_[256] = {};
    const char* text_[128] = {};
};

// Line ends stay as they are inside quotes; a bare CSV field holds none.
const Escapes kCsvQuoted = {{'"', "\"\""}, {'\r', "\r"}, {'\n', "\n"}};
const Escapes kCsvBare = {};
const Escapes kTsv = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};
const Escapes kJson = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
// Inside a script element of a page, where no text may end the element or open a comment.
const Escapes kJsonInHtml = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                             {'\r', "\\r"},  {'\t', "\\t"},  {'<', "\\u003c"},
                             {'>', "\\u003e"}, {'&', "\\u0026"}};

// What each format quotes or escapes, of what a text may hold.
constexpr unsigned kCsvMinds = kHoldsComma | kHoldsQuote | kHoldsControl | kHoldsNonAscii;
constexpr unsigned kTsvMinds = kHoldsBackslash | kHoldsControl | kHoldsNonAscii;
constexpr unsigned kJsonMinds = kHoldsQuote | kHoldsBackslash | kHoldsControl | kHoldsNonAscii;
// A text without these needs its marks only (put_marked); one with them, a look at each byte.
constexpr unsigned kNeedsEveryByte = kHoldsControl | kHoldsNonAscii;

// A text whose only specials are ASCII characters that the format marks with a byte before
// each (JSON's and TSV's backslash, CSV's doubled quote), as DOS paths are full of backslashes:
// one pass straight into the output.
void put_marked(Output* out, const char* text, std::size_t length, char first, char second,
                char mark) {
    char* const start = out->reserve(2 * length);
    char* at = start;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == first || c == second) *at++ = mark;
        *at++ = c;
    }
    out->commit(static_cast<std::size_t>(at - start));
}

// Writes `text`, copying runs of plain bytes whole.
void write_escaped(Output* out, const char* text, std::size_t length, const Escapes& escapes) {
    const char* end = text + length;
    const char* run = text;
    const char* at = text;
    while (at < end) {
        if (!escapes.special(*at)) {
            ++at;
            continue;
        }
        out->write(run, static_cast<std::size_t>(at - run));
        std::size_t width = 1;
        if (const char* replacement = escapes.text(*at)) {
            out->write(replacement);
        } else {
            const int control = control_at(at, end, &width);
            if (control < 0) {
                out->write(at, width);
            } else {
                put_unicode_escape(out, control);
            }
        }
        at += width;
        run = at;
    }
    out->write(run, static_cast<std::size_t>(end - run));
}

constexpr std::size_t kMostIntegerBytes = 20;  // "-9223372036854775808"

// A text with the marks only of the characters the JSON formats escape (put_marked) where it
// holds nothing more; else each byte is looked at.
void put_json_text(Output* out, const char* text, std::size_t length, unsigned holds) {
    out->put('"');
    if ((holds & kNeedsEveryByte) == 0) {
        put_marked(out, text, length, '"', '\\', '\\');
    } else {
        write_escaped(out, text, length, kJson);
    }
    out->put('"');
}

}  // namespace

void put_json_string(Output* out, const char* text, std::size_t length, JsonPlace place) {
    out->put('"');
    write_escaped(out, text, length, place == JsonPlace::kInHtml ? kJsonInHtml : kJson);
    out->put('"');
}

void put_integer(Output* out, std::int64_t value) {
    char digits[kMostIntegerBytes];
    char* at = digits + sizeof digits;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    while (magnitude >= 100) {
        at -= 2;
        put_two_digits(at, static_cast<unsigned>(magnitude % 100));
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        at -= 2;
        put_two_digits(at, static_cast<unsigned>(magnitude));
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--at = '-';
    out->write(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

namespace {

// CSV and TSV: one line of fields, a header line first.
class DelimitedWriter : public FormatWriter {
  public:
    DelimitedWriter(Output* out, char separator, const char* line_end, unsigned minds)
        : out_(out), separator_(separator), line_end_(line_end), minds_(minds) {}
    bool begin(const ExportHead& head) override {
        columns_ = column_count(head.raw);
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c > 0) out_->put(separator_);
            out_->write(kColumns[c].name);
        }
        out_->write(line_end_);
        return true;
    }
    bool row(const ExportRow& row) override {
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c > 0) out_->put(separator_);
            const Value value = kColumns[c].value(row);
            switch (value.kind) {
                case Value::kNull: break;
                case Value::kInteger: put_integer(out_, value.integer); break;
                case Value::kBoolean: out_->write(value.integer ? "true" : "false"); break;
                case Value::kText:
                    if ((value.holds & minds_) == 0) {
                        out_->write(value.text, value.length);
                    } else {
                        put_text(value.text, value.length, value.holds);
                    }
                    break;
            }
        }
        out_->write(line_end_);
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  protected:
    // A text that holds something the format minds; `holds` says what.
    virtual void put_text(const char* text, std::size_t length, unsigned holds) = 0;
    Output* out_;

  private:
    const char separator_;
    const char* const line_end_;
    const unsigned minds_;
    std::size_t columns_ = 0;
};

bool needs_quotes(const char* text, const char* end) {
    for (; text < end; ++text) {
        if (*text == ',' || *text == '"' || *text == '\r' || *text == '\n') return true;
    }
    return false;
}

class CsvWriter : public DelimitedWriter {
  public:
    explicit CsvWriter(Output* out) : DelimitedWriter(out, ',', "\r\n", kCsvMinds) {}

  protected:
    void put_text(const char* text, std::size_t length, unsigned holds) override {
        if ((holds & kNeedsEveryByte) == 0) {
            out_->put('"');
            put_marked(out_, text, length, '"', '"', '"');
            out_->put('"');
            return;
        }
        const bool quoted = needs_quotes(text, text + length);
        if (quoted) out_->put('"');
        write_escaped(out_, text, length, quoted ? kCsvQuoted : kCsvBare);
        if (quoted) out_->put('"');
    }
};

class TsvWriter : public DelimitedWriter {
  public:
    explicit TsvWriter(Output* out) : DelimitedWriter(out, '\t', "\n", kTsvMinds) {}

  protected:
    void put_text(const char* text, std::size_t length, unsigned holds) override {
        if ((holds & kNeedsEveryByte) == 0) {
            put_marked(out_, text, length, '\\', '\\', '\\');
            return;
        }
        write_escaped(out_, text, length, kTsv);
    }
};

// A row as one JSON object. What stands before each value, `{"record":` and `,"name":`, is
// the same in every row, so it is put together once.
class JsonObjects {
  public:
    void begin(bool raw) {
        keys_.clear();
        for (std::size_t c = 0; c < column_count(raw); ++c)
            keys_.push_back(std::string(c == 0 ? "{\"" : ",\"") + kColumns[c].name + "\":");
    }
    void put(Output* out, const ExportRow& row) const {
        for (std::size_t c = 0; c < keys_.size(); ++c) {
            out->write(keys_[c].data(), keys_[c].size());
            const Value value = kColumns[c].value(row);
            switch (value.kind) {
                case Value::kNull: out->write("null", 4); break;
                case Value::kInteger: put_integer(out, value.integer); break;
                case Value::kBoolean: out->write(value.integer ? "true" : "false"); break;
                case Value::kText:
                    if ((value.holds & kJsonMinds) == 0) {
                        out->put('"');
                        out->write(value.text, value.length);
                        out->put('"');
                    } else {
                        put_json_text(out, value.text, value.length, value.holds);
                    }
                    break;
            }
        }
        out->put('}');
    }

  private:
    std::vector<std::string> keys_;
};

// One object a line: each line stands alone, so the rows stream.
class JsonLinesWriter : public FormatWriter {
  public:
    explicit JsonLinesWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        objects_.begin(head.raw);
        return true;
    }
    bool row(const ExportRow& row) override {
        objects_.put(out_, row);
        out_->put('\n');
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
        objects_.begin(head.raw);
        out_->write("[\n", 2);
        return true;
    }
    bool row(const ExportRow& row) override {
        if (rows_++ > 0) out_->write(",\n", 2);
        objects_.put(out_, row);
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

}  // namespace

std::unique_ptr<FormatWriter> make_text_writer(Format format, Output* output) {
    switch (format) {
        case Format::kCsv: return std::make_unique<CsvWriter>(output);
        case Format::kTsv: return std::make_unique<TsvWriter>(output);
        case Format::kJsonLines: return std::make_unique<JsonLinesWriter>(output);
        case Format::kJson: return std::make_unique<JsonWriter>(output);
        case Format::kHtml: return make_html_writer(output);
        default: return nullptr;
    }
}

}  // namespace exporter
