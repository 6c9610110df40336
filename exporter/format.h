// The formats: each a writer with a beginning, one call per row and an end, so that the reading
// and the selection stay shared. A new format is its writer's file, its value in Format and its
// row in the table of formats (formats.cpp), from which the command line, its checks, the help
// and the messages that list the formats are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exporter/row.h"
#include "host/host.h"

namespace exporter {

class Output;

// kPaths: the paths alone, each ended by NUL (--null).
enum class Format { kCsv, kTsv, kJsonLines, kJson, kSqlite, kHtml, kPaths };

// An index set of an export of several, as --find lists it.
struct ExportSource {
    std::string source;  // as the user named it, in UTF-8
    bool in_image = false;
    int partition = 0;
    std::int64_t start = 0;
    std::string partition_type;
    std::string file_system;
    std::string folder;  // inside the image, or the host folder
    std::string index_id;
};

// What the export says of itself and its source.
struct ExportHead {
    std::string folder;  // as the user gave it, in UTF-8; with several sets the first one's
    // The folder's bytes where they are not UTF-8 (and `folder` has U+FFFD for some), else empty.
    std::string folder_bytes;
    std::string title;   // empty: none given
    std::string index_id;
    std::string code_page;
    bool raw = false;
    // The columns written, as indexes into kColumns in their order.
    std::vector<std::size_t> columns;
    bool header = true;       // csv and tsv
    bool spreadsheet = false;  // csv and tsv
    host::LocalTime exported_at{};
    // The selection, as the user gave it, for a format that shows it.
    std::string directory;
    bool subtree = false;
    std::string pattern;
    std::string statuses;
    std::uint16_t today = 0;  // the packed date that statuses are derived against
    // With several index sets, each in the order they are read (a row's `source` is its place
    // here); empty for one, whose place the head's folder and ID say.
    std::vector<ExportSource> sources;
};

struct SourceTotals {
    std::int64_t records = 0;  // every record read
    std::int64_t rows = 0;     // those written
};

struct ExportTotals {
    std::int64_t records = 0;  // every record read
    std::int64_t rows = 0;     // those written
    std::vector<SourceTotals> sources;  // as ExportHead::sources
};

// A selected record where it lies, as make_row takes it.
struct SelectedRecord {
    const unsigned char* record;
    std::int64_t number;
    listing::RecordStatus status;
    const unsigned char* readable_end;
};

class FormatWriter {
  public:
    virtual ~FormatWriter() = default;
    // Each false after a failure, which error() then describes.
    virtual bool begin(const ExportHead& head) = 0;
    virtual bool row(const ExportRow& row) = 0;
    // A selected record where it lies, as make_row takes it: made into `row` and handed to
    // row(), unless the writer puts it straight from the record's bytes.
    virtual bool record(const unsigned char* record, std::int64_t number,
                        const listing::RecordStatus& status, bool raw, ExportRow* row,
                        const unsigned char* readable_end) {
        make_row(record, number, status, raw, row, readable_end);
        return this->row(*row);
    }
    // Selected records in their order, handed over together so that a writer may put them in
    // a loop of its own, without a call for each: false at the first failure.
    virtual bool records(const SelectedRecord* selected, std::size_t count, bool raw,
                         ExportRow* row) {
        for (std::size_t i = 0; i < count; ++i) {
            const SelectedRecord& s = selected[i];
            if (!record(s.record, s.number, s.status, raw, row, s.readable_end)) return false;
        }
        return true;
    }
    virtual bool end(const ExportTotals& totals) = 0;
    virtual std::string error() const = 0;
};

// Where a writer writes: a text format into `output`, which the caller flushes; the database
// into the file at `file`, which SQLite writes itself.
struct WriterPlace {
    Output* output;
    std::string file;
    bool spreadsheet;  // csv and tsv in the form for a spreadsheet
};

struct FormatInfo {
    Format format;
    const char* name;   // as --format names it; nullptr for --null's paths, which it does not
    bool to_file_only;  // written to --output alone, never to standard output
    std::unique_ptr<FormatWriter> (*make)(const WriterPlace& place);
    const char* help;  // its words in --help's list of the formats
    // Why this build has no such writer, or nullptr where it has one.
    const char* lacking;
};

// Every format, in the order the help and the messages list them.
const std::vector<FormatInfo>& formats();
const FormatInfo& format_info(Format format);
// nullptr: `name` names no format.
const FormatInfo* find_format(const char* name);
std::unique_ptr<FormatWriter> make_writer(Format format, const WriterPlace& place);
// The names of the named formats that `chosen` takes, in the table's order.
std::vector<std::string> format_names(bool (*chosen)(const FormatInfo& info));

// The writers of the table's rows. CSV or TSV (delimited_format.cpp); --null's paths; JSON
// Lines and JSON (json_format.cpp).
std::unique_ptr<FormatWriter> make_delimited_writer(Format format, bool spreadsheet,
                                                    Output* output);
std::unique_ptr<FormatWriter> make_paths_writer(Output* output);
std::unique_ptr<FormatWriter> make_json_lines_writer(Output* output);
std::unique_ptr<FormatWriter> make_json_writer(Output* output);
// A text (UTF-8) as a CSV or TSV field, escaped as the rows' texts are, for lines of another
// shape (--find's).
void put_delimited_text(Output* out, Format format, const char* text, std::size_t length);
// The page to browse the export: one HTML file with its style, script and data inside it.
std::unique_ptr<FormatWriter> make_html_writer(Output* output);
// The database is written by SQLite itself, into the file at `path`; nullptr where this build
// has no SQLite.
std::unique_ptr<FormatWriter> make_sqlite_writer(const std::string& path);
bool have_sqlite();

}  // namespace exporter
