// quorvel-export's formats read back by the clients their users have: Python's csv and
// json, the sqlite3 command (a database, and .import of the CSV) and jq. Every client must
// give the same rows, field for field, from the same index set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/export_world.h"
#include "tests/support/temp_world.h"

using support::ExportRecord;
using support::packed_stamp;
using support::read_back;
using support::run_export;

namespace {

struct ClientCase {
    const char* format;
    const char* client;
};
// The reference is Python's json over --format json; each of these must agree with it.
const ClientCase kClients[] = {
    {"csv", "csv"},     {"csv", "sqlite3-csv"}, {"tsv", "tsv"},
    {"jsonl", "jsonl"}, {"jsonl", "jq"},        {"sqlite", "sqlite"},
};

std::string read_source(const std::string& relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One row as read_back.py prints it: keys sorted, each value a JSON literal.
std::string row(std::vector<std::pair<std::string, std::string>> fields) {
    std::sort(fields.begin(), fields.end());
    std::string text = "{";
    for (const auto& [key, value] : fields) {
        if (text.size() > 1) text += ", ";
        text += "\"" + key + "\": " + value;
    }
    return text + "}\n";
}

std::string json_text(const std::string& text) {
    return "\"" + text + "\"";
}

class ExportFormats : public ::testing::Test {
  protected:
    std::string folder() const { return world_.path("VEX"); }
    void write_file_index(const std::vector<ExportRecord>& records) {
        world_.make_dir("VEX");
        world_.write_file("VEX/VEXFILIX.DAT", support::file_index(records));
    }
    // The export in `format` as a file, written with --output.
    std::string export_file(const std::string& format, std::vector<std::string> arguments,
                            const support::Environment& environment = support::kExportEnvironment) {
        const std::string file = world_.path("export." + format);
        arguments.insert(arguments.end(), {"--format", format, "--output", file, folder()});
        const support::RunResult result = run_export(arguments, environment);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        return file;
    }
    // Every client's rows, each checked against `expected`, the reference's.
    void expect_every_client_reads(
        const std::vector<std::string>& arguments, const std::string& expected,
        const support::Environment& environment = support::kExportEnvironment) {
        EXPECT_EQ(read_back("json", export_file("json", arguments, environment)), expected);
        for (const ClientCase& c : kClients) {
            SCOPED_TRACE(std::string(c.format) + " read by " + c.client);
            EXPECT_EQ(read_back(c.client, export_file(c.format, arguments, environment)), expected);
        }
    }
    support::TempWorld world_;
};

TEST_F(ExportFormats, EveryClientReadsTheDemoWorldAlikeWithItsCodePage850TextsInUtf8) {
    const std::string description = read_source("demo/demo-index.txt");
    const support::RunResult made = support::run_program(
        {MAKE_INDEX_SET_BIN, QUORVEL_SOURCE_DIR "/demo/demo-index.txt", folder()}, {}, "");
    ASSERT_EQ(made.status, 0) << made.output;
    // The code page from the environment, as a user of the listing has it set.
    support::Environment environment = support::kExportEnvironment;
    environment.emplace_back("QUORVEL_CODEPAGE", "850");
    const std::string reference = read_back("json", export_file("json", {"--raw"}, environment));
    expect_every_client_reads({"--raw"}, reference, environment);

    std::size_t records = 0;
    for (std::size_t at = 0; (at = description.find("[record]", at)) != std::string::npos; ++at) {
        ++records;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(reference.begin(), reference.end(), '\n')),
              records);
    for (const char* text : {R"("name": "ÜBERSICH.DOC")", R"("directory": "C:\\MÜLLER\\")",
                             R"("description": "Übersicht für Frau Müller")"}) {
        EXPECT_NE(reference.find(text), std::string::npos) << text;
    }
    // --raw: the records' bytes, one after the other, are the file index. Its 38 records are
    // two of the database's statements of 16 rows and six of one row.
    const std::string database = export_file("sqlite", {"--raw"}, environment);
    EXPECT_EQ(
        support::sqlite_query(
            database, "SELECT group_concat(raw, '') FROM (SELECT raw FROM files ORDER BY record);"),
        support::hex(world_.read_file("VEX/VEXFILIX.DAT")) + "\n");
}

TEST_F(ExportFormats, EveryFieldComesOutWholeInEveryFormat) {
    ExportRecord whole;
    whole.name = "LETTER.DOC";
    whole.file_stamp = packed_stamp(1992, 1, 5, 9, 5, 0);
    whole.file_size = 123456;
    whole.compressed_size = 65432;
    whole.archive_stamp = packed_stamp(2001, 2, 3, 4, 5, 6);
    whole.expiry_date = index_set::make_packed_date(2030, 12, 31);
    whole.directory = "C:\\WP\\LETTERS\\";
    whole.description = "A description of forty-four characters, whole";
    // No real date (month 13) nor time (hour 25), and no expiry date.
    ExportRecord broken;
    broken.name = "README";
    broken.status = 'D';
    broken.file_stamp = index_set::make_packed_stamp(index_set::make_packed_date(1990, 13, 1),
                                                     index_set::make_packed_time(10, 0, 0));
    broken.file_size = 0xFFFFFFFF;
    broken.compressed_size = 0x80000000;
    broken.archive_stamp = index_set::make_packed_stamp(index_set::make_packed_date(1990, 1, 1),
                                                        index_set::make_packed_time(25, 0, 0));
    // In code page 850: ÜBER.DOC in C:\MÜLLER\, "Smørrebrød"; expired the day before today.
    ExportRecord foreign;
    foreign.name =
        "\x9A"
        "BER.DOC";
    foreign.file_stamp = packed_stamp(2107, 12, 31, 23, 59, 58);
    foreign.archive_stamp = packed_stamp(1980, 1, 1, 0, 0, 0);
    foreign.expiry_date = index_set::make_packed_date(2026, 6, 14);
    foreign.directory =
        "C:\\M\x9A"
        "LLER\\";
    foreign.description =
        "Sm\x9Brrebr\x9B"
        "d";
    write_file_index({whole, broken, foreign});
    // --raw: each record's bytes as the file holds them.
    const std::string raw[] = {
        support::hex(support::record_bytes(whole)),
        support::hex(support::record_bytes(broken)),
        support::hex(support::record_bytes(foreign)),
    };

    const std::string expected = row({{"record", "0"},
                                      {"directory", R"("C:\\WP\\LETTERS\\")"},
                                      {"name", json_text("LETTER.DOC")},
                                      {"path", R"("C:\\WP\\LETTERS\\LETTER.DOC")"},
                                      {"status", json_text("Active")},
                                      {"deleted", "false"},
                                      {"file_size", "123456"},
                                      {"compressed_size", "65432"},
                                      {"file_time", json_text("1992-01-05T09:05:00")},
                                      {"file_stamp", std::to_string(whole.file_stamp)},
                                      {"archive_time", json_text("2001-02-03T04:05:06")},
                                      {"archive_stamp", std::to_string(whole.archive_stamp)},
                                      {"expiry_date", json_text("2030-12-31")},
                                      {"expiry_stamp", std::to_string(whole.expiry_date)},
                                      {"description", json_text(whole.description)},
                                      {"raw", json_text(raw[0])}}) +
                                 row({{"record", "1"},
                                      {"directory", R"("C:\\")"},
                                      {"name", json_text("README")},
                                      {"path", R"("C:\\README")"},
                                      {"status", json_text("Deleted")},
                                      {"deleted", "true"},
                                      {"file_size", "4294967295"},
                                      {"compressed_size", "2147483648"},
                                      {"file_time", "null"},
                                      {"file_stamp", std::to_string(broken.file_stamp)},
                                      {"archive_time", "null"},
                                      {"archive_stamp", std::to_string(broken.archive_stamp)},
                                      {"expiry_date", "null"},
                                      {"expiry_stamp", "0"},
                                      {"description", json_text("")},
                                      {"raw", json_text(raw[1])}}) +
                                 row({{"record", "2"},
                                      {"directory", R"("C:\\MÜLLER\\")"},
                                      {"name", json_text("ÜBER.DOC")},
                                      {"path", R"("C:\\MÜLLER\\ÜBER.DOC")"},
                                      {"status", json_text("Expired")},
                                      {"deleted", "false"},
                                      {"file_size", "0"},
                                      {"compressed_size", "0"},
                                      {"file_time", json_text("2107-12-31T23:59:58")},
                                      {"file_stamp", std::to_string(foreign.file_stamp)},
                                      {"archive_time", json_text("1980-01-01T00:00:00")},
                                      {"archive_stamp", std::to_string(foreign.archive_stamp)},
                                      {"expiry_date", json_text("2026-06-14")},
                                      {"expiry_stamp", std::to_string(foreign.expiry_date)},
                                      {"description", json_text("Smørrebrød")},
                                      {"raw", json_text(raw[2])}});
    expect_every_client_reads({"--codepage", "850", "--today", "2026-06-15", "--raw"}, expected);

    // The columns in their order, once for the delimited formats.
    const char* const kHeader =
        "record,directory,name,path,status,deleted,file_size,compressed_size,file_time,"
        "file_stamp,archive_time,archive_stamp,expiry_date,expiry_stamp,description";
    const std::string csv = world_.read_file("export.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), std::string(kHeader) + ",raw\r\n");
    std::string tsv_header = kHeader;
    std::replace(tsv_header.begin(), tsv_header.end(), ',', '\t');
    const std::string tsv = run_export({"--format", "tsv", folder()}).output;
    EXPECT_EQ(tsv.substr(0, tsv.find('\n') + 1), tsv_header + "\n");
}

TEST_F(ExportFormats, TheDatabaseIsTypedIndexedAndSaysWhatItHoldsAndItsSchemasVersion) {
    ExportRecord record;
    record.name = "REPORT.DOC";
    write_file_index({record, record, record});
    const std::string database = export_file("sqlite", {"--id", "vex", "--codepage", "858"});
    EXPECT_EQ(support::sqlite_query(database, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT group_concat(name || ' ' || type || ' ' || pk, ', ') "
                                    "FROM pragma_table_info('files');"),
              "record INTEGER 1, directory TEXT 0, name TEXT 0, path TEXT 0, status TEXT 0, "
              "deleted INTEGER 0, file_size INTEGER 0, compressed_size INTEGER 0, file_time TEXT "
              "0, file_stamp INTEGER 0, archive_time TEXT 0, archive_stamp INTEGER 0, "
              "expiry_date TEXT 0, expiry_stamp INTEGER 0, description TEXT 0\n");
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                    "ORDER BY name;"),
              "files_directory|CREATE INDEX files_directory ON files(directory)\n"
              "files_name|CREATE INDEX files_name ON files(name)\n");
    // The tables of the schema that the version names: a change to them raises the version in
    // sqlite_format.cpp, and both here with it.
    EXPECT_EQ(support::sqlite_query(database, "PRAGMA user_version;"), "2\n");
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name "
                                    "IN ('files', 'index_set') ORDER BY name;"),
              "CREATE TABLE files (record INTEGER PRIMARY KEY, directory TEXT, name TEXT, path "
              "TEXT, status TEXT, deleted INTEGER, file_size INTEGER, compressed_size INTEGER, "
              "file_time TEXT, file_stamp INTEGER, archive_time TEXT, archive_stamp INTEGER, "
              "expiry_date TEXT, expiry_stamp INTEGER, description TEXT)\n"
              "CREATE TABLE index_set (folder TEXT, id TEXT, code_page TEXT, records INTEGER, "
              "exported_at TEXT, folder_bytes BLOB)\n");
    // The moment of the export with the zone's offset, in ISO 8601.
    const struct {
        const char* zone;
        const char* offset;
    } zones[] = {{"UTC0", "+00:00"}, {"QRV-13:45", "+13:45"}, {"QRV+3:30", "-03:30"}};
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.zone);
        const std::string file = export_file("sqlite", {}, {{"TZ", zone.zone}});
        EXPECT_EQ(support::sqlite_query(
                      file,
                      "SELECT folder, id, code_page, records, exported_at GLOB "
                      "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"
                      "[+-][0-9][0-9]:[0-9][0-9]', substr(exported_at, 20) FROM index_set;"),
                  folder() + "|VEX|437|3|1|" + zone.offset + "\n");
    }
}

TEST_F(ExportFormats, ControlBytesAreEscapedAndReadBackAsTheyWere) {
    ExportRecord record;
    record.name = "CTRL.TXT";
    record.file_stamp = packed_stamp(1994, 3, 15, 10, 30, 0);
    record.archive_stamp = record.file_stamp;
    record.directory = "C:\\A,B\\";
    // ESC and DEL, the byte that code page 437 makes a cent sign (and that a terminal of
    // eight bits would take for CSI if it came out raw), line ends, tab, quote, comma and
    // backslash.
    record.description = "A\x1b[31mB\x7f\x9b,\"q\"\r\nx\ty\\z";
    write_file_index({record, record});
    const std::string stamp = std::to_string(record.file_stamp);
    const std::string fields = R"("archive_stamp": )" + stamp +
                               R"(, "archive_time": "1994-03-15T10:30:00", )"
                               R"("compressed_size": 0, "deleted": false, )";
    const std::string place =
        R"("directory": "C:\\A,B\\", "expiry_date": null, "expiry_stamp": 0, "file_size": 0, )"
        R"("file_stamp": )" +
        stamp +
        R"(, "file_time": "1994-03-15T10:30:00", "name": "CTRL.TXT", )"
        R"("path": "C:\\A,B\\CTRL.TXT", )";
    auto rows = [&](const std::string& description) {
        return "{" + fields + R"("description": ")" + description + "\", " + place +
               R"("record": 0, "status": "Active"})"
               "\n{" +
               fields + R"("description": ")" + description + "\", " + place +
               R"("record": 1, "status": "Active"})"
               "\n";
    };
    // The texts as they were, where the format has escapes for every control character.
    const std::string exact = rows(R"(A\u001b[31mB)"
                                   "\x7f"
                                   R"(¢,\"q\"\r\nx\ty\\z)");
    // CSV has none but quotes: its line ends stand inside them, the other controls as text.
    const std::string csv = rows(R"(A\\u001b[31mB\\u007f¢,\"q\"\r\nx\\u0009y\\z)");
    EXPECT_EQ(read_back("json", export_file("json", {})), exact);
    for (const ClientCase& c : kClients) {
        SCOPED_TRACE(std::string(c.format) + " read by " + c.client);
        const std::string file = export_file(c.format, {});
        EXPECT_EQ(read_back(c.client, file), std::string(c.format) == "csv" ? csv : exact);
        if (std::string(c.format) == "sqlite") continue;
        // No control byte raw in a text export but its own line ends and separators.
        const std::string bytes = world_.read_file("export." + std::string(c.format));
        for (char raw : {'\x1b', '\x7f', '\x9b'}) {
            EXPECT_EQ(bytes.find(raw), std::string::npos) << static_cast<int>(raw);
        }
        const std::size_t lines = std::count(bytes.begin(), bytes.end(), '\n');
        const std::size_t returns = std::count(bytes.begin(), bytes.end(), '\r');
        if (std::string(c.format) == "csv") {
            EXPECT_EQ(lines, 3u + 2u);  // header, two rows, the line end in each description
            EXPECT_EQ(returns, lines);
        } else {
            EXPECT_EQ(lines, std::string(c.format) == "tsv" ? 3u : 2u);
            EXPECT_EQ(returns, 0u);
        }
    }
}

// Every format's texts are UTF-8 (Python's readers take nothing else): a byte that is no part
// of a UTF-8 character, in a record taken as stored (code page none) or in the folder's name,
// comes out as U+FFFD, and the folder's own bytes are kept beside it.
TEST_F(ExportFormats, TextsThatAreNotUtf8AreMadeValid) {
    ExportRecord record;
    record.name = "\x9A" "BER.DOC";  // code page 850's Ü
    record.directory = "C:\\M\xC3\x9CLLER\\";  // UTF-8, as stored
    record.description = "Sm\xF8rrebr\xF8" "d \xE2\x82";  // Latin-1, and a cut character
    write_file_index({record});
    const std::string reference = read_back("json", export_file("json", {"--codepage", "none"}));
    for (const char* text :
         {"\"name\": \"\xEF\xBF\xBD" "BER.DOC\"", R"("directory": "C:\\MÜLLER\\")",
          "\"description\": \"Sm\xEF\xBF\xBDrrebr\xEF\xBF\xBD" "d \xEF\xBF\xBD\xEF\xBF\xBD\""}) {
        EXPECT_NE(reference.find(text), std::string::npos) << text << " in " << reference;
    }
    expect_every_client_reads({"--codepage", "none"}, reference);

    const std::string latin1 = world_.path("M\xFCller");
    std::filesystem::rename(folder(), latin1);
    const std::string valid = world_.path("M\xEF\xBF\xBDller");
    const std::string database = world_.path("out.sqlite");
    const support::RunResult stored =
        run_export({"--format", "sqlite", "--output", database, latin1});
    EXPECT_EQ(stored.status, 0) << stored.errors;
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT folder, lower(hex(folder_bytes)), typeof(folder_bytes) "
                                    "FROM index_set;"),
              valid + "|" + support::hex(latin1) + "|blob\n");
    const std::string page = world_.path("out.html");
    // With the texts as stored, the selection that the page shows is the user's bytes too.
    const support::RunResult shown =
        run_export({"--format", "html", "--output", page, "--codepage", "none", "--directory",
                    "C:\\\xFC", "--pattern", "\xFC*.*", latin1});
    EXPECT_EQ(shown.status, 0) << shown.errors;
    const std::string html = world_.read_file("out.html");
    EXPECT_NE(html.find("\"folder\":\"" + valid + "\",\"folder_bytes\":\"" +
                        support::hex(latin1) + "\""),
              std::string::npos);
    EXPECT_EQ(html.find('\xFC'), std::string::npos);
    // The folders that --find names.
    const support::RunResult found = run_export({"--find", "-f", "jsonl", world_.root()});
    EXPECT_EQ(found.status, 0) << found.errors;
    EXPECT_NE(found.output.find("\"folder\":\"" + valid + "\""), std::string::npos) << found.output;
    EXPECT_EQ(found.output.find("M\xFCller"), std::string::npos);
}

// CSV quotes a field that holds a comma, a quote or a line end, whatever else it holds, and
// quotes the path once however its parts were written.
TEST_F(ExportFormats, CsvQuotesWhatWouldSplitAField) {
    const struct {
        const char* directory;
        const char* name;
        const char* description;
        const char* written;  // path,description
    } cases[] = {
        {"C:\\", "A.TXT", "plain", "C:\\A.TXT,plain"},
        {"C:\\", "A.TXT", "x\ry", "C:\\A.TXT,\"x\ry\""},
        {"C:\\", "A.TXT", "\x9A,", "C:\\A.TXT,\"\xC3\x9C,\""},  // code page 850's Ü
        {"C:\\WPWPWP\\", "Q\"XXXXXX.TXT", "", "\"C:\\WPWPWP\\Q\"\"XXXXXX.TXT\","},
        {"C:\\\x9A\\", "Q,\x9A.TXT", "tab\there",
         "\"C:\\\xC3\x9C\\Q,\xC3\x9C.TXT\",tab\\u0009here"},
    };
    std::vector<ExportRecord> records;
    std::string expected;
    for (const auto& c : cases) {
        ExportRecord record;
        record.directory = c.directory;
        record.name = c.name;
        record.description = c.description;
        records.push_back(record);
        expected += std::string(c.written) + "\r\n";
    }
    write_file_index(records);
    const support::RunResult csv = run_export(
        {"--codepage", "850", "--columns", "path,description", "--no-header", folder()});
    EXPECT_EQ(csv.status, 0) << csv.errors;
    EXPECT_EQ(csv.output, expected);
}

// A text of only control bytes, long enough to be judged eight bytes a step, is escaped in
// every place that JSON is written: the rows of both JSON formats and the page's rows and
// head, where a folder's U+009F is escaped too.
TEST_F(ExportFormats, ControlBytesAloneAreEscapedInEveryJsonPlace) {
    ExportRecord record;
    record.name = std::string(8, '\x7f');
    record.directory = "C:\\" + std::string(8, '\x1f') + "\\";
    record.description = std::string(9, '\x1f');
    write_file_index({record});
    const std::string folder_c1 = world_.path("VEX\xC2\x9F");
    std::filesystem::rename(folder(), folder_c1);
    auto repeated = [](const char* escape, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += escape;
        return text;
    };
    for (const char* format : {"json", "jsonl", "html"}) {
        SCOPED_TRACE(format);
        const std::string file = world_.path(std::string("out.") + format);
        const support::RunResult result =
            run_export({"-f", format, "-o", file, "--directory",
                        "C:\\" + std::string(8, '\x1f'), folder_c1});
        EXPECT_EQ(result.status, 0) << result.errors;
        const std::string written = world_.read_file(std::string("out.") + format);
        EXPECT_NE(written.find(repeated("\\u001f", 9)), std::string::npos);
        EXPECT_NE(written.find(repeated("\\u007f", 8)), std::string::npos);
        for (const char raw : {'\x1f', '\x7f'}) {
            EXPECT_EQ(written.find(raw), std::string::npos) << static_cast<int>(raw);
        }
        if (std::string(format) == "html") {
            EXPECT_NE(written.find("VEX\\u009f\""), std::string::npos);
            EXPECT_EQ(written.find("VEX\xC2\x9F"), std::string::npos);
        }
    }
}

// --find's lines hold host names: their control characters are written as the rows' are, so
// that no folder's name can drive the terminal that reads the list.
TEST_F(ExportFormats, FindWritesItsTextsAsTheRowsAre) {
    write_file_index({ExportRecord{}});
    const std::string hostile = world_.path("A\x1b[2J,\t\\new");
    std::filesystem::rename(folder(), hostile);
    const struct {
        const char* format;
        std::string folder;
    } cases[] = {
        {"csv", "\"" + world_.path("A\\u001b[2J,\\u0009\\new") + "\""},
        {"tsv", world_.path("A\\u001b[2J,\\t\\\\new")},
        {"jsonl", "\"" + world_.path("A\\u001b[2J,\\t\\\\new") + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const support::RunResult found = run_export({"--find", "-f", c.format, world_.root()});
        EXPECT_EQ(found.status, 0) << found.errors;
        EXPECT_NE(found.output.find(c.folder), std::string::npos) << found.output;
        EXPECT_EQ(found.output.find('\x1b'), std::string::npos);
    }
}

}  // namespace
