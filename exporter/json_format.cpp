// JSON Lines and JSON, and JSON's numbers and strings for the page. Every control character
// and U+2028/U+2029 is written as a \u escape.
#include <memory>
#include <string>
#include <vector>

#include "bytes/decimal.h"
#include "bytes/inlining.h"
#include "exporter/columns.h"
#include "exporter/escaping.h"
#include "exporter/format.h"
#include "exporter/json_text.h"
#include "exporter/output.h"
#include "exporter/row_writing.h"

namespace exporter {
namespace {

const Escapes kJson = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
// Inside a script element of a page, where no text may end the element or open a comment.
const Escapes kJsonInHtml = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                             {'\r', "\\r"},  {'\t', "\\t"},  {'<', "\\u003c"},
                             {'>', "\\u003e"}, {'&', "\\u0026"}};

constexpr unsigned kJsonMinds = kHoldsQuote | kHoldsBackslash | kHoldsControl | kHoldsNonAscii;

// A text with the marks only of the characters the JSON formats escape (put_marked) where it
// holds nothing more; else each byte is looked at. Without its quotes.
QUORVEL_ALWAYS_INLINE char* put_json_text(char* at, const RowText& text) {
    if ((text.holds & kJsonMinds) == 0) return put_row_bytes(at, text);
    if ((text.holds & (kNeedsEveryByte | kHoldsQuote)) == 0)
        return put_doubled_backslashes(at, text.bytes, text.length);
    if ((text.holds & kNeedsEveryByte) == 0) return put_marked(at, text, '"', '\\', '\\');
    return put_escaped(at, text.bytes, text.length, kJson);
}

// A row as one JSON object. What stands between two values, `","name":"` (the quotes of the
// texts on either side among it), is the same in every row, so it is put together once.
class JsonObjects {
  public:
    void begin(const ExportHead& head) {
        chosen_ = ChosenColumns(head.columns, head.raw);
        keys_.clear();
        for (std::size_t c = 0; c <= head.columns.size(); ++c) {
            const std::string key =
                c == head.columns.size()
                    ? std::string("\"}\"")
                    : std::string(c == 0 ? "\"{\"" : "\",\"") + kColumns[head.columns[c]].name + "\":\"";
            Key made{};
            made.length = key.size() <= sizeof made.text - kCopyStep ? key.size() - 2 : 0;
            std::memcpy(made.text, key.data(), made.length + 2);
            keys_.push_back(made);
        }
    }
    // Into room of row_room(row).
    QUORVEL_ALWAYS_INLINE char* put(char* at, const ExportRow& row) const {
        if (!chosen_.all()) return put_chosen(at, row);
        Members members{at, keys_.data(), false, {}};
        visit_columns(row, members);
        members.put_key(false);
        return members.at;
    }

  private:
    // A key's text: the quote that closes a text before it, the comma (or the brace) and the
    // key, and the quote that opens a text after it; padded to whole copy steps, so that it is
    // two fixed-size moves from either of its first two bytes.
    struct Key {
        char text[3 * kCopyStep];
        std::size_t length;  // without either quote
    };
    struct Members {
        char* at;
        const Key* key;
        // Whether the value just written was a text whose closing quote the next key puts.
        bool quoted = false;
        QUORVEL_ALWAYS_INLINE void put_key(bool quote_next) {
            const char* const from = key->text + (quoted ? 0 : 1);
            std::memcpy(at, from, 2 * kCopyStep);
            at += key->length + (quoted ? 1 : 0) + (quote_next ? 1 : 0);
            quoted = quote_next;
            ++key;
        }
        QUORVEL_ALWAYS_INLINE void integer(std::int64_t value) {
            put_key(false);
            at = put_signed(at, value);
        }
        QUORVEL_ALWAYS_INLINE void text(const RowText& value) {
            put_key(true);
            at = parts.put(at, value, put_json_text);
        }
        QUORVEL_ALWAYS_INLINE void path(const RowText& value) {
            if ((value.holds & kNeedsEveryByte) != 0) return text(value);
            put_key(true);
            at = parts.put_joined(at);
        }
        QUORVEL_ALWAYS_INLINE void plain(const char* bytes, std::size_t length) {
            put_key(true);
            at = put_bytes(at, bytes, length);
        }
        QUORVEL_ALWAYS_INLINE void boolean(bool value) {
            put_key(false);
            at = put_boolean(at, value);
        }
        QUORVEL_ALWAYS_INLINE void stamp(bool valid, const char* bytes, std::size_t length) {
            if (valid) return plain(bytes, length);
            put_key(false);
            std::memcpy(at, "null", 4);
            at += 4;
        }
        WrittenParts parts;
    };

    // The columns of --columns, and those of several sets, gathered and handed on in their
    // order: out of the common row's way.
    QUORVEL_NEVER_INLINE char* put_chosen(char* at, const ExportRow& row) const {
        Members members{at, keys_.data(), false, {}};
        visit_chosen_columns(row, chosen_, members);
        members.put_key(false);
        return members.at;
    }

    std::vector<Key> keys_;
    ChosenColumns chosen_;
};

// One object a line: each line stands alone, so the rows stream.
class JsonLinesWriter : public TextWriter {
  public:
    using TextWriter::TextWriter;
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

  private:
    JsonObjects objects_;
};

// One array of the same objects, a row a line.
class JsonWriter : public TextWriter {
  public:
    using TextWriter::TextWriter;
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

  private:
    JsonObjects objects_;
    std::int64_t rows_ = 0;
};

}  // namespace

void put_json_text(Output* out, const char* text, std::size_t length, JsonPlace place) {
    put_escaped_pieces(out, text, length, place == JsonPlace::kInHtml ? kJsonInHtml : kJson);
}

void put_json_string(Output* out, const char* text, std::size_t length, JsonPlace place) {
    out->put('"');
    put_json_text(out, text, length, place);
    out->put('"');
}

void put_integer(Output* out, std::int64_t value) {
    // The leading digits are stored as a word of eight bytes.
    char* const start = out->reserve(bytes::kLongestDecimal + 8);
    out->commit(static_cast<std::size_t>(put_signed(start, value) - start));
}

std::unique_ptr<FormatWriter> make_json_lines_writer(Output* output) {
    return std::make_unique<JsonLinesWriter>(output);
}

std::unique_ptr<FormatWriter> make_json_writer(Output* output) {
    return std::make_unique<JsonWriter>(output);
}

}  // namespace exporter
