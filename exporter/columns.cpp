/*
 * Pairs each export column's name and type with a small function that reads its value out of a
 * row. The helpers wrap a field as a tagged Value, and the table's captureless lambdas call them,
 * so a caller can go from a column's index to its value through a plain function pointer. Text
 * values point at the row's bytes instead of copying them, so they last no longer than those bytes
 * do.
 */
#include "exporter/columns.h"


namespace exporter {
namespace {

Value integer(std::int64_t value) {
    return {Value::kInteger, value, nullptr, 0, 0};
}
// Passes the holds flags on with the bytes, so a format can tell what needs escaping without
// scanning the text again.
Value text(const RowText& value) {
    return {Value::kText, 0, value.bytes, value.length, value.holds};
}
Value plain_text(const char* value, std::size_t length) {
    return {Value::kText, 0, value, length, 0};
}
Value boolean(bool value) {
    return {Value::kBoolean, value ? 1 : 0, nullptr, 0, 0};
}
// `size` is the buffer's size with its closing NUL, so the text is one byte shorter.
Value stamp_or_null(bool valid, const char* value, std::size_t size) {
    return valid ? plain_text(value, size - 1) : Value{Value::kNull, 0, nullptr, 0, 0};
}

}  // namespace

// Positions matter: visit_columns hands over its values in this order and raw must stay at index
// 15, with source to index_id at 16 to 19. Swapping two entries here alone would put values under
// the wrong header names. The last four functions read through `from`, which must not be null when
// they are called.
const Column kColumns[] = {
    {"record", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.record); }},
    {"directory", ColumnType::kText, [](const ExportRow& r) { return text(r.directory); }},
    {"name", ColumnType::kText, [](const ExportRow& r) { return text(r.name); }},
    {"path", ColumnType::kText, [](const ExportRow& r) { return text(r.path); }},
    {"status", ColumnType::kText,
     [](const ExportRow& r) { return plain_text(r.status, r.status_length); }},
    {"deleted", ColumnType::kBoolean,
     [](const ExportRow& r) { return boolean(r.deleted); }},
    {"file_size", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.file_size); }},
    {"compressed_size", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.compressed_size); }},
    {"file_time", ColumnType::kText,
     [](const ExportRow& r) {
         return stamp_or_null(r.file_time_valid, r.file_time, kIsoDateTimeSize);
     }},
    {"file_stamp", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.file_stamp); }},
    {"archive_time", ColumnType::kText,
     [](const ExportRow& r) {
         return stamp_or_null(r.archive_time_valid, r.archive_time, kIsoDateTimeSize);
     }},
    {"archive_stamp", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.archive_stamp); }},
    {"expiry_date", ColumnType::kText,
     [](const ExportRow& r) {
         return stamp_or_null(r.expiry_date_valid, r.expiry_date, kIsoDateSize);
     }},
    {"expiry_stamp", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.expiry_stamp); }},
    {"description", ColumnType::kText, [](const ExportRow& r) { return text(r.description); }},
    {"raw", ColumnType::kText, [](const ExportRow& r) { return plain_text(r.raw, r.raw_length); }},
    {"source", ColumnType::kText, [](const ExportRow& r) { return text(r.from->source); }},
    {"partition", ColumnType::kText,
     [](const ExportRow& r) {
         // A row without a partition gives null, not an empty text.
         return r.from->has_partition
                    ? plain_text(r.from->partition, r.from->partition_length)
                    : Value{Value::kNull, 0, nullptr, 0, 0};
     }},
    {"folder", ColumnType::kText, [](const ExportRow& r) { return text(r.from->folder); }},
    {"index_id", ColumnType::kText, [](const ExportRow& r) { return text(r.from->index_id); }},
};
const std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
// Checks the count only, not the order; a 21st entry fails to compile until the constant, which
// also sizes RowCells, is raised.
static_assert(sizeof kColumns / sizeof kColumns[0] == kColumnCountMost, "one room per column");

}  // namespace exporter
