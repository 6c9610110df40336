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
#include "exporter/row_parts.h"
#include "exporter/row_writing.h"
#include "index_set/record.h"

namespace exporter {
namespace {

const Escapes kJson = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
// Inside a script element of a page, where no text may end the element or open a comment.
const Escapes kJsonInHtml = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"},
                             {'\r', "\\r"},  {'\t', "\\t"},  {'<', "\\u003c"},
                             {'>', "\\u003e"}, {'&', "\\u0026"}};

constexpr unsigned kJsonMinds = kHoldsQuote | kHoldsBackslash | kHoldsControl | kHoldsNonAscii;

// A text with the marks only of the characters the JSON formats escape where it holds nothing
// more (a DOS path's backslashes doubled, or put_marked with a quote too); else each byte is
// looked at. Without its quotes.
QUORVEL_ALWAYS_INLINE char* put_json_text(char* at, const RowText& text) {
    if ((text.holds & kJsonMinds) == 0) return put_row_bytes(at, text);
    if ((text.holds & (kNeedsEveryByte | kHoldsQuote)) == 0)
        return put_doubled_backslashes(at, text.bytes, text.length);
    if ((text.holds & kNeedsEveryByte) == 0) return put_marked(at, text, '"', '\\', '\\');
    return put_escaped(at, text.bytes, text.length, kJson);
}

namespace layout = index_set::record_layout;

// A text of a record as put_scanned put it: its length in the record and in the row, or
// `minded` where it holds what JSON escapes other than a backslash, which a plain row holds
// nowhere.
struct PutText {
    std::size_t length;
    std::size_t written;
    bool minded;
};

// A text of a record that ends at its first NUL or after `most` bytes, put at `to` as it is
// scanned, its backslashes doubled: a step of sixteen bytes loaded is stored and looked at at
// once, and each backslash in it stores the rest of the step again a byte later. Reads up to
// a step past the text's end in the record, and writes as far past its end at `to`.
QUORVEL_ALWAYS_INLINE PutText put_scanned(char* to, const char* text, std::size_t most) {
#if defined(QUORVEL_SSE2)
    char* out = to;
    PutText put{0, 0, false};
    // One step at `at`, which `ends` (the bit of the room's end, or none) ends too; true where
    // the text ended in it or was found minded.
    const auto step = [&](std::size_t at, unsigned ends) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        ends |=
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        // A control, DEL or a byte above ASCII is a byte that one more makes below 0x21 as a
        // signed number.
        const unsigned minded = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x21)),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')))));
        unsigned marked =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        const unsigned count = ends != 0 ? static_cast<unsigned>(__builtin_ctz(ends)) : kCopyStep;
        const unsigned kept = (1u << count) - 1;
        if ((minded & kept) != 0) {
            put.minded = true;
            return true;
        }
        for (marked &= kept; marked != 0; marked &= marked - 1) {
            const std::size_t place = static_cast<std::size_t>(__builtin_ctz(marked));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + place + 1),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + place)));
            ++out;
        }
        if (ends == 0) {
            out += kCopyStep;
            return false;
        }
        put.length = at + count;
        put.written = static_cast<std::size_t>(out + count - to);
        return true;
    };
    // The whole steps before the room's end, where only a NUL ends the text; then the step
    // that the room's end ends.
    std::size_t at = 0;
    for (; most - at > kCopyStep; at += kCopyStep) {
        if (step(at, 0)) return put;
    }
    step(at, 1u << (most - at));
    return put;
#else
    const TextScan scan = row_parts::scan(text, most);
    if ((scan.holds & (kHoldsQuote | kNeedsEveryByte)) != 0) return {0, 0, true};
    char* const end = plain::put_doubled_backslashes(to, text, scan.length);
    return {scan.length, static_cast<std::size_t>(end - to), false};
#endif
}

// A row as one JSON object. What stands between two values, `","name":"` (the quotes of the
// texts on either side among it), is the same in every row, so it is put together once.
class JsonObjects {
  public:
    void begin(const ExportHead& head) {
        chosen_ = ChosenColumns(head.columns, head.raw);
        puts_plain_rows_ = chosen_.all() && !head.raw;
        keys_.clear();
        for (std::size_t c = 0; c <= head.columns.size(); ++c) {
            const bool last = c == head.columns.size();
            const std::string key = last ? std::string("\"}\"")
                                         : std::string(c == 0 ? "\"{\"" : "\",\"") +
                                               kColumns[head.columns[c]].name + "\":\"";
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

    // Whether put_plain may be asked: every column, in the table's order, without raw.
    bool puts_plain_rows() const { return puts_plain_rows_; }
    // The room put_plain writes in: the numbers, stamps, keys and status stay within
    // kRowFrame; the directory and the description lie in one record and each backslash
    // may become two, the path is the directory and the name again, and each text's last
    // step may pass its end.
    static constexpr std::size_t kPlainRowRoom =
        kRowFrame + 4 * layout::kMaxLength + 4 * layout::kNameSize + 4 * kCopyStep;
    // A plain row (its texts ASCII with no quote or control) put straight from the record's
    // `bytes` (`whole` of them, which may be read a step past their end): each field's bytes
    // put once in place, the texts as they are scanned, the stamps from their tables. nullptr
    // for a row that is not plain, whose bytes then stand written but not counted.
    QUORVEL_ALWAYS_INLINE char* put_plain(char* at, const unsigned char* bytes, std::size_t whole,
                                          std::int64_t number,
                                          const listing::RecordStatus& status) const {
        const char* const text = reinterpret_cast<const char*>(bytes);
        Members members{at, keys_.data(), false, {}};
        members.count(static_cast<std::uint64_t>(number));
        members.put_key(true);
        char* const directory_at = members.at;
        const PutText directory =
            put_scanned(directory_at, text + layout::kDirectory, whole - layout::kDirectory);
        members.at += directory.written;
        members.put_key(true);
        char* const name_at = members.at;
        const PutText name = put_scanned(name_at, text + layout::kName, layout::kNameSize);
        if (directory.minded || name.minded) return nullptr;
        members.at += name.written;
        members.put_key(true);
        copy_steps(members.at, directory_at, directory.written);
        copy_steps(members.at + directory.written, name_at, name.written);
        members.at += directory.written + name.written;
        members.put_key(true);
        std::memcpy(members.at, status.text, 8);
        members.at += status.length;
        members.boolean(bytes[layout::kStatus] == layout::kDeletedStatus);
        members.count(index_set::get_u32(bytes + layout::kFileSize));
        members.count(index_set::get_u32(bytes + layout::kCompressedSize));
        const index_set::PackedStamp file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
        members.stamp_put(row_parts::put_date_time_text(members.stamp_at(), file_stamp));
        members.count(file_stamp);
        const index_set::PackedStamp archive_stamp =
            index_set::get_u32(bytes + layout::kArchiveStamp);
        members.stamp_put(row_parts::put_date_time_text(members.stamp_at(), archive_stamp));
        members.count(archive_stamp);
        const std::uint16_t expiry = index_set::get_u16(bytes + layout::kExpiryDate);
        members.stamp_put(row_parts::put_date_text(members.stamp_at(), expiry));
        members.count(expiry);
        members.put_key(true);
        const std::size_t description_at = layout::kDirectory + directory.length + 1;
        if (description_at < whole) {
            const PutText description =
                put_scanned(members.at, text + description_at, whole - description_at);
            if (description.minded) return nullptr;
            members.at += description.written;
        }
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
        // A number of the record's own, which is never negative.
        QUORVEL_ALWAYS_INLINE void count(std::uint64_t value) {
            put_key(false);
            at = bytes::put_unsigned(at, value);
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
            null_stamp();
        }
        // A stamp's text put in place by the caller at stamp_at(), and stamp_put() given its
        // end, which is where it began for a stamp that holds no real date or time.
        QUORVEL_ALWAYS_INLINE char* stamp_at() {
            put_key(true);
            return at;
        }
        QUORVEL_ALWAYS_INLINE void stamp_put(char* end) {
            if (end != at) {
                at = end;
                return;
            }
            // The key's opening quote taken back.
            --at;
            quoted = false;
            null_stamp_value();
        }
        QUORVEL_ALWAYS_INLINE void null_stamp() {
            put_key(false);
            null_stamp_value();
        }
        QUORVEL_ALWAYS_INLINE void null_stamp_value() {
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
    bool puts_plain_rows_ = false;
};

// JSON Lines, one object a line, each line standing alone so that the rows stream; or JSON,
// one array of the same objects, a row a line.
class JsonWriter : public TextWriter {
  public:
    JsonWriter(Output* out, bool array) : TextWriter(out), array_(array) {}
    bool begin(const ExportHead& head) override {
        objects_.begin(head);
        if (array_) out_->write("[\n", 2);
        return true;
    }
    bool row(const ExportRow& row) override {
        char* const start = out_->reserve(row_room(row));
        char* const at = objects_.put(before_object(start), row);
        after_object(start, at);
        return true;
    }
    bool record(const unsigned char* record, std::int64_t number,
                const listing::RecordStatus& status, bool raw, ExportRow* row,
                const unsigned char* readable_end) override {
        if (objects_.puts_plain_rows()) {
            const std::size_t whole = layout::kLengthSize + index_set::get_u16(record);
            const unsigned char* const bytes = readable_record(record, whole, readable_end, row);
            char* const start = out_->reserve(JsonObjects::kPlainRowRoom);
            char* const at = objects_.put_plain(before_object(start), bytes, whole, number, status);
            if (at != nullptr) {
                after_object(start, at);
                return true;
            }
        }
        return TextWriter::record(record, number, status, raw, row, readable_end);
    }
    bool end(const ExportTotals&) override {
        if (array_) out_->write(rows_ > 0 ? "\n]\n" : "]\n");
        return true;
    }

  private:
    // What stands before a row's object at `start`: in the array, after the first, the comma
    // and line end that end the one before.
    char* before_object(char* start) const {
        if (!array_ || rows_ == 0) return start;
        std::memcpy(start, ",\n", 2);
        return start + 2;
    }
    // The object ends at `at`: in JSON Lines, with its line.
    void after_object(char* start, char* at) {
        if (!array_) *at++ = '\n';
        ++rows_;
        out_->commit(static_cast<std::size_t>(at - start));
    }

    JsonObjects objects_;
    const bool array_;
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
    return std::make_unique<JsonWriter>(output, false);
}

std::unique_ptr<FormatWriter> make_json_writer(Output* output) {
    return std::make_unique<JsonWriter>(output, true);
}

}  // namespace exporter
