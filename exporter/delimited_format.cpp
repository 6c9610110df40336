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
#include "exporter/row_parts.h"
#include "exporter/row_writing.h"
#include "index_set/record.h"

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

namespace layout = index_set::record_layout;

// A text of a record as put_scanned put it: its length, and the lanes of its bytes that the
// format minds: in the low sixteen bits those that a plain row holds nowhere, in the high ones
// those that a text needs quotes for (CSV's comma and quote), which a plain row's last text
// may hold.
struct PutText {
    std::size_t length;
    unsigned minded;
};
constexpr unsigned kUnplainLanes = 0xffff;

// A text of a record that ends at its first NUL or after `most` bytes, put at `to` as it is
// scanned: a step of sixteen bytes loaded is stored and looked at at once. The steps may pass
// the text's end in the record (which may be read there) and at `to` (the row's room). With
// `to` nullptr the text is only scanned.
template <typename Dialect>
QUORVEL_ALWAYS_INLINE PutText put_scanned(char* to, const char* text, std::size_t most) {
#if defined(__SSE2__)
    typename Dialect::Minding minding;
    // What the whole steps before held.
    unsigned earlier = 0;
    const auto ended = [&earlier](std::size_t at, unsigned ends, unsigned minded) {
        const unsigned count = static_cast<unsigned>(__builtin_ctz(ends));
        return PutText{at + count, earlier | (minded & ((1u << count) - 1) * 0x10001u)};
    };
    std::size_t at = 0;
    for (; most - at >= kCopyStep; at += kCopyStep) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        if (to != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
        const unsigned ends =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        const unsigned minded = minding.step(bytes);
        if (ends != 0) return ended(at, ends, minded);
        if ((minded & kUnplainLanes) != 0) return {at, minded};
        earlier |= minded;
    }
    // The step that `most` ends.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if (to != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
    const unsigned ends =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) |
        1u << (most - at);
    return ended(at, ends, minding.step(bytes));
#else
    const TextScan scan = row_parts::scan(text, most);
    if (to != nullptr) copy_steps(to, text, scan.length);
    return {scan.length, Dialect::minds(text, scan)};
#endif
}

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
    // A row whose texts hold nothing the format minds is put straight from the record.
    static constexpr bool kPutsPlainRows = true;
    // A plain row's last text may need quotes, its quotes doubled.
    static constexpr bool kQuotesLastText = true;
    static unsigned minds(const char*, TextScan scan) {
        return ((scan.holds & kNeedsEveryByte) != 0 ? 1u : 0u) |
               ((scan.holds & (kHoldsComma | kHoldsQuote)) != 0 ? 1u << 16 : 0u);
    }
#if defined(__SSE2__)
    // A step's lanes that hold a control or a byte above ASCII (the bytes below 0x20 as signed
    // numbers) or DEL, and above them those that hold a comma or a quote.
    struct Minding {
        static unsigned step(__m128i bytes) {
            const __m128i every = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f)));
            const __m128i quoted = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
            return static_cast<unsigned>(_mm_movemask_epi8(every)) |
                   static_cast<unsigned>(_mm_movemask_epi8(quoted)) << 16;
        }
    };
#endif
    static bool joins_plainly(const char*, std::size_t, const char*, std::size_t) {
        return true;
    }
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
    static constexpr bool kPutsPlainRows = true;
    // Backslashes are minded only before an escape's letter, in a text or where the path
    // joins its directory and name.
    static constexpr bool kQuotesLastText = false;
    static unsigned minds(const char* text, TextScan scan) {
        return (scan.holds & kNeedsEveryByte) != 0 ||
               ((scan.holds & kHoldsBackslash) != 0 && doubles_tsv_backslash(text, scan.length));
    }
#if defined(__SSE2__)
    // The lanes of a step that hold a control or a byte above ASCII (the bytes below 0x20 as
    // signed numbers) or DEL, or an escape's letter after a backslash, which may have been
    // the last byte of the step before.
    struct Minding {
        unsigned backslash_before = 0;
        unsigned step(__m128i bytes) {
            const __m128i controls = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f)));
            unsigned minded = static_cast<unsigned>(_mm_movemask_epi8(controls));
            const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
            const unsigned backslash_lanes = static_cast<unsigned>(_mm_movemask_epi8(backslashes));
            // The letters are looked for only after a backslash: most names and descriptions
            // have none.
            if ((backslash_lanes | backslash_before) != 0) {
                const __m128i letters = _mm_or_si128(
                    _mm_or_si128(
                        _mm_or_si128(backslashes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('t'))),
                        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('n')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('r')))),
                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('u')));
                minded |= (backslash_lanes << 1 | backslash_before) &
                          static_cast<unsigned>(_mm_movemask_epi8(letters));
            }
            backslash_before = backslash_lanes >> 15;
            return minded;
        }
    };
#endif
    // The directory's last backslash before a name that begins with an escape's letter (a
    // lower-case n) is doubled in the path, though not at the directory's end.
    static bool joins_plainly(const char* directory, std::size_t directory_length, const char* name,
                              std::size_t name_length) {
        return !(directory_length > 0 && directory[directory_length - 1] == '\\' &&
                 name_length > 0 && opens_tsv_escape(name[0]));
    }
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
    static constexpr bool kPutsPlainRows = false;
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
    static constexpr bool kPutsPlainRows = false;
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
        puts_plain_rows_ = Dialect::kPutsPlainRows && chosen_.all() && !head.raw;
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
    bool record(const unsigned char* record, std::int64_t number,
                const listing::RecordStatus& status, bool raw, ExportRow* row,
                const unsigned char* readable_end) override {
        if (puts_plain_rows_ && put_plain_row(record, number, status, readable_end, row)) {
            return true;
        }
        return TextWriter::record(record, number, status, raw, row, readable_end);
    }
    bool records(const SelectedRecord* selected, std::size_t count, bool raw,
                 ExportRow* row) override {
        for (std::size_t i = 0; i < count; ++i) {
            const SelectedRecord& s = selected[i];
            if (!puts_plain_rows_ ||
                !put_plain_row(s.record, s.number, s.status, s.readable_end, row)) {
                TextWriter::record(s.record, s.number, s.status, raw, row, s.readable_end);
            }
        }
        return true;
    }

  private:
    // Every column of a plain row, each field's bytes put once in place: the numbers, the
    // texts as they lie in the record, the stamps from their tables. false, nothing written,
    // for a row that is not plain.
    QUORVEL_ALWAYS_INLINE bool put_plain_row(const unsigned char* record, std::int64_t number,
                                             const listing::RecordStatus& status,
                                             const unsigned char* readable_end, ExportRow* row) {
        const std::size_t whole = layout::kLengthSize + index_set::get_u16(record);
        const unsigned char* const bytes = readable_record(record, whole, readable_end, row);
        const char* const text = reinterpret_cast<const char*>(bytes);
        constexpr char kSeparator = Dialect::kSeparator;
        char* const start = out_->reserve(kPlainRowRoom);
        // A record's number is never negative.
        char* at = bytes::put_unsigned(start, static_cast<std::uint64_t>(number));
        *at++ = kSeparator;
        // Each text is put as it is scanned; a row found not plain is left uncommitted.
        const PutText directory =
            put_scanned<Dialect>(at, text + layout::kDirectory, whole - layout::kDirectory);
        at += directory.length;
        *at++ = kSeparator;
        const PutText name = put_scanned<Dialect>(at, text + layout::kName, layout::kNameSize);
        // The description is looked at before the numbers and stamps are made, so that a row
        // that is not plain (one with letters above ASCII) costs little more than its making.
        const std::size_t description_at = layout::kDirectory + directory.length + 1;
        const char* const description_text = text + description_at;
        const PutText description =
            description_at < whole
                ? put_scanned<Dialect>(nullptr, description_text, whole - description_at)
                : PutText{0, 0};
        if ((directory.minded | name.minded | (description.minded & kUnplainLanes)) != 0 ||
            !Dialect::joins_plainly(text + layout::kDirectory, directory.length,
                                    text + layout::kName, name.length)) {
            return false;
        }
        at[name.length] = kSeparator;
        // The path from the record again: a load of the bytes just stored would wait for them.
        copy_steps(at + name.length + 1, text + layout::kDirectory, directory.length);
        copy_steps(at + name.length + 1 + directory.length, text + layout::kName, name.length);
        at += 2 * name.length + directory.length + 1;
        *at++ = kSeparator;
        std::memcpy(at, status.text, 8);
        at += status.length;
        *at++ = kSeparator;
        at = put_boolean(at, bytes[layout::kStatus] == layout::kDeletedStatus);
        *at++ = kSeparator;
        at = bytes::put_unsigned(at, index_set::get_u32(bytes + layout::kFileSize));
        *at++ = kSeparator;
        at = bytes::put_unsigned(at, index_set::get_u32(bytes + layout::kCompressedSize));
        *at++ = kSeparator;
        const index_set::PackedStamp file_stamp = index_set::get_u32(bytes + layout::kFileStamp);
        at = row_parts::put_date_time_text(at, file_stamp);
        *at++ = kSeparator;
        at = bytes::put_unsigned(at, file_stamp);
        *at++ = kSeparator;
        const index_set::PackedStamp archive_stamp =
            index_set::get_u32(bytes + layout::kArchiveStamp);
        at = row_parts::put_date_time_text(at, archive_stamp);
        *at++ = kSeparator;
        at = bytes::put_unsigned(at, archive_stamp);
        *at++ = kSeparator;
        const std::uint16_t expiry = index_set::get_u16(bytes + layout::kExpiryDate);
        at = row_parts::put_date_text(at, expiry);
        *at++ = kSeparator;
        at = bytes::put_unsigned(at, expiry);
        *at++ = kSeparator;
        if (!Dialect::kQuotesLastText || description.minded == 0) {
            copy_steps(at, description_text, description.length);
            at += description.length;
        } else {
            *at++ = '"';
            at = put_marked(at, description_text, description.length, '"', '"', '"');
            *at++ = '"';
        }
        std::memcpy(at, Dialect::kLineEnd, sizeof Dialect::kLineEnd - 1);
        at += sizeof Dialect::kLineEnd - 1;
        out_->commit(static_cast<std::size_t>(at - start));
        return true;
    }
    // The numbers, stamps and status stay within kRowFrame; the path is its directory and
    // name again, the last text's quotes may be doubled, and each text's last step may pass
    // its end: at most twice the record's texts.
    static constexpr std::size_t kPlainRowRoom = kRowFrame + 2 * layout::kMaxLength + 4 * kCopyStep;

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
    bool puts_plain_rows_ = false;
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
