// The page: one HTML file that a browser opens from disk to browse the export. Its markup,
// style and script are fixed (export/page/, built into the program); the export adds only
// data, as JSON in script elements of type application/json, which the browser never runs.
// Every text is escaped there so that none can end the element or start markup, and the
// page's content security policy allows no script or style but its own.
//
// The rows go out as they come: one flat array, a row's values one after the other in the
// order the head names them. The totals, known only at the end, follow in a block of their own.
#include <cstdio>
#include <cstring>
#include <vector>

#include "export/format.h"
#include "export/json_text.h"
#include "export/output.h"
#include "listing/record_view.h"

namespace exporter {
namespace {

#include "export/page_parts.inc"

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

// Directories repeat from row to row, so each is written once as its text and after that as
// its number: the order in which the texts first appeared. The table has a fixed size; once a
// text finds no room, no text is taken any more, so that the numbers stay those of first
// appearance, and a directory outside the table is written as its text every time.
class DirectoryTable {
  public:
    static constexpr std::size_t kSlots = 1 << 15;
    static constexpr std::size_t kMostEntries = kSlots / 2;
    static constexpr std::size_t kTextRoom = 2 << 20;
    static constexpr std::int64_t kNone = -1;

    DirectoryTable() : slots_(kSlots, 0), texts_(kTextRoom) { entries_.reserve(kMostEntries); }

    // The number of the text, or kNone when it is to be written out.
    std::int64_t number(const char* text, std::size_t length) {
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

struct RowContext {
    Output* out;
    DirectoryTable* directories;
};

void put_text(Output* out, const RowText& text) {
    put_json_string(out, text.bytes, text.length, JsonPlace::kInHtml);
}

void put_null(Output* out) {
    out->write("null", 4);
}

// The date in the high half, the time in the low: stamps compare as their numbers.
void put_stamp(Output* out, bool valid, index_set::PackedStamp stamp) {
    if (!valid) return put_null(out);
    put_integer(out, static_cast<std::int64_t>((stamp & 0xffffu) << 16 | stamp >> 16));
}

struct Field {
    const char* name;
    void (*put)(const RowContext& context, const ExportRow& row);
};

// What the page gets of a row, in this order.
const Field kFields[] = {
    {"record", [](const RowContext& c, const ExportRow& r) { put_integer(c.out, r.record); }},
    {"directory",
     [](const RowContext& c, const ExportRow& r) {
         const std::int64_t number = c.directories->number(r.directory.bytes, r.directory.length);
         if (number == DirectoryTable::kNone) {
             put_text(c.out, r.directory);
         } else {
             put_integer(c.out, number);
         }
     }},
    {"name", [](const RowContext& c, const ExportRow& r) { put_text(c.out, r.name); }},
    {"status",
     [](const RowContext& c, const ExportRow& r) {
         put_integer(c.out, static_cast<std::int64_t>(status_number(r.status)));
     }},
    {"file_size", [](const RowContext& c, const ExportRow& r) { put_integer(c.out, r.file_size); }},
    {"compressed_size",
     [](const RowContext& c, const ExportRow& r) { put_integer(c.out, r.compressed_size); }},
    {"file_time",
     [](const RowContext& c, const ExportRow& r) {
         put_stamp(c.out, r.file_time_valid, r.file_stamp);
     }},
    {"archive_time",
     [](const RowContext& c, const ExportRow& r) {
         put_stamp(c.out, r.archive_time_valid, r.archive_stamp);
     }},
    {"expiry_date",
     [](const RowContext& c, const ExportRow& r) {
         if (!r.expiry_date_valid) return put_null(c.out);
         put_integer(c.out, r.expiry_stamp);
     }},
    {"description", [](const RowContext& c, const ExportRow& r) { put_text(c.out, r.description); }},
};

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

class HtmlWriter : public FormatWriter {
  public:
    explicit HtmlWriter(Output* out) : out_(out) {}

    bool begin(const ExportHead& head) override {
        put_part(out_, kPageStart);
        JsonObject object(out_);
        object.text("folder", head.folder);
        if (head.folder_bytes.empty()) {
            object.key("folder_bytes")->write("null");
        } else {
            object.text("folder_bytes", hex_text(head.folder_bytes));
        }
        object.text("id", head.index_id);
        object.text("code_page", head.code_page);
        object.text("exported_at", iso_local_time(head.exported_at));
        object.text("directory", head.directory);
        object.boolean("subtree", head.subtree);
        object.text("pattern", head.pattern);
        object.text("statuses", head.statuses);
        put_names(object.key("status_names"), kStatuses, kStatusCount);
        object.key("fields")->put('[');
        for (std::size_t f = 0; f < sizeof kFields / sizeof kFields[0]; ++f) {
            if (f > 0) out_->put(',');
            put_json_string(out_, kFields[f].name, std::strlen(kFields[f].name));
        }
        out_->put(']');
        object.close();
        put_part(out_, kPageBeforeRows);
        out_->put('[');
        return true;
    }

    bool row(const ExportRow& row) override {
        if (rows_++ > 0) out_->write(",\n", 2);
        const RowContext context{out_, &directories_};
        for (std::size_t f = 0; f < sizeof kFields / sizeof kFields[0]; ++f) {
            if (f > 0) out_->put(',');
            kFields[f].put(context, row);
        }
        StatusTotals& totals = statuses_[status_number(row.status)];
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
    Output* out_;
    DirectoryTable directories_;
    StatusTotals statuses_[kStatusCount];
    std::int64_t rows_ = 0;
};

}  // namespace

std::unique_ptr<FormatWriter> make_html_writer(Output* output) {
    return std::make_unique<HtmlWriter>(output);
}

}  // namespace exporter
