// CSV (RFC 4180), TSV and the list of paths. TSV escapes tab and line ends (and a backslash
// only where it would start an escape); CSV, which has no escapes, carries line ends inside
// quotes and writes the other controls as JSON would (\u001b), so that no exported text can
// drive a terminal.
#include <memory>
#include <string>

#include "exporter/columns.h"
#include "exporter/escaping.h"
#include "exporter/format.h"
#include "exporter/output.h"
#include "exporter/row_writing.h"

namespace exporter {
namespace {

// Line ends stay as they are inside quotes; a bare CSV field holds none.
const Escapes kCsvQuoted = {{'"', "\"\""}, {'\r', "\r"}, {'\n', "\n"}};
const Escapes kCsvBare = {};
const Escapes kTsv = {{{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}}, true};

// TSV's backslashes where nothing else in the text needs a look: each doubled only before a
// letter that would make the two an escape, so that a DOS path comes out as it is.
char* put_tsv_backslashes(char* at, const RowText& text) {
    if (!doubles_tsv_backslash(text.bytes, text.length)) return put_row_bytes(at, text);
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
class DelimitedWriter : public TextWriter {
  public:
    using TextWriter::TextWriter;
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

    ChosenColumns chosen_;
};

// --null: each row's path and a NUL, for xargs -0; its control characters written as CSV
// writes them, so that the list cannot drive a terminal either.
class PathsWriter : public TextWriter {
  public:
    using TextWriter::TextWriter;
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

};

}  // namespace

void put_delimited_text(Output* out, Format format, const char* text, std::size_t length) {
    const bool quoted = format == Format::kCsv && needs_quotes(text, text + length);
    if (quoted) out->put('"');
    put_escaped_pieces(out, text, length,
                       format == Format::kTsv ? kTsv : quoted ? kCsvQuoted : kCsvBare);
    if (quoted) out->put('"');
}

std::unique_ptr<FormatWriter> make_delimited_writer(Format format, bool spreadsheet,
                                                    Output* output) {
    if (format == Format::kTsv) {
        if (spreadsheet) return std::make_unique<DelimitedWriter<SpreadsheetTsv>>(output);
        return std::make_unique<DelimitedWriter<Tsv>>(output);
    }
    if (spreadsheet) return std::make_unique<DelimitedWriter<SpreadsheetCsv>>(output);
    return std::make_unique<DelimitedWriter<Csv>>(output);
}

std::unique_ptr<FormatWriter> make_paths_writer(Output* output) {
    return std::make_unique<PathsWriter>(output);
}

}  // namespace exporter
