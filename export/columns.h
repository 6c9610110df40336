// The columns of an export, in order, and each one's value in a row: every format walks this
// one table, so a column is added or renamed in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "export/row.h"
#include "host/inlining.h"

namespace exporter {

enum class ColumnType { kInteger, kText, kBoolean };

// A value as a format writes it; a stamp that is no real date or time is null.
struct Value {
    enum Kind { kNull, kInteger, kText, kBoolean };
    Kind kind;
    std::int64_t integer;
    const char* text;
    std::size_t length;
    // TextHolds of a text; 0 also for those of the export's own making (a date, a status, hex).
    unsigned holds;
};

struct Column {
    const char* name;
    ColumnType type;
    Value (*value)(const ExportRow& row);
};

// In the order every format writes them; the last one is there with --raw only.
extern const Column kColumns[];
extern const std::size_t kColumnCount;
inline std::size_t column_count(bool raw) {
    return raw ? kColumnCount : kColumnCount - 1;
}

// The same values handed to `to` in the same order, each by its kind, for a writer that puts
// whole rows without a choice per value: to.integer(number), to.text(row_text),
// to.plain(bytes, length) for a text of the export's own making, to.boolean(flag) and
// to.stamp(valid, bytes, length), and to.path(row_text) for the path, which comes right after
// its directory and name and is their bytes joined, so that a writer may join what it wrote
// of them. The tests hold it to kColumns. Inlined into the writer whatever its size: a visitor
// left in memory puts every field's write position through a store and a load, and that chain
// was a third of a JSON row's time.
template <typename Visitor>
QUORVEL_ALWAYS_INLINE void visit_columns(const ExportRow& row, Visitor& to) {
    to.integer(row.record);
    to.text(row.directory);
    to.text(row.name);
    to.path(row.path);
    to.plain(row.status, std::strlen(row.status));
    to.boolean(row.deleted);
    to.integer(row.file_size);
    to.integer(row.compressed_size);
    to.stamp(row.file_time_valid, row.file_time, kIsoDateTimeSize - 1);
    to.integer(row.file_stamp);
    to.stamp(row.archive_time_valid, row.archive_time, kIsoDateTimeSize - 1);
    to.integer(row.archive_stamp);
    to.stamp(row.expiry_date_valid, row.expiry_date, kIsoDateSize - 1);
    to.integer(row.expiry_stamp);
    to.text(row.description);
    if (row.has_raw) to.plain(row.raw, row.raw_length);
}

}  // namespace exporter
