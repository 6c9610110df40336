// The columns of an export, in order, and each one's value in a row: every format walks this
// one table, so a column is added or renamed in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes/inlining.h"
#include "exporter/row.h"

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
// kColumnCount, known where the table is not: the room of a row's values.
constexpr std::size_t kColumnCountMost = 20;
// The record's own columns come first, raw the last of them; then the four that say where it
// came from (source, partition, folder, index_id), which an export of several index sets
// writes first.
constexpr std::size_t kRawColumn = 15;
constexpr std::size_t kFirstSourceColumn = 16;
constexpr std::size_t kSourceColumns = 4;
// The record's own columns, with raw or without.
inline std::size_t column_count(bool raw) {
    return raw ? kRawColumn + 1 : kRawColumn;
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
    to.plain(row.status, row.status_length);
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

// The columns a writer writes: every one in the table's order, or those of --columns.
class ChosenColumns {
  public:
    ChosenColumns() = default;
    ChosenColumns(const std::vector<std::size_t>& columns, bool raw) : columns_(columns) {
        all_ = columns.size() == column_count(raw);
        for (std::size_t c = 0; all_ && c < columns.size(); ++c) all_ = columns[c] == c;
    }
    bool all() const { return all_; }
    const std::vector<std::size_t>& columns() const { return columns_; }

  private:
    std::vector<std::size_t> columns_;
    bool all_ = true;
};

// One row's values as visit_columns hands them over, kept to be handed on in another order.
class RowCells {
  public:
    void integer(std::int64_t value) { add(Cell::kInteger).integer = value; }
    void text(const RowText& value) { add(Cell::kText).text = &value; }
    // Handed on as a text: it follows its directory and name only in the table's order.
    void path(const RowText& value) { text(value); }
    void plain(const char* bytes, std::size_t length) {
        Cell& cell = add(Cell::kPlain);
        cell.bytes = bytes;
        cell.length = length;
    }
    void boolean(bool value) { add(Cell::kBoolean).flag = value; }
    void stamp(bool valid, const char* bytes, std::size_t length) {
        Cell& cell = add(Cell::kStamp);
        cell.flag = valid;
        cell.bytes = bytes;
        cell.length = length;
    }
    template <typename Visitor>
    void hand_on(std::size_t column, Visitor& to) const {
        const Cell& cell = cells_[column];
        switch (cell.kind) {
            case Cell::kInteger: to.integer(cell.integer); break;
            case Cell::kText: to.text(*cell.text); break;
            case Cell::kPlain: to.plain(cell.bytes, cell.length); break;
            case Cell::kBoolean: to.boolean(cell.flag); break;
            case Cell::kStamp: to.stamp(cell.flag, cell.bytes, cell.length); break;
        }
    }

  private:
    struct Cell {
        enum Kind { kInteger, kText, kPlain, kBoolean, kStamp } kind;
        std::int64_t integer;
        const RowText* text;
        const char* bytes;
        std::size_t length;
        bool flag;
    };
    Cell& add(Cell::Kind kind) {
        Cell& cell = cells_[count_++];
        cell.kind = kind;
        return cell;
    }
    Cell cells_[kColumnCountMost];
    std::size_t count_ = 0;
};

// The chosen columns' values handed to `to` in their order: visit_columns itself for every
// column, and otherwise its values gathered and handed on one by one.
template <typename Visitor>
QUORVEL_ALWAYS_INLINE void visit_chosen_columns(const ExportRow& row, const ChosenColumns& chosen,
                                                Visitor& to) {
    if (chosen.all()) return visit_columns(row, to);
    RowCells cells;
    visit_columns(row, cells);
    // Raw's place kept without it, so that the source's columns have theirs.
    if (!row.has_raw) cells.plain("", 0);
    if (row.from != nullptr) {
        cells.text(row.from->source);
        cells.stamp(row.from->has_partition, row.from->partition, row.from->partition_length);
        cells.text(row.from->folder);
        cells.text(row.from->index_id);
    }
    for (const std::size_t column : chosen.columns()) cells.hand_on(column, to);
}

}  // namespace exporter
