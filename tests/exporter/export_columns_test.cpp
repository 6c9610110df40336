// The columns walked by kind, as the text formats write whole rows, give every column's value
// in the table's order.
#include "exporter/columns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using exporter::ExportRow;
using exporter::RowText;
using exporter::Value;

struct Visited {
    Value::Kind kind;
    std::int64_t integer;
    std::string text;
};

struct Recorder {
    std::vector<Visited> values;
    void integer(std::int64_t value) { values.push_back({Value::kInteger, value, ""}); }
    void text(const RowText& value) {
        values.push_back({Value::kText, 0, std::string(value.bytes, value.length)});
    }
    void path(const RowText& value) { text(value); }
    void plain(const char* bytes, std::size_t length) {
        values.push_back({Value::kText, 0, std::string(bytes, length)});
    }
    void boolean(bool value) { values.push_back({Value::kBoolean, value ? 1 : 0, ""}); }
    void stamp(bool valid, const char* bytes, std::size_t length) {
        if (valid) return plain(bytes, length);
        values.push_back({Value::kNull, 0, ""});
    }
};

void set_text(RowText* text, const char* value) {
    ASSERT_TRUE(exporter::fill_row_text(value, std::strlen(value), text));
}

// Every value distinct, so that two columns swapped show.
std::unique_ptr<ExportRow> sample_row(bool raw, bool stamps_valid) {
    auto row = std::make_unique<ExportRow>();
    row->record = 7;
    set_text(&row->directory, "C:\\WP\\");
    set_text(&row->name, "LETTER.DOC");
    set_text(&row->path, "C:\\WP\\LETTER.DOC");
    row->status = "Deleted";
    row->status_length = std::strlen(row->status);
    row->deleted = true;
    row->file_size = -2;
    row->compressed_size = 3;
    row->file_time_valid = stamps_valid;
    std::strcpy(row->file_time, "1992-01-05T09:05:00");
    row->file_stamp = 4;
    row->archive_time_valid = stamps_valid;
    std::strcpy(row->archive_time, "1993-02-06T10:06:02");
    row->archive_stamp = 5;
    row->expiry_date_valid = stamps_valid;
    std::strcpy(row->expiry_date, "1994-03-07");
    row->expiry_stamp = 6;
    set_text(&row->description, "A letter, \"quoted\"");
    row->has_raw = raw;
    std::strcpy(row->raw, "0a00ff");
    row->raw_length = raw ? 6 : 0;
    return row;
}

TEST(ExportColumns, WalkedByKindTheyGiveTheTablesValuesInItsOrder) {
    for (const bool raw : {false, true}) {
        for (const bool stamps_valid : {false, true}) {
            SCOPED_TRACE(std::string(raw ? "raw" : "plain") + (stamps_valid ? "" : ", no stamps"));
            const auto row = sample_row(raw, stamps_valid);
            Recorder recorder;
            exporter::visit_columns(*row, recorder);
            ASSERT_EQ(recorder.values.size(), exporter::column_count(raw));
            for (std::size_t c = 0; c < recorder.values.size(); ++c) {
                SCOPED_TRACE(exporter::kColumns[c].name);
                const Value value = exporter::kColumns[c].value(*row);
                const Visited& visited = recorder.values[c];
                EXPECT_EQ(visited.kind, value.kind);
                EXPECT_EQ(visited.integer, value.integer);
                EXPECT_EQ(visited.text, value.kind == Value::kText
                                            ? std::string(value.text, value.length)
                                            : std::string());
            }
        }
    }
}

// The manual's list of columns, in its order: each entry's tag (".B name", or ".BR a ", " b"
// for several) after a ".TP" of the COLUMNS section.
std::vector<std::string> manual_columns() {
    std::ifstream in(QUORVEL_SOURCE_DIR "/man/quorvel-export.1");
    std::vector<std::string> names;
    bool in_section = false;
    bool tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) in_section = line == ".SH COLUMNS";
        if (!in_section) continue;
        if (line == ".TP") {
            tag_next = true;
            continue;
        }
        if (!tag_next) continue;
        tag_next = false;
        std::string tag = line.substr(line.find(' ') + 1);
        for (char& c : tag) {
            if (c == '"' || c == ',') c = ' ';
        }
        std::istringstream words(tag);
        for (std::string word; words >> word;) names.push_back(word);
    }
    return names;
}

TEST(ExportColumns, TheManualListsEveryColumnInTheTablesOrder) {
    std::vector<std::string> table;
    for (std::size_t c = 0; c < exporter::kColumnCount; ++c) {
        table.push_back(exporter::kColumns[c].name);
    }
    EXPECT_EQ(manual_columns(), table);
}

}  // namespace
