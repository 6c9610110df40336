// The export over any file index and any selection, in every format, each output read back by
// a strict reader of its format: JSON and JSON Lines parse, CSV (RFC 4180) and TSV have the
// columns' count of fields on every record, no format has a control character raw but its own
// separators, the database passes its integrity check. The formats hold the same rows, and each
// text format gives back the texts that the database was given, where its escapes allow. The
// index set's folder is left as it was, a usage error writes nothing, a failed write leaves no
// file behind. The export runs in this process, through its own command line, with the host's
// file calls; reads can come short or fail, and a text format's first write can fail.
//
// Input: a header, then the file index.
//   0  bit 0 --raw; bits 1-3 the code page (437, 850, 852, 866, none; then 437 again)
//   1  the --directory, from a table (the first: none)
//   2  bit 0 --subtree; bits 1-4 the --status, from a table
//   3  the --pattern, from a table
//   4  the most bytes one read delivers (0: all asked for)
//   5  bits 0-6: the read (counted from 1) that fails, 0 none; bit 7: a text format's first
//      write fails
#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "exporter/columns.h"
#include "exporter/export_run.h"
#include "exporter/options.h"
#include "fuzz/checks.h"
#include "fuzz/format_readers.h"
#include "host/host.h"
#include "program/quorvel_export/exit_status.h"
#include "program/quorvel_export/messages.h"
#include "tests/support/temp_world.h"

namespace fuzz {
namespace {

using program::quorvel_export::kExitComplete;
using program::quorvel_export::kExitFailed;
using program::quorvel_export::kExitUsage;

constexpr std::size_t kHeaderSize = 6;
constexpr unsigned char kRawBit = 0x01;
constexpr unsigned char kSubtreeBit = 0x01;
constexpr unsigned char kFailingReadBits = 0x7f;
constexpr unsigned char kFailingWriteBit = 0x80;

// none: the texts as stored, which must come out UTF-8 all the same.
const char* const kCodePages[] = {"437", "850", "852", "866", "none", "437", "437", "437"};
// "C:\MÜLLER" in UTF-8, which 437 lacks; "C:\日" no code page has; "WP" has no drive.
const char* const kDirectories[] = {"",
                                    "C:\\",
                                    "C:\\WP",
                                    "c:\\wp\\",
                                    "C:\\WP\\LETTERS",
                                    "C:\\M\xc3\x9cLLER",
                                    "C:\\NOSUCH\\",
                                    "WP",
                                    "C:\\\xe6\x97\xa5"};
const char* const kStatuses[] = {"",
                                 "active",
                                 "deleted",
                                 "expired",
                                 "active,deleted",
                                 "deleted,expired",
                                 "active,deleted,expired",
                                 "bogus",
                                 "active,"};
const char* const kPatterns[] = {
    "",     "*.*", "*.DOC", "FILE????.DAT", "~TMP.DAT", ";RDM.TXT",     "!A??",
    "^XBC", "*",   "A*.*",  "?????.??",     "*.",       "THIRTEENCHARS"};
template <typename T, std::size_t N>
const char* pick(T (&table)[N], unsigned choice) {
    return table[choice % N];
}

enum class Kind { kCsv, kTsv, kJsonLines, kJson, kSqlite };
struct FormatName {
    Kind kind;
    const char* name;
};
constexpr FormatName kFormats[] = {{Kind::kCsv, "csv"},
                                   {Kind::kTsv, "tsv"},
                                   {Kind::kJsonLines, "jsonl"},
                                   {Kind::kJson, "json"},
                                   {Kind::kSqlite, "sqlite"}};

// --- The host: its own calls, with reads that come short or fail and a write that fails ----

std::size_t read_limit = 0;
int failing_read = 0;
int reads = 0;
bool failing_write = false;
bool write_failed = false;
std::string diagnostics;

long fuzz_read_file(int handle, void* buffer, std::size_t count, int* error) {
    if (++reads == failing_read) {
        *error = EIO;
        return -1;
    }
    if (read_limit != 0 && count > read_limit) count = read_limit;
    return host::native_calls().read_file(handle, buffer, count, error);
}

int fuzz_write_file(int handle, const char* bytes, std::size_t count) {
    if (failing_write && !write_failed) {
        write_failed = true;
        return ENOSPC;
    }
    return host::native_calls().write_file(handle, bytes, count);
}

int fuzz_write_diagnostic(const char* bytes, std::size_t count) {
    diagnostics.append(bytes, count);
    return 0;
}

void fuzz_local_date(int* year, int* month, int* day) {
    *year = 2026;
    *month = 1;
    *day = 15;
}

void fuzz_local_time(host::LocalTime* now) {
    *now = {2026, 1, 15, 12, 0, 0, 60};
}

bool fuzz_no_terminal() {
    return false;
}

// What reaches the disk is not what the fuzzer looks at: a sync costs milliseconds a run.
int fuzz_no_sync(int) {
    return 0;
}

int fuzz_no_folder_sync(const std::string&) {
    return 0;
}

host::Calls fuzz_calls() {
    host::Calls calls = host::native_calls();
    calls.read_file = fuzz_read_file;
    calls.write_file = fuzz_write_file;
    calls.write_diagnostic = fuzz_write_diagnostic;
    calls.local_date = fuzz_local_date;
    calls.local_time = fuzz_local_time;
    calls.stderr_is_terminal = fuzz_no_terminal;
    calls.sync_file = fuzz_no_sync;
    calls.sync_folder = fuzz_no_folder_sync;
    return calls;
}

// --- One export -----------------------------------------------------------------------------

support::TempWorld* world = nullptr;
constexpr const char* kFolder = "VEX";
constexpr const char* kFileIndex = "VEX/VEXFILIX.DAT";

struct Choices {
    bool raw;
    const char* code_page;
    const char* directory;
    bool subtree;
    const char* statuses;
    const char* pattern;
};

struct Export {
    int status = 0;
    bool write_failed = false;
    bool written = false;  // the output file is there
    std::string output;
    std::string path;
};

std::vector<std::string> command_line(const Choices& choices, const FormatName& format,
                                      const std::string& output, const char* shape) {
    std::vector<std::string> words = {"quorvel-export",
                                      "-q",
                                      "--today=2026-01-15",
                                      std::string("--codepage=") + choices.code_page,
                                      "-f",
                                      format.name,
                                      "-o",
                                      output};
    if (choices.raw) words.push_back("--raw");
    if (shape) words.push_back(shape);
    if (*choices.directory) words.push_back(std::string("--directory=") + choices.directory);
    if (choices.subtree) words.push_back("--subtree");
    if (*choices.statuses) words.push_back(std::string("--status=") + choices.statuses);
    if (*choices.pattern) words.push_back(std::string("--pattern=") + choices.pattern);
    words.push_back(world->path(kFolder));
    return words;
}

// Only the output may be left beside the index set's folder, which is as it was.
void require_nothing_else(const std::string& name, const std::string& file_index) {
    for (const auto& entry : std::filesystem::directory_iterator(world->root())) {
        const std::string found = entry.path().filename().string();
        require(found == kFolder || found == name, "the export leaves no other file behind");
    }
    const auto folder = world->snapshot(kFolder);
    if (folder.size() != 1 || folder.begin()->second != file_index) {
        for (const auto& entry : folder)
            std::fprintf(stderr, "in the folder: %s, %zu bytes\n", entry.first.c_str(),
                         entry.second.size());
        require(false, "the index set's folder is left as it was");
    }
}

Export run_one(const Choices& choices, const FormatName& format, bool fail_write,
               const std::string& file_index, const char* shape = nullptr) {
    const std::string name = std::string("out.") + format.name;
    Export run;
    run.path = world->path(name);
    std::vector<std::string> words = command_line(choices, format, run.path, shape);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    reads = 0;
    failing_write = fail_write;
    write_failed = false;
    diagnostics.clear();
    exporter::ExportOptions options;
    exporter::Outcome outcome = exporter::Outcome::kComplete;
    if (exporter::read_options(static_cast<int>(words.size()), argv.data(), &options,
                               &outcome)) {
        outcome = exporter::run_export(options);
    } else {
        require(outcome == exporter::Outcome::kUsageError,
                "a command line is refused as a usage error");
    }
    run.status = program::quorvel_export::exit_status(outcome);
    run.write_failed = write_failed;
    require(run.status == kExitComplete || run.status == kExitFailed || run.status == kExitUsage,
            "the export ends with 0, 1 or 2");
    require(run.status == kExitComplete || !diagnostics.empty(), "a failure is reported");
    require(diagnostics.empty() || diagnostics.compare(0, 16, "quorvel-export: ") == 0,
            "a message names the program");
    run.written = world->exists(name);
    if (run.written) run.output = world->read_file(name);
    require_nothing_else(name, file_index);
    return run;
}

void remove_output(const Export& run) {
    std::error_code error;
    std::filesystem::remove(run.path, error);
}

// --- Reading each format back -------------------------------------------------------------

// A reader's verdict; a refusal's reason goes out beside the broken invariant.
void require_read(bool read, const std::string& problem, const char* what) {
    if (!read) std::fprintf(stderr, "%s\n", problem.c_str());
    require(read, what);
}

// A row as the database holds it: each column's value as text, or null.
struct Cell {
    bool null;
    std::string text;
};
using Table = std::vector<std::vector<Cell>>;

std::size_t columns_of(bool raw) {
    return exporter::column_count(raw);
}

void require_header(const std::vector<std::string>& header, bool raw) {
    require(header.size() == columns_of(raw), "the header names every column");
    for (std::size_t c = 0; c < header.size(); ++c)
        require(header[c] == exporter::kColumns[c].name, "the header names the columns in order");
}

// A field of CSV or TSV as the cell should come out: null empty, a boolean as true or false.
std::string delimited_form(const Cell& cell, std::size_t column) {
    if (cell.null) return "";
    if (exporter::kColumns[column].type == exporter::ColumnType::kBoolean)
        return cell.text == "1" ? "true" : "false";
    return cell.text;
}

void check_delimited(const Records& records, const Table& table, bool raw, bool exact) {
    require(!records.empty(), "the header is there");
    require_header(records[0], raw);
    require(records.size() - 1 == table.size(), "as many rows as the database holds");
    for (std::size_t r = 0; r < table.size(); ++r) {
        const std::vector<std::string>& fields = records[r + 1];
        require(fields.size() == columns_of(raw), "every row has every column");
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const std::string expected = delimited_form(table[r][c], c);
            // CSV has no escapes: it writes other controls in a form of their own.
            if (!exact && holds_escaped_control(expected)) continue;
            require(fields[c] == expected, "each field gives back the database's value");
        }
    }
}

void check_object(const JsonValue& object, const std::vector<Cell>& row, bool raw) {
    require(object.kind == JsonValue::kObject && object.members.size() == columns_of(raw),
            "a row is an object of every column");
    for (std::size_t c = 0; c < row.size(); ++c) {
        const auto& member = object.members[c];
        require(member.first == exporter::kColumns[c].name, "the members name the columns");
        const JsonValue& value = member.second;
        if (row[c].null) {
            require(value.kind == JsonValue::kNull, "a null is null");
            continue;
        }
        switch (exporter::kColumns[c].type) {
            case exporter::ColumnType::kBoolean:
                require(value.kind == JsonValue::kBoolean && value.boolean == (row[c].text == "1"),
                        "a flag is a boolean");
                break;
            case exporter::ColumnType::kInteger:
                require(value.kind == JsonValue::kNumber && value.text == row[c].text,
                        "a number is the database's");
                break;
            case exporter::ColumnType::kText:
                require(value.kind == JsonValue::kString && value.text == row[c].text,
                        "a string gives back the database's text");
                break;
        }
    }
}

void check_json_lines(const std::string& output, const Table& table, bool raw) {
    std::size_t start = 0;
    std::size_t rows = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        require(end != std::string::npos, "every JSON line ends with LF");
        JsonValue object;
        std::string problem;
        require_read(read_json_text(output.substr(start, end - start), &object, &problem), problem,
                     "each line is one JSON value");
        require(rows < table.size(), "as many lines as the database holds rows");
        check_object(object, table[rows++], raw);
        start = end + 1;
    }
    require(rows == table.size(), "as many lines as the database holds rows");
}

void check_json(const std::string& output, const Table& table, bool raw) {
    JsonValue array;
    std::string problem;
    require_read(read_json_text(output, &array, &problem), problem, "the output is one JSON value");
    require(array.kind == JsonValue::kArray && array.items.size() == table.size(),
            "one array of as many objects as the database holds rows");
    for (std::size_t r = 0; r < table.size(); ++r) check_object(array.items[r], table[r], raw);
}

Table read_database(const std::string& path, bool raw) {
    sqlite3* db = nullptr;
    require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
            "the database opens");
    sqlite3_stmt* check = nullptr;
    require(
        sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0,
        "the database passes its integrity check");
    sqlite3_finalize(check);
    sqlite3_stmt* rows = nullptr;
    require(sqlite3_prepare_v2(db, "SELECT * FROM files ORDER BY record;", -1, &rows, nullptr) ==
                SQLITE_OK,
            "the database has its table of files");
    require(static_cast<std::size_t>(sqlite3_column_count(rows)) == columns_of(raw),
            "the table has every column");
    Table table;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int c = 0; c < sqlite3_column_count(rows); ++c) {
            const unsigned char* text = sqlite3_column_text(rows, c);
            row.push_back({text == nullptr, text ? std::string(reinterpret_cast<const char*>(text),
                                                               static_cast<std::size_t>(
                                                                   sqlite3_column_bytes(rows, c)))
                                                 : std::string()});
        }
        table.push_back(row);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return table;
}

void require_clean(const std::string& output, const char* allowed) {
    std::string problem;
    require_read(clean_utf8(output, allowed, &problem), problem,
                 "the output is UTF-8 with no control character raw");
}

void check_text(Kind kind, const std::string& output, const Table& table, bool raw) {
    Records records;
    std::string problem;
    switch (kind) {
        case Kind::kCsv:
            require_clean(output, "\r\n");
            require_read(read_csv(output, &records, &problem), problem,
                         "the CSV reads by RFC 4180");
            check_delimited(records, table, raw, false);
            break;
        case Kind::kTsv:
            require_clean(output, "\t\n");
            require_read(read_tsv(output, &records, &problem), problem, "the TSV reads");
            check_delimited(records, table, raw, true);
            break;
        case Kind::kJsonLines:
            require_clean(output, "\n");
            check_json_lines(output, table, raw);
            break;
        case Kind::kJson:
            require_clean(output, "\n");
            check_json(output, table, raw);
            break;
        case Kind::kSqlite:
            break;
    }
}

// The CSV for a spreadsheet against the plain one: after its byte-order mark the same records,
// every text quoted, and a text that a spreadsheet would run as a formula given an apostrophe
// before it, and no other change.
void check_spreadsheet(const std::string& output, const std::string& plain) {
    const std::string kMark = "\xEF\xBB\xBF";
    require(output.compare(0, kMark.size(), kMark) == 0, "the spreadsheet's CSV has its mark");
    Records sheet, records;
    std::string problem;
    require_read(read_csv(output.substr(kMark.size()), &sheet, &problem), problem,
                 "the spreadsheet's CSV reads by RFC 4180");
    require_read(read_csv(plain, &records, &problem), problem, "the CSV reads by RFC 4180");
    require(sheet.size() == records.size(), "the spreadsheet's CSV has every row");
    for (std::size_t r = 0; r < sheet.size(); ++r) {
        require(sheet[r].size() == records[r].size(), "the spreadsheet's CSV has every column");
        for (std::size_t c = 0; c < sheet[r].size(); ++c) {
            const std::string& cell = sheet[r][c];
            const std::string& text = records[r][c];
            const bool is_text =
                r > 0 && exporter::kColumns[c].type == exporter::ColumnType::kText;
            const bool formula =
                is_text && !text.empty() && std::strchr("=+-@\r", text[0]) != nullptr;
            // A leading tab is in the CSV as \u0009 (or the text may begin so): inert either way.
            const bool tab = is_text && text.compare(0, 6, "\\u0009") == 0;
            require(cell == (formula ? "'" + text : text) || (tab && cell == "'" + text),
                    "a spreadsheet's cell is the CSV's, a formula made inert");
            require(r == 0 || exporter::kColumns[c].type != exporter::ColumnType::kText ||
                        cell.empty() || std::strchr("=+-@\t\r", cell[0]) == nullptr,
                    "no text cell begins a formula");
        }
    }
}

int test_one_input(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize) return 0;
    const Choices choices = {(data[0] & kRawBit) != 0,      kCodePages[(data[0] >> 1) & 7],
                             pick(kDirectories, data[1]),   (data[2] & kSubtreeBit) != 0,
                             pick(kStatuses, data[2] >> 1), pick(kPatterns, data[3])};
    read_limit = data[4];
    failing_read = data[5] & kFailingReadBits;
    const bool fail_write = (data[5] & kFailingWriteBit) != 0;
    const std::string file_index(reinterpret_cast<const char*>(data + kHeaderSize),
                                 size - kHeaderSize);
    world->write_file(kFileIndex, file_index);

    // The database first: it is what the text formats are held against.
    const Export database = run_one(choices, kFormats[4], false, file_index);
    if (database.status == kExitUsage) {
        require(!database.written, "a usage error writes nothing");
    } else {
        require(database.written, "the export puts its file in place, also after damage");
    }
    Table table;
    if (database.written) table = read_database(database.path, choices.raw);
    remove_output(database);
    for (std::size_t f = 0; f < 4; ++f) {
        const Export text = run_one(choices, kFormats[f], fail_write, file_index);
        remove_output(text);
        if (text.write_failed) {
            require(text.status == kExitFailed, "a failed write fails the export");
            require(!text.written, "a failed write leaves no file behind");
            continue;
        }
        require(text.status == database.status, "every format ends the same way");
        require(text.written == database.written, "every format writes its file or none");
        if (text.written) check_text(kFormats[f].kind, text.output, table, choices.raw);
        if (kFormats[f].kind != Kind::kCsv || !text.written) continue;
        const Export sheet = run_one(choices, kFormats[f], false, file_index, "--spreadsheet");
        remove_output(sheet);
        require(sheet.status == text.status && sheet.written, "--spreadsheet ends the same way");
        check_spreadsheet(sheet.output, text.output);
    }
    return 0;
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Removed when the process exits; what a crash leaves, fuzz/run removes with its TMPDIR.
    static support::TempWorld the_world;
    fuzz::world = &the_world;
    the_world.make_dir(fuzz::kFolder);
    host::replace_calls(fuzz::fuzz_calls());
    exporter::set_report_sink(program::quorvel_export::show_report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::test_one_input(data, size);
}
