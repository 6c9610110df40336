// CSV (RFC 4180), TSV, JSON Lines and JSON. Every text is UTF-8; a control character is never
// written as it is: JSON has its \u escapes, TSV escapes tab, line ends and the backslash, and
// CSV, which has no escapes, carries line ends inside quotes and writes the other controls as
// JSON would (\u001b), so that no exported text can drive a terminal.
#include <cstring>
#include <initializer_list>

#include "export/columns.h"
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

// What a format writes for the ASCII bytes it treats itself; every other control character
// is written as a \u escape.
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
    bool special(unsigned char c) const { return special_[c]; }
    const char* text(unsigned char c) const { return c < 0x80 ? text_[c] : nullptr; }

  private:
    bool special_[256] = {};
    const char* text_[128] = {};
};

const Escapes kCsvQuoted = {{'"', "\"\""}, {'\r', "\r"}, {'\n', "\n"}};
const Escapes kCsvPlain = {};
const Escapes kTsv = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};
const Escapes kJson = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
// Inside a script element of a page, where no text may end the element or open a comment.
const Escapes kJsonInHtml = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"},
                             {'\t', "\\t"},  {'<', "\\u003c"}, {'>', "\\u003e"}, {'&', "\\u0026"}};

// Writes `text`, copying runs of plain bytes whole.
void write_escaped(Output* out, const char* text, std::size_t length, const Escapes& escapes) {
    const char* end = text + length;
    const char* run = text;
    const char* at = text;
    while (at < end) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (!escapes.special(c)) {
            ++at;
            continue;
        }
        out->write(run, static_cast<std::size_t>(at - run));
        std::size_t width = 1;
        if (const char* replacement = escapes.text(c)) {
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

}  // namespace

void put_integer(Output* out, std::int64_t value) {
    char digits[24];
    char* at = digits + sizeof digits;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    out->write(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

void put_json_string(Output* out, const char* text, std::size_t length, JsonPlace place) {
    out->put('"');
    write_escaped(out, text, length, place == JsonPlace::kInHtml ? kJsonInHtml : kJson);
    out->put('"');
}

namespace {

// CSV and TSV: one line of fields, a header line first.
class DelimitedWriter : public FormatWriter {
  public:
    explicit DelimitedWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        columns_ = column_count(head.raw);
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c > 0) out_->put(separator());
            out_->write(kColumns[c].name);
        }
        out_->write(line_end());
        return true;
    }
    bool row(const ExportRow& row) override {
        for (std::size_t c = 0; c < columns_; ++c) {
            if (c > 0) out_->put(separator());
            const Value value = kColumns[c].value(row);
            switch (value.kind) {
                case Value::kNull: break;
                case Value::kInteger: put_integer(out_, value.integer); break;
                case Value::kBoolean: out_->write(value.integer ? "true" : "false"); break;
                case Value::kText: put_text(value.text, value.length); break;
            }
        }
        out_->write(line_end());
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  protected:
    virtual char separator() const = 0;
    virtual const char* line_end() const = 0;
    virtual void put_text(const char* text, std::size_t length) = 0;
    Output* out_;

  private:
    std::size_t columns_ = 0;
};

class CsvWriter : public DelimitedWriter {
  public:
    using DelimitedWriter::DelimitedWriter;

  protected:
    char separator() const override { return ','; }
    const char* line_end() const override { return "\r\n"; }
    void put_text(const char* text, std::size_t length) override {
        bool quoted = false;
        for (std::size_t i = 0; i < length && !quoted; ++i) {
            quoted = text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
        }
        if (quoted) out_->put('"');
        write_escaped(out_, text, length, quoted ? kCsvQuoted : kCsvPlain);
        if (quoted) out_->put('"');
    }
};

class TsvWriter : public DelimitedWriter {
  public:
    using DelimitedWriter::DelimitedWriter;

  protected:
    char separator() const override { return '\t'; }
    const char* line_end() const override { return "\n"; }
    void put_text(const char* text, std::size_t length) override {
        write_escaped(out_, text, length, kTsv);
    }
};

void put_json_object(Output* out, const ExportRow& row, std::size_t columns) {
    out->put('{');
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) out->put(',');
        out->put('"');
        out->write(kColumns[c].name);
        out->write("\":", 2);
        const Value value = kColumns[c].value(row);
        switch (value.kind) {
            case Value::kNull: out->write("null", 4); break;
            case Value::kInteger: put_integer(out, value.integer); break;
            case Value::kBoolean: out->write(value.integer ? "true" : "false"); break;
            case Value::kText: put_json_string(out, value.text, value.length); break;
        }
    }
    out->put('}');
}

// One object a line: each line stands alone, so the rows stream.
class JsonLinesWriter : public FormatWriter {
  public:
    explicit JsonLinesWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        columns_ = column_count(head.raw);
        return true;
    }
    bool row(const ExportRow& row) override {
        put_json_object(out_, row, columns_);
        out_->put('\n');
        return true;
    }
    bool end(const ExportTotals&) override { return true; }
    std::string error() const override { return ""; }

  private:
    Output* out_;
    std::size_t columns_ = 0;
};

// One array of the same objects, a row a line.
class JsonWriter : public FormatWriter {
  public:
    explicit JsonWriter(Output* out) : out_(out) {}
    bool begin(const ExportHead& head) override {
        columns_ = column_count(head.raw);
        out_->write("[\n", 2);
        return true;
    }
    bool row(const ExportRow& row) override {
        if (rows_++ > 0) out_->write(",\n", 2);
        put_json_object(out_, row, columns_);
        return true;
    }
    bool end(const ExportTotals&) override {
        out_->write(rows_ > 0 ? "\n]\n" : "]\n");
        return true;
    }
    std::string error() const override { return ""; }

  private:
    Output* out_;
    std::size_t columns_ = 0;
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
