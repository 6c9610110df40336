// JSON Lines and JSON, and JSON's numbers and strings for the page. Every control character
// and U+2028/U+2029 is written as a \u escape.
#include <memory>
#include <string>
#include <vector>

#include "bytes/decimal.h"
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
char* put_json_text(char* at, const RowText& text) {
    if ((text.holds & kJsonMinds) == 0) return put_row_bytes(at, text);
    if ((text.holds & (kNeedsEveryByte | kHoldsQuote)) == 0)
        return put_doubled_backslashes(at, text.bytes, text.length);
    if ((text.holds & kNeedsEveryByte) == 0) return put_marked(at, text, '"', '\\', '\\');
    return put_escaped(at, text.bytes, text.length, kJson);
}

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
