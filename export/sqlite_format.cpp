// The database: one table of the rows, typed, and one of what was exported, loaded in one
// transaction through one prepared statement, with the indexes made after the rows.
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "export/columns.h"
#include "export/format.h"

namespace exporter {
namespace {

// SQLite's page cache, bounded whatever the export's size (a negative size is in KiB).
constexpr const char* kSetUp =
    "PRAGMA cache_size = -4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;";
// The database's schema as PRAGMA user_version says it, raised with any change to its tables,
// their columns or what a column holds. 1: the first to say it, with exported_at's offset from
// UTC (the databases before it say 0, and give local time alone).
constexpr int kSchemaVersion = 1;
// The columns indexed, where they are written.
constexpr const char* kIndexedColumns[] = {"directory", "name"};

const char* sql_type(ColumnType type) {
    return type == ColumnType::kText ? "TEXT" : "INTEGER";
}

class SqliteWriter : public FormatWriter {
  public:
    explicit SqliteWriter(const std::string& path) : path_(path) {}
    // Both calls accept null, so this serves after a failed begin() as well as after end(). The
    // statement goes first, because SQLite will not close a connection that still has one.
    ~SqliteWriter() override {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    bool begin(const ExportHead& head) override {
        head_ = head;
        chosen_ = ChosenColumns(head.columns, head.raw);
        // One thread uses the connection: no mutex taken around each bind and step.
        if (sqlite3_open_v2(path_.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            return fail();
        }
        std::string create = "CREATE TABLE files (";
        std::string insert = "INSERT INTO files VALUES (";
        for (std::size_t c = 0; c < head.columns.size(); ++c) {
            if (c > 0) {
                create += ", ";
                insert += ", ";
            }
            const Column& column = kColumns[head.columns[c]];
            create += column.name;
            create += ' ';
            create += head.columns[c] == 0 ? "INTEGER PRIMARY KEY" : sql_type(column.type);
            insert += '?';
            for (const char* indexed : kIndexedColumns) {
                if (std::strcmp(indexed, column.name) == 0) {
                    indexes_ += std::string("CREATE INDEX files_") + indexed + " ON files(" +
                                indexed + ");";
                }
            }
        }
        create += ");";
        insert += ");";
        const std::string version = "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
        return run(kSetUp) && run("BEGIN;") && run(version.c_str()) && run(create.c_str()) &&
               prepare(insert.c_str(), &insert_);
    }

    bool row(const ExportRow& row) override {
        Binder binder{insert_};
        visit_chosen_columns(row, chosen_, binder);
        if (binder.failed) return fail();
        const bool done = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        return done || fail();
    }

    bool end(const ExportTotals& totals) override {
        if (!run(indexes_.c_str())) return false;
        sqlite3_stmt* about = nullptr;
        if (!run("CREATE TABLE index_set (folder TEXT, id TEXT, code_page TEXT, "
                 "records INTEGER, exported_at TEXT);") ||
            !prepare("INSERT INTO index_set VALUES (?, ?, ?, ?, ?);", &about)) {
            return false;
        }
        const std::string exported_at = iso_local_time(head_.exported_at);
        sqlite3_bind_text(about, 1, head_.folder.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(about, 2, head_.index_id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(about, 3, head_.code_page.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(about, 4, totals.records);
        sqlite3_bind_text(about, 5, exported_at.c_str(), -1, SQLITE_STATIC);
        const bool done = sqlite3_step(about) == SQLITE_DONE;
        sqlite3_finalize(about);
        if (!done) return fail();
        if (!run("COMMIT;")) return false;
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        const bool closed = sqlite3_close(db_) == SQLITE_OK;
        if (closed) db_ = nullptr;
        return closed || fail();
    }

    std::string error() const override { return error_; }

  private:
    // Each column's value bound to its parameter in turn; the texts stay in the row, which
    // outlives the step.
    struct Binder {
        sqlite3_stmt* statement;
        // SQLite numbers parameters from 1, so each bind increments first. A new Binder for each
        // row starts the count again.
        int at = 0;
        bool failed = false;
        void check(int result) { failed = failed || result != SQLITE_OK; }
        void integer(std::int64_t value) { check(sqlite3_bind_int64(statement, ++at, value)); }
        void boolean(bool value) { integer(value ? 1 : 0); }
        void plain(const char* bytes, std::size_t length) {
            check(sqlite3_bind_text(statement, ++at, bytes, static_cast<int>(length),
                                    SQLITE_STATIC));
        }
        void text(const RowText& value) { plain(value.bytes, value.length); }
        void path(const RowText& value) { text(value); }
        void stamp(bool valid, const char* bytes, std::size_t length) {
            if (valid) return plain(bytes, length);
            // A stamp with no real date still uses up its parameter, as NULL; skipping it would
            // shift every later column by one.
            check(sqlite3_bind_null(statement, ++at));
        }
    };

    // Returns false so that callers can write `|| fail()`. db_ is null only when SQLite could not
    // allocate a handle, hence the fixed text.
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
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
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
