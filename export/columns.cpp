/*
 * Turns one export row into typed values, column by column, through a table of names, types and
 * captureless functions. Text values point at the row's own bytes and copy nothing, so a value
 * must be used before the row is filled again for the next record.
 */
#include "export/columns.h"

#include <cstring>

namespace exporter {
namespace {

Value integer(std::int64_t value) {
    return {Value::kInteger, value, nullptr, 0};
}
Value text(const RowText& value) {
    return {Value::kText, 0, value.bytes, value.length};
}
// The length is measured only when the stamp is valid; otherwise the text is not read at all.
Value text_or_null(bool valid, const char* value) {
    return valid ? Value{Value::kText, 0, value, std::strlen(value)} : Value{Value::kNull, 0, nullptr, 0};
}

}  // namespace

// Order matters: visit_columns must hand over the same values in the same sequence, and "raw" must
// stay last because column_count drops the final entry when raw is off. An invalid date gives
// null, while its stamp column still carries the number.
const Column kColumns[] = {
    {"record", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.record); }},
    {"directory", ColumnType::kText, [](const ExportRow& r) { return text(r.directory); }},
    {"name", ColumnType::kText, [](const ExportRow& r) { return text(r.name); }},
    {"path", ColumnType::kText, [](const ExportRow& r) { return text(r.path); }},
    {"status", ColumnType::kText,
     [](const ExportRow& r) { return Value{Value::kText, 0, r.status, std::strlen(r.status)}; }},
    {"deleted", ColumnType::kBoolean,
     [](const ExportRow& r) { return Value{Value::kBoolean, r.deleted ? 1 : 0, nullptr, 0}; }},
    {"file_size", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.file_size); }},
    {"compressed_size", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.compressed_size); }},
    {"file_time", ColumnType::kText,
     [](const ExportRow& r) { return text_or_null(r.file_time_valid, r.file_time); }},
    {"file_stamp", ColumnType::kInteger, [](const ExportRow& r) { return integer(r.file_stamp); }},
    {"archive_time", ColumnType::kText,
     [](const ExportRow& r) { return text_or_null(r.archive_time_valid, r.archive_time); }},
    {"archive_stamp", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.archive_stamp); }},
    {"expiry_date", ColumnType::kText,
     [](const ExportRow& r) { return text_or_null(r.expiry_date_valid, r.expiry_date); }},
    {"expiry_stamp", ColumnType::kInteger,
     [](const ExportRow& r) { return integer(r.expiry_stamp); }},
    {"description", ColumnType::kText, [](const ExportRow& r) { return text(r.description); }},
    {"raw", ColumnType::kText,
     [](const ExportRow& r) { return Value{Value::kText, 0, r.raw, r.raw_length}; }},
};
// Counted from the table, so it follows added entries: 16 now, of which column_count(false) gives
// 15.
const std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

}  // namespace exporter
