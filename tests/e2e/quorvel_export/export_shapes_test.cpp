// The options that shape an export for a shell or a spreadsheet (--columns, --no-header,
// --null, --spreadsheet) and TSV's escapes, each used as its users use it: through cut, awk,
// xargs -0, jq and sqlite3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/export_world.h"
#include "tests/support/temp_world.h"

using support::ExportRecord;
using support::read_back;
using support::run_export;
using support::run_shell;

namespace {

class ExportShapes : public ::testing::Test {
  protected:
    ExportShapes() {
        ExportRecord letter;
        letter.name = "LETTER.DOC";
        letter.directory = "C:\\WP\\";
        letter.file_size = 1234;
        letter.description = "=HYPERLINK(\"http://x.example\",\"click\")";
        ExportRecord notes;
        notes.name = "notes.txt";  // a lower-case n after the directory's backslash
        notes.directory = "C:\\WP\\";
        notes.file_size = 40;
        notes.description = "-1+2";
        ExportRecord sales;
        sales.name = "SALES.DBF";
        sales.directory = "D:\\DATA\\1994\\";
        sales.file_size = 40960;
        sales.status = 'D';
        sales.description = "Sales, \"final\"";
        world_.make_dir("VEX");
        world_.write_file("VEX/VEXFILIX.DAT", support::file_index({letter, notes, sales}));
    }
    std::string folder() const { return world_.path("VEX"); }
    support::TempWorld world_;
};

TEST_F(ExportShapes, ColumnsInTheOrderGivenWithoutAHeaderForCutAwkJqAndSqlite) {
    EXPECT_EQ(run_shell("\"$QUORVEL_EXPORT\" -f tsv --columns path,file_size --no-header VEX | "
                        "cut -f1",
                        world_.root()),
              "C:\\WP\\LETTER.DOC\nC:\\WP\\\\notes.txt\nD:\\DATA\\1994\\SALES.DBF\n");
    EXPECT_EQ(run_shell("\"$QUORVEL_EXPORT\" -f tsv --columns file_size,status --no-header VEX | "
                        "awk -F '\\t' '$2 == \"Active\" { sum += $1 } END { print sum }'",
                        world_.root()),
              "1274\n");
    // A header of the chosen columns, the CSV as the TSV.
    EXPECT_EQ(run_export({"--columns", "status,name", folder()}).output,
              "status,name\r\nActive,LETTER.DOC\r\nActive,notes.txt\r\nDeleted,SALES.DBF\r\n");
    EXPECT_EQ(run_shell("\"$QUORVEL_EXPORT\" -f jsonl --columns name,deleted,record VEX | "
                        "jq -c '[keys_unsorted, .deleted]'",
                        world_.root()),
              "[[\"name\",\"deleted\",\"record\"],false]\n"
              "[[\"name\",\"deleted\",\"record\"],false]\n"
              "[[\"name\",\"deleted\",\"record\"],true]\n");
    // raw asked for by name, without --raw.
    EXPECT_EQ(run_shell("\"$QUORVEL_EXPORT\" -f json --columns raw VEX | jq -r '.[].raw'",
                        world_.root()),
              run_shell("\"$QUORVEL_EXPORT\" -f jsonl --raw VEX | jq -r .raw", world_.root()));
    const std::string database = world_.path("chosen.db");
    ASSERT_EQ(run_export({"-f", "sqlite", "-o", database, "--columns", "name,record,file_size",
                          folder()})
                  .status,
              0);
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT group_concat(name || ' ' || type || ' ' || pk, ', ') "
                                    "FROM pragma_table_info('files');"),
              "name TEXT 0, record INTEGER 1, file_size INTEGER 0\n");
    EXPECT_EQ(support::sqlite_query(database, "SELECT name FROM sqlite_master WHERE type = "
                                              "'index';"),
              "files_name\n");
    EXPECT_EQ(support::sqlite_query(database, "SELECT sum(file_size) FROM files;"), "42234\n");
}

TEST_F(ExportShapes, NullEndedPathsForXargs) {
    const support::RunResult listed = run_export({"-z", folder()});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    const char kPaths[] = "C:\\WP\\LETTER.DOC\0C:\\WP\\notes.txt\0D:\\DATA\\1994\\SALES.DBF\0";
    EXPECT_EQ(listed.output, std::string(kPaths, sizeof kPaths - 1));
    // Each path one argument, whatever it holds; with the selection's options.
    EXPECT_EQ(run_shell("\"$QUORVEL_EXPORT\" --null --status active VEX | "
                        "xargs -0 -n 1 printf '[%s]\\n'",
                        world_.root()),
              "[C:\\WP\\LETTER.DOC]\n[C:\\WP\\notes.txt]\n");
}

TEST_F(ExportShapes, TsvLeavesABackslashAloneWhereItStartsNoEscape) {
    ExportRecord record;
    record.name = "A.TXT";
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"C:\\WP\\LETTERS\\", "C:\\WP\\LETTERS\\"},
        {"\\\\SERVER\\SHARE", "\\\\\\SERVER\\SHARE"},
        {"C:\\new\\tab\\raw\\util", "C:\\\\new\\\\tab\\\\raw\\\\util"},
        {"tab\there", "tab\\there"},
        {"end\\", "end\\"},
        {"before a tab \\\t", "before a tab \\\\\\t"},
        {"\\\x1b", "\\\\\\u001b"},
        {"M\x81LLER\\", "M\xC3\xBCLLER\\"},  // code page 437's ü
    };
    std::vector<ExportRecord> records;
    for (const auto& c : cases) {
        record.description = c.text;
        records.push_back(record);
    }
    world_.write_file("VEX/VEXFILIX.DAT", support::file_index(records));
    const std::string written =
        run_shell("\"$QUORVEL_EXPORT\" -f tsv --columns description --no-header VEX",
                  world_.root());
    std::string expected;
    for (const auto& c : cases) expected += std::string(c.written) + "\n";
    EXPECT_EQ(written, expected);
    // Read back, every text is what the JSON export holds.
    const std::string tsv = world_.path("export.tsv");
    const std::string json = world_.path("export.json");
    ASSERT_EQ(run_export({"-f", "tsv", "-o", tsv, folder()}).status, 0);
    ASSERT_EQ(run_export({"-f", "json", "-o", json, folder()}).status, 0);
    EXPECT_EQ(read_back("tsv", tsv), read_back("json", json));
}

TEST_F(ExportShapes, ForASpreadsheetAByteOrderMarkCrLfAndNoFormula) {
    const std::string csv = run_export({"--spreadsheet", folder()}).output;
    const std::string tsv = run_export({"--spreadsheet", "-f", "tsv", folder()}).output;
    for (const std::string* text : {&csv, &tsv}) {
        ASSERT_EQ(text->substr(0, 3), "\xEF\xBB\xBF");
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = text->find('\n', at)) != std::string::npos; ++at) {
            EXPECT_EQ((*text)[at - 1], '\r');
            ++lines;
        }
        EXPECT_EQ(lines, 4u);
    }
    // Texts quoted, a formula's first character after an apostrophe; numbers as numbers.
    EXPECT_NE(csv.find(",\"C:\\WP\\\",\"notes.txt\",\"C:\\WP\\notes.txt\",Active,false,40,"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x.example\"\",\"\"click\"\")\"\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",\"'-1+2\"\r\n"), std::string::npos) << csv;
    EXPECT_NE(tsv.find("\t'-1+2\r\n"), std::string::npos) << tsv;
    // The plain CSV stays as it was, for scripts.
    const std::string plain = run_export({folder()}).output;
    EXPECT_EQ(plain.substr(0, 7), "record,");
    EXPECT_NE(plain.find(",-1+2\r\n"), std::string::npos) << plain;
}

TEST_F(ExportShapes, EachShapeIsRefusedWhereItDoesNotApply) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--columns", "name,size"},
         "'size' names no column: record, directory, name, path, status, deleted, file_size, "
         "compressed_size, file_time, file_stamp, archive_time, archive_stamp, expiry_date, "
         "expiry_stamp, description, raw"},
        {{"--columns", ""}, "option '--columns' takes no empty value"},
        {{"--columns", "name,"}, "'' names no column"},
        {{"-f", "sqlite", "-o", world_.path("x.db"), "--columns", "path,name,path"},
         "'path' is named twice in --columns"},
        {{"-f", "json", "--spreadsheet"}, "--spreadsheet is for the csv and tsv formats"},
        {{"-f", "jsonl", "--no-header"}, "--no-header is for the csv and tsv formats"},
        {{"-f", "html", "-o", world_.path("x.html"), "--columns", "name"},
         "the html format shows every column: no --columns"},
        {{"-z", "-f", "tsv"}, "--null writes the paths alone"},
        {{"-z", "--columns", "name"}, "--null writes the paths alone"},
        {{"--null", "--spreadsheet"}, "--null writes the paths alone"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(folder());
        const support::RunResult result = run_export(arguments);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors.rfind(std::string("quorvel-export: ") + c.message, 0), 0u)
            << result.errors;
    }
    EXPECT_FALSE(world_.exists("x.html"));
}

}  // namespace
