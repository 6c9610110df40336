// The columns of an export, in order, and each one's value in a row: every format walks this
// one table, so a column is added or renamed in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "export/row.h"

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

}  // namespace exporter
