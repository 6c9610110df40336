// The database: one table of the rows, typed, and one of what was exported, loaded in one
// transaction through prepared statements of kBatchRows rows each, with the indexes made
// after the rows.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "exporter/columns.h"
#include "exporter/format.h"

namespace exporter {
namespace {

// SQLite's page cache, bounded whatever the export's size (a negative size is in KiB). Pages
// of 16 KiB and rows inserted 16 to a statement took the least time (a larger cache, larger
// pages or temp_store = MEMORY took more).
constexpr const char* kSetUp =
    "PRAGMA page_size = 16384; PRAGMA cache_size = -4096; PRAGMA journal_mode = OFF; "
    "PRAGMA synchronous = OFF;";
constexpr std::size_t kBatchRows = 16;
// The most bytes of text one row binds: its four texts, its status, stamps and raw bytes.
constexpr std::size_t kRowTextRoom = 4 * kTextRoom + sizeof(ExportRow::raw) + 64 +
                                     3 * kIsoDateTimeSize + 3 * kTextRoom +
                                     sizeof(RowSource::partition);
// The database's schema as PRAGMA user_version says it, raised with any change to its tables,
// their columns or what a column holds. 1: the first to say it, with exported_at's offset from
// UTC (the databases before it say 0, and give local time alone). 2: index_set.folder_bytes,
// and file_size and compressed_size unsigned.
constexpr int kSchemaVersion = 2;
// The columns indexed, where they are written.
constexpr const char* kIndexedColumns[] = {"directory", "name"};

const char* sql_type(ColumnType type) {
    return type == ColumnType::kText ? "TEXT" : "INTEGER";
}

// Where SQLite's sorter puts the temporary files of the indexes: where the user's TMPDIR (or
// SQLITE_TMPDIR) says, else beside the output, which lies on a file system with room for it.
void place_temporary_files(const std::string& path) {
    if (host::get_environment("SQLITE_TMPDIR") || host::get_environment("TMPDIR")) return;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = sqlite3_mprintf("%s", folder.c_str());
}

class SqliteWriter : public FormatWriter {
  public:
    explicit SqliteWriter(const std::string& path)
        : path_(path), texts_(kBatchRows * kRowTextRoom) {}
    ~SqliteWriter() override {
        sqlite3_finalize(insert_one_);
        sqlite3_finalize(insert_batch_);
        sqlite3_close(db_);
    }

    bool begin(const ExportHead& head) override {
        head_ = head;
        chosen_ = ChosenColumns(head.columns, head.raw);
        columns_ = head.columns.size();
        values_.resize(kBatchRows * columns_);
        place_temporary_files(path_);
        // One thread uses the connection: no mutex taken around each bind and step.
        if (sqlite3_open_v2(path_.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            return fail();
        }
        std::string create = "CREATE TABLE files (";
        std::string row_values = "(";
        for (std::size_t c = 0; c < head.columns.size(); ++c) {
            if (c > 0) {
                create += ", ";
                row_values += ", ";
            }
            const Column& column = kColumns[head.columns[c]];
            create += column.name;
            create += ' ';
            // Records of several index sets share their numbers.
            create += head.columns[c] == 0 && head.sources.empty() ? "INTEGER PRIMARY KEY"
                                                                   : sql_type(column.type);
            row_values += '?';
            for (const char* indexed : kIndexedColumns) {
                if (std::strcmp(indexed, column.name) == 0) {
                    indexes_ += std::string("CREATE INDEX files_") + indexed + " ON files(" +
                                indexed + ");";
                }
            }
        }
        create += ");";
        row_values += ")";
        std::string insert_batch = "INSERT INTO files VALUES " + row_values;
        for (std::size_t r = 1; r < kBatchRows; ++r) insert_batch += ", " + row_values;
        const std::string version = "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
        return run(kSetUp) && run("BEGIN;") && run(version.c_str()) && run(create.c_str()) &&
               prepare(("INSERT INTO files VALUES " + row_values + ";").c_str(), &insert_one_) &&
               prepare((insert_batch + ";").c_str(), &insert_batch_);
    }

    // The row's values are kept, their texts copied, until a batch is full.
    bool row(const ExportRow& row) override {
        Keeper keeper{&values_[held_ * columns_], texts_.data() + held_ * kRowTextRoom};
        visit_chosen_columns(row, chosen_, keeper);
        return ++held_ < kBatchRows || insert_held();
    }

    bool end(const ExportTotals& totals) override {
        if (!insert_held() || !run(indexes_.c_str())) return false;
        sqlite3_stmt* about = nullptr;
        if (!run("CREATE TABLE index_set (folder TEXT, id TEXT, code_page TEXT, "
                 "records INTEGER, exported_at TEXT, folder_bytes BLOB);") ||
            !prepare("INSERT INTO index_set VALUES (?, ?, ?, ?, ?, ?);", &about)) {
            return false;
        }
        const std::string exported_at = iso_local_time(head_.exported_at);
        sqlite3_bind_text(about, 1, head_.folder.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(about, 2, head_.index_id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(about, 3, head_.code_page.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(about, 4, totals.records);
        sqlite3_bind_text(about, 5, exported_at.c_str(), -1, SQLITE_STATIC);
        if (!head_.folder_bytes.empty()) {
            sqlite3_bind_blob(about, 6, head_.folder_bytes.data(),
                              static_cast<int>(head_.folder_bytes.size()), SQLITE_STATIC);
        }
        const bool done = sqlite3_step(about) == SQLITE_DONE;
        sqlite3_finalize(about);
        if (!done || !write_sources(totals)) return fail();
        if (!run("COMMIT;")) return false;
        sqlite3_finalize(insert_one_);
        sqlite3_finalize(insert_batch_);
        insert_one_ = insert_batch_ = nullptr;
        const bool closed = sqlite3_close(db_) == SQLITE_OK;
        if (closed) db_ = nullptr;
        return closed || fail();
    }

    std::string error() const override { return error_; }

  private:
    // With several index sets, a table of them with their counts; a row finds its own by
    // source, partition, folder and index_id.
    bool write_sources(const ExportTotals& totals) {
        if (head_.sources.empty()) return true;
        sqlite3_stmt* insert = nullptr;
        if (!run("CREATE TABLE sources (number INTEGER PRIMARY KEY, source TEXT, partition TEXT, "
                 "start INTEGER, partition_type TEXT, file_system TEXT, folder TEXT, "
                 "index_id TEXT, records INTEGER, rows INTEGER);") ||
            !prepare("INSERT INTO sources VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", &insert)) {
            return false;
        }
        bool done = true;
        for (std::size_t s = 0; done && s < head_.sources.size(); ++s) {
            const ExportSource& source = head_.sources[s];
            const std::string partition = std::to_string(source.partition);
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(s + 1));
            sqlite3_bind_text(insert, 2, source.source.c_str(), -1, SQLITE_STATIC);
            if (source.in_image) {
                sqlite3_bind_text(insert, 3, partition.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 4, source.start);
                sqlite3_bind_text(insert, 5, source.partition_type.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 6, source.file_system.c_str(), -1, SQLITE_STATIC);
            } else {
                for (int column = 3; column <= 6; ++column) sqlite3_bind_null(insert, column);
            }
            sqlite3_bind_text(insert, 7, source.folder.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 8, source.index_id.c_str(), -1, SQLITE_STATIC);
            const SourceTotals counted =
                s < totals.sources.size() ? totals.sources[s] : SourceTotals{};
            sqlite3_bind_int64(insert, 9, counted.records);
            sqlite3_bind_int64(insert, 10, counted.rows);
            done = sqlite3_step(insert) == SQLITE_DONE;
        }
        sqlite3_finalize(insert);
        return done;
    }

    // A column's value as it is to be bound.
    struct Held {
        bool is_text;
        bool is_null;
        std::int64_t integer;
        const char* text;
        int length;
    };

    // Each column's value in turn, its text copied to `texts`.
    struct Keeper {
        Held* at;
        char* texts;
        void integer(std::int64_t value) { *at++ = Held{false, false, value, nullptr, 0}; }
        void boolean(bool value) { integer(value ? 1 : 0); }
        void plain(const char* bytes, std::size_t length) {
            std::memcpy(texts, bytes, length);
            *at++ = Held{true, false, 0, texts, static_cast<int>(length)};
            texts += length;
        }
        void text(const RowText& value) { plain(value.bytes, value.length); }
        void path(const RowText& value) { text(value); }
        void stamp(bool valid, const char* bytes, std::size_t length) {
            if (valid) return plain(bytes, length);
            *at++ = Held{false, true, 0, nullptr, 0};
        }
    };

    // The held rows inserted: a whole batch by one statement, fewer one by one.
    bool insert_held() {
        const std::size_t rows = held_;
        held_ = 0;
        if (rows == kBatchRows) return insert(insert_batch_, 0, rows);
        for (std::size_t r = 0; r < rows; ++r) {
            if (!insert(insert_one_, r, 1)) return false;
        }
        return true;
    }
    // `rows` held rows from the row `first` bound in order; the texts stay where they are kept
    // until the next batch, after the step.
    bool insert(sqlite3_stmt* statement, std::size_t first, std::size_t rows) {
        const Held* value = &values_[first * columns_];
        bool bound = true;
        for (int parameter = 1; parameter <= static_cast<int>(rows * columns_);
             ++parameter, ++value) {
            const int result =
                value->is_null ? sqlite3_bind_null(statement, parameter)
                : value->is_text ? sqlite3_bind_text(statement, parameter, value->text,
                                                     value->length, SQLITE_STATIC)
                                 : sqlite3_bind_int64(statement, parameter, value->integer);
            bound = bound && result == SQLITE_OK;
        }
        if (!bound) return fail();
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done || fail();
    }

    bool fail() {
        error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        return false;
    }
    bool run(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }
    bool prepare(const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) == SQLITE_OK || fail();
    }

    std::string path_;
    ExportHead head_;
    ChosenColumns chosen_;
    std::string indexes_;
    std::size_t columns_ = 0;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_one_ = nullptr;
    sqlite3_stmt* insert_batch_ = nullptr;
    // The rows not yet inserted: their values, a row's columns after another's, and their
    // texts, kRowTextRoom bytes for each row.
    std::vector<Held> values_;
    std::vector<char> texts_;
    std::size_t held_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<FormatWriter> make_sqlite_writer(const std::string& path) {
    return std::make_unique<SqliteWriter>(path);
}

bool have_sqlite() {
    return true;
}

}  // namespace exporter
