// The page: one HTML file that a browser opens from disk to browse the export. Its markup,
// style and script are fixed (exporter/page/, built into the program); the export adds only
// data, as JSON in script elements of type application/json, which the browser never runs.
// Every text is escaped there so that none can end the element or start markup, and the
// page's content security policy allows no script or style but its own.
//
// The rows go out as they come, packed so that a million of them make a page a browser opens
// at once: each row is one JSON string, its numbers first as digits of an alphabet that JSON
// and HTML leave alone (kDigits), then its name. A directory or a description is written as
// its text once and as a number after that; such a text, and the rare name field with bytes
// after its name, follow the row as strings of their own. The head names the numbers in their
// order and the meaning of the flags' bits; the totals, known only at the end, follow in a
// block of their own.
#include <cstdio>
#include <cstring>
#include <vector>

#include "exporter/columns.h"
#include "exporter/format.h"
#include "exporter/json_text.h"
#include "exporter/output.h"
#include "listing/record_view.h"

namespace exporter {
namespace {

#include "exporter/page_parts.inc"

template <std::size_t size>
void put_part(Output* out, const char (&part)[size]) {
    out->write(part, size - 1);
}

// In the order of the row's status number.
constexpr const char* kStatuses[] = {listing::kActiveText, listing::kDeletedText,
                                     listing::kExpiredText};
constexpr std::size_t kStatusCount = sizeof kStatuses / sizeof kStatuses[0];

std::size_t status_number(const char* status) {
    for (std::size_t s = 0; s < kStatusCount; ++s) {
        if (std::strcmp(status, kStatuses[s]) == 0) return s;
    }
    return 0;
}

// A number's digits, lowest first: a digit of the first half ends the number, one of the
// second half has more after it. Printable ASCII without the five characters that JSON or
// the page's script element would escape (" \ < > &).
constexpr char kDigits[] =
    " !#$%'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr std::uint64_t kBase = (sizeof kDigits - 1) / 2;
static_assert(2 * kBase == sizeof kDigits - 1, "the digits split into two halves");

// At most 64 bits in digits of log2(45) bits each, and room for them all in a row.
constexpr std::size_t kMostDigits = 12;

char* put_digits(char* at, std::uint64_t value) {
    while (value >= kBase) {
        *at++ = kDigits[kBase + value % kBase];
        value /= kBase;
    }
    *at++ = kDigits[value];
    return at;
}

// Signed numbers as 0, -1, 1, -2, ...: small ones of either sign take one digit.
std::uint64_t zigzag(std::int64_t value) {
    return value >= 0 ? static_cast<std::uint64_t>(value) * 2
                      : (static_cast<std::uint64_t>(-(value + 1)) * 2) + 1;
}

// The flags' bits, named in the head for the script.
constexpr unsigned kStatusBits = 3;  // the status number
constexpr unsigned kDeleted = 4;
constexpr unsigned kNoFileTime = 8;     // the stamp is no real date and time
constexpr unsigned kNoArchiveTime = 16;
constexpr unsigned kNoExpiryDate = 32;  // not 0, and no real date
constexpr unsigned kNameTail = 64;      // the name field's bytes after the name follow
constexpr unsigned kSourceUnit = 128;   // the flags over this: the row's source

// How a directory or a description is written: the same as the row before, its text (taken
// into the table or not), or the number the table gave it.
constexpr std::uint64_t kSameAsBefore = 0;
constexpr std::uint64_t kNumberedText = 1;
constexpr std::uint64_t kText = 2;
constexpr std::uint64_t kFirstNumber = 3;

// Texts repeat from row to row, so each is written once as its text and after that as its
// number: the order in which the texts first appeared. The table has a fixed size; once a
// text finds no room, no text is taken any more, so that the numbers stay those of first
// appearance, and a text outside the table is written as its text every time.
class TextTable {
  public:
    static constexpr std::size_t kSlots = 1 << 15;
    static constexpr std::size_t kMostEntries = kSlots / 2;
    static constexpr std::size_t kTextRoom = 2 << 20;
    static constexpr std::int64_t kNone = -1;

    TextTable() : slots_(kSlots, 0), texts_(kTextRoom) { entries_.reserve(kMostEntries); }

    // The number of the text; else kNone, and *taken says whether it now has the next one.
    std::int64_t number(const char* text, std::size_t length, bool* taken) {
        *taken = false;
        std::size_t slot = hash(text, length) & (kSlots - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
            const Entry& entry = entries_[slots_[slot] - 1];
            if (entry.length == length && std::memcmp(&texts_[entry.offset], text, length) == 0) {
                return static_cast<std::int64_t>(slots_[slot] - 1);
            }
        }
        if (!full_ && (entries_.size() == kMostEntries || kTextRoom - used_ < length)) {
            full_ = true;
        }
        if (!full_) {
            std::memcpy(&texts_[used_], text, length);
            entries_.push_back({static_cast<std::uint32_t>(used_),
                                static_cast<std::uint32_t>(length)});
            used_ += length;
            slots_[slot] = static_cast<std::uint32_t>(entries_.size());
            *taken = true;
        }
        return kNone;
    }

  private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static std::uint32_t hash(const char* text, std::size_t length) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (std::size_t i = 0; i < length; ++i) {
            h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
        }
        return h;
    }

    std::vector<std::uint32_t> slots_;  // an entry's number + 1, or 0 for none
    std::vector<Entry> entries_;
    std::vector<char> texts_;
    std::size_t used_ = 0;
    bool full_ = false;
};

// A text column written through its table, remembering the row before.
class RepeatedTexts {
  public:
    // The code to write; *text_follows when the text goes after the row.
    std::uint64_t code(const RowText& text, bool* text_follows) {
        *text_follows = false;
        if (has_last_ && text.length == last_.size() &&
            std::memcmp(text.bytes, last_.data(), text.length) == 0) {
            return kSameAsBefore;
        }
        has_last_ = true;
        last_.assign(text.bytes, text.length);
        bool taken = false;
        const std::int64_t number = table_.number(text.bytes, text.length, &taken);
        if (number != TextTable::kNone) return kFirstNumber + static_cast<std::uint64_t>(number);
        *text_follows = true;
        return taken ? kNumberedText : kText;
    }

  private:
    TextTable table_;
    std::string last_;
    bool has_last_ = false;
};

// The date in the high half, the time in the low: stamps compare as their numbers.
std::int64_t stamp_key(index_set::PackedStamp stamp) {
    return static_cast<std::int64_t>((stamp & 0xffffu) << 16 | stamp >> 16);
}

// What the page gets of a row as numbers, in this order.
constexpr const char* kNumbers[] = {"flags",        "record_gap", "directory",
                                    "file_size",    "compressed_size", "file_time",
                                    "archive_time", "expiry_date",     "description"};

// JSON's pieces, for the head and the totals.
class JsonObject {
  public:
    explicit JsonObject(Output* out) : out_(out) { out_->put('{'); }
    Output* key(const char* name) {
        if (members_++ > 0) out_->put(',');
        put_json_string(out_, name, std::strlen(name), JsonPlace::kInHtml);
        out_->put(':');
        return out_;
    }
    void text(const char* name, const std::string& value) {
        put_json_string(key(name), value.data(), value.size(), JsonPlace::kInHtml);
    }
    void integer(const char* name, std::int64_t value) { put_integer(key(name), value); }
    void boolean(const char* name, bool value) { key(name)->write(value ? "true" : "false"); }
    void close() { out_->put('}'); }

  private:
    Output* out_;
    int members_ = 0;
};

struct StatusTotals {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t compressed = 0;
};

void put_names(Output* out, const char* const* names, std::size_t count) {
    out->put('[');
    for (std::size_t n = 0; n < count; ++n) {
        if (n > 0) out->put(',');
        put_json_string(out, names[n], std::strlen(names[n]));
    }
    out->put(']');
}

void put_text(Output* out, const RowText& text) {
    out->put(',');
    put_json_string(out, text.bytes, text.length, JsonPlace::kInHtml);
}

class HtmlWriter : public FormatWriter {
  public:
    explicit HtmlWriter(Output* out) : out_(out) {}

    bool begin(const ExportHead& head) override {
        put_part(out_, kPageStart);
        JsonObject object(out_);
        object.text("title", head.title);
        object.text("folder", head.folder);
        if (head.folder_bytes.empty()) {
            object.key("folder_bytes")->write("null");
        } else {
            object.text("folder_bytes", hex_text(head.folder_bytes));
        }
        object.text("id", head.index_id);
        object.text("code_page", head.code_page);
        object.text("exported_at", iso_local_time(head.exported_at));
        object.text("today", today(head.today));
        object.text("directory", head.directory);
        object.boolean("subtree", head.subtree);
        object.text("pattern", head.pattern);
        object.text("statuses", head.statuses);
        put_names(object.key("status_names"), kStatuses, kStatusCount);
        // Where the rows came from; each row's flags name one by its place in the list.
        object.key("sources")->put('[');
        if (head.sources.empty()) {
            JsonObject source(out_);
            source.text("name", head.folder);
            source.text("source", head.folder);
            source.key("partition")->write("null");
            source.text("folder", head.folder);
            source.text("id", head.index_id);
            source.close();
        }
        for (std::size_t s = 0; s < head.sources.size(); ++s) {
            const ExportSource& from = head.sources[s];
            if (s > 0) out_->put(',');
            JsonObject source(out_);
            source.text("name", from.in_image ? from.source + ", partition " +
                                                    std::to_string(from.partition) + ", " +
                                                    from.folder
                                              : from.source);
            source.text("source", from.source);
            if (from.in_image) {
                source.integer("partition", from.partition);
            } else {
                source.key("partition")->write("null");
            }
            source.text("folder", from.folder);
            source.text("id", from.index_id);
            source.close();
        }
        out_->put(']');
        // The CSV export's columns, for the page's own CSV of the rows in view.
        object.key("csv_columns")->put('[');
        bool first_column = true;
        for (const std::size_t c : head.columns) {
            if (c == kRawColumn) continue;  // the page holds no record's bytes
            if (!first_column) out_->put(',');
            first_column = false;
            put_json_string(out_, kColumns[c].name, std::strlen(kColumns[c].name));
        }
        out_->put(']');
        object.text("digits", kDigits);
        put_names(object.key("numbers"), kNumbers, sizeof kNumbers / sizeof kNumbers[0]);
        JsonObject flags(object.key("flags"));
        flags.integer("status", kStatusBits);
        flags.integer("deleted", kDeleted);
        flags.integer("no_file_time", kNoFileTime);
        flags.integer("no_archive_time", kNoArchiveTime);
        flags.integer("no_expiry_date", kNoExpiryDate);
        flags.integer("name_tail", kNameTail);
        flags.integer("source_unit", kSourceUnit);
        flags.close();
        JsonObject codes(object.key("text_codes"));
        codes.integer("same_as_before", kSameAsBefore);
        codes.integer("numbered_text", kNumberedText);
        codes.integer("text", kText);
        codes.integer("first_number", kFirstNumber);
        codes.close();
        object.close();
        put_part(out_, kPageBeforeRows);
        out_->put('[');
        return true;
    }

    bool row(const ExportRow& row) override {
        const std::size_t status = status_number(row.status);
        std::uint64_t flags = status + kSourceUnit * static_cast<std::uint64_t>(row.source);
        if (row.deleted) flags |= kDeleted;
        if (!row.file_time_valid) flags |= kNoFileTime;
        if (!row.archive_time_valid) flags |= kNoArchiveTime;
        if (!row.expiry_date_valid && row.expiry_stamp != 0) flags |= kNoExpiryDate;
        if (row.name_tail.length > 0) flags |= kNameTail;
        bool directory_follows = false;
        bool description_follows = false;
        const std::uint64_t directory = directories_.code(row.directory, &directory_follows);
        const std::uint64_t description = descriptions_.code(row.description, &description_follows);
        const std::int64_t file_key = stamp_key(row.file_stamp);
        const std::int64_t archive_key = stamp_key(row.archive_stamp);

        if (rows_++ > 0) out_->write(",\n", 2);
        char* const start = out_->reserve(2 + kMostDigits * (sizeof kNumbers / sizeof kNumbers[0]));
        char* at = start;
        *at++ = '"';
        at = put_digits(at, flags);
        // Records count from 0 again in each source.
        at = put_digits(at, zigzag(row.record - last_record_ - 1));
        at = put_digits(at, directory);
        at = put_digits(at, zigzag(row.file_size));
        at = put_digits(at, zigzag(row.compressed_size));
        at = put_digits(at, zigzag(file_key - last_file_key_));
        at = put_digits(at, zigzag(archive_key - last_archive_key_));
        at = put_digits(at, row.expiry_stamp);
        at = put_digits(at, description);
        out_->commit(static_cast<std::size_t>(at - start));
        put_json_text(out_, row.name.bytes, row.name.length, JsonPlace::kInHtml);
        out_->put('"');
        if (directory_follows) put_text(out_, row.directory);
        if (description_follows) put_text(out_, row.description);
        if (row.name_tail.length > 0) put_text(out_, row.name_tail);
        last_record_ = row.record;
        last_file_key_ = file_key;
        last_archive_key_ = archive_key;

        StatusTotals& totals = statuses_[status];
        ++totals.files;
        totals.bytes += row.file_size;
        totals.compressed += row.compressed_size;
        return true;
    }

    bool end(const ExportTotals& totals) override {
        out_->put(']');
        put_part(out_, kPageBeforeTotals);
        JsonObject object(out_);
        object.integer("records", totals.records);
        object.integer("rows", totals.rows);
        object.key("by_status")->put('[');
        for (std::size_t s = 0; s < kStatusCount; ++s) {
            if (s > 0) out_->put(',');
            JsonObject status(out_);
            status.integer("files", statuses_[s].files);
            status.integer("bytes", statuses_[s].bytes);
            status.integer("compressed", statuses_[s].compressed);
            status.close();
        }
        out_->put(']');
        object.close();
        put_part(out_, kPageEnd);
        return true;
    }

    std::string error() const override { return ""; }

  private:
    static std::string today(std::uint16_t date) {
        char text[kIsoDateSize];
        return iso_date(date, text) ? text : "";
    }
    Output* out_;
    RepeatedTexts directories_;
    RepeatedTexts descriptions_;
    StatusTotals statuses_[kStatusCount];
    std::int64_t rows_ = 0;
    std::int64_t last_record_ = -1;
    std::int64_t last_file_key_ = 0;
    std::int64_t last_archive_key_ = 0;
};

}  // namespace

std::unique_ptr<FormatWriter> make_html_writer(Output* output) {
    return std::make_unique<HtmlWriter>(output);
}

}  // namespace exporter
