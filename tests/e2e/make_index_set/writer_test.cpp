// make_index_set, run as a program: the bytes it writes, read back through the record layout.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "identity/identity.h"
#include "index_set/record.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"
#include "program/make_index_set/index_set_text.h"

using index_set::get_u16;
using index_set::get_u32;
using index_set::make_packed_date;
using index_set::make_packed_stamp;
using index_set::make_packed_time;
using support::run_program;
using support::RunResult;
using support::TempWorld;
using program::make_index_set::kIndexIdRule;

namespace {

namespace layout = index_set::record_layout;

const unsigned char* bytes_of(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Today's date moved by `offset` days, packed; taken from the host clock as the tool does.
std::uint16_t packed_today(int offset) {
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = 12;
    day.tm_mday += offset;
    day.tm_isdst = -1;
    std::mktime(&day);
    return make_packed_date(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

class WriterTest : public ::testing::Test {
  protected:
    // Writes the description to index.txt and the index set into the folder "set".
    RunResult make(const std::string& description, const std::vector<std::string>& options = {}) {
        world_.write_file("index.txt", description);
        std::vector<std::string> argv{MAKE_INDEX_SET_BIN};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(world_.path("index.txt"));
        argv.push_back(world_.path("set"));
        RunResult result = run_program(argv, {}, "");
        // A message on standard error, nothing on standard output.
        EXPECT_EQ(result.status == 0 ? result.errors : result.output, "");
        return result;
    }
    std::string file_index() const { return world_.read_file("set/VEXFILIX.DAT"); }

    TempWorld world_;
};

TEST_F(WriterTest, WritesOneRecordFieldByField) {
    RunResult result = make(
        "[record]\n"
        "name = LETTER.DOC\n"
        "status = deleted\n"
        "date = 1992-01-05\n"
        "time = 09:05:30\n"
        "size = 123456\n"
        "compressed = 65432\n"
        "archive-date = 1993-02-28\n"
        "archive-time = 23:59\n"
        "expiry = 1999-12-31\n"
        "directory = C:\\WP\\LETTERS\\\n"
        "description = To the bank, about = and # signs\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");

    const std::string directory = "C:\\WP\\LETTERS\\";
    const std::string description = "To the bank, about = and # signs";
    const std::string bytes = file_index();
    const std::size_t length =
        layout::kDirectory - layout::kLengthSize + directory.size() + 1 + description.size() + 1;
    ASSERT_EQ(bytes.size(), layout::kLengthSize + length);
    const unsigned char* record = bytes_of(bytes);
    EXPECT_EQ(get_u16(record), length);
    EXPECT_EQ(bytes.substr(layout::kName, layout::kNameSize), std::string("LETTER.DOC\0\0\0", 13));
    EXPECT_EQ(record[layout::kStatus], layout::kDeletedStatus);
    EXPECT_EQ(get_u32(record + layout::kFileStamp),
              make_packed_stamp(make_packed_date(1992, 1, 5), make_packed_time(9, 5, 30)));
    EXPECT_EQ(get_u32(record + layout::kFileSize), 123456u);
    EXPECT_EQ(get_u32(record + layout::kCompressedSize), 65432u);
    EXPECT_EQ(get_u32(record + layout::kArchiveStamp),
              make_packed_stamp(make_packed_date(1993, 2, 28), make_packed_time(23, 59, 0)));
    EXPECT_EQ(get_u16(record + layout::kExpiryDate), make_packed_date(1999, 12, 31));
    EXPECT_EQ(bytes.substr(layout::kDirectory), directory + '\0' + description + '\0');

    EXPECT_EQ(world_.read_file("set/VEXMARLO.DAT").size(), 430u);
    EXPECT_TRUE(world_.exists("set/VEXVOLIX.DAT"));
    EXPECT_EQ(world_.read_file("set/VEXVOLIX.DAT"), "");
    EXPECT_TRUE(world_.exists("set/VEXGRPIX.DAT"));
    EXPECT_EQ(world_.read_file("set/VEXGRPIX.DAT"), "");
    EXPECT_FALSE(world_.exists("set/DISK.FIL"));
}

TEST_F(WriterTest, TextsGoIntoTheSetsCodePage) {
    // "ÜBERLANG.DOC" in C:\MÜLLER\, described as "Smørrebrød".
    const std::string record = std::string("[record]\nname = \xC3\x9C") +
                               "BERLANG.DOC\ndirectory = C:\\M\xC3\x9CLLER\\\n" +
                               "description = Sm\xC3\xB8rrebr\xC3\xB8" + "d\n";
    const std::string name_in_850 = std::string("\x9A") + "BERLANG.DOC" + '\0';
    const std::string texts_in_850 =
        std::string("C:\\M\x9ALLER\\") + '\0' + "Sm\x9Brrebr\x9B" + "d" + '\0';

    ASSERT_EQ(make("codepage = 850\n" + record).status, 0);
    const std::string bytes = file_index();
    // Twelve characters, though thirteen bytes of UTF-8.
    EXPECT_EQ(bytes.substr(layout::kName, layout::kNameSize), name_in_850);
    EXPECT_EQ(bytes.substr(layout::kDirectory), texts_in_850);
    // A byte-order mark, as some editors begin UTF-8 with, is not part of the first line.
    const std::string byte_order_mark = "\xEF\xBB\xBF";
    ASSERT_EQ(make(byte_order_mark + "codepage = 850\n" + record).status, 0);
    EXPECT_EQ(file_index(), bytes);
    // Without a code page the bytes stay as written, and a name is measured in them.
    RunResult as_written = make(record);
    EXPECT_NE(as_written.status, 0);
    EXPECT_NE(as_written.errors.find("13 characters"), std::string::npos) << as_written.errors;
}

// The directory text stored in the only record of the file index.
std::string stored_directory(const std::string& bytes) {
    return std::string(bytes.c_str() + layout::kDirectory);
}

TEST_F(WriterTest, StoresADirectoryAsTheListingFindsIt) {
    const std::pair<std::string, std::string> put_right[] = {
        {"C:\\WP\\", "C:\\WP\\"},
        {"C:\\WP", "C:\\WP\\"},
        {"c:\\wp\\", "C:\\WP\\"},
        {"d:\\Data\\Old", "D:\\DATA\\OLD\\"},
        {"c:\\", "C:\\"},
        // DOS upper-cases a to z only, and a control byte may be a folder's name.
        {"C:\\m\xC3\xBCller\\\x1b[2J", "C:\\M\xC3\xBCLLER\\\x1b[2J\\"},
    };
    for (const auto& [written, stored] : put_right) {
        SCOPED_TRACE(written);
        ASSERT_EQ(make("[record]\ndirectory = " + written + "\n").status, 0);
        EXPECT_EQ(stored_directory(file_index()), stored);
    }
    // In a code page the rule holds for the stored bytes.
    ASSERT_EQ(make("codepage = 850\n[record]\ndirectory = c:\\m\xC3\x9Cller\n").status, 0);
    EXPECT_EQ(stored_directory(file_index()), "C:\\M\x9ALLER\\");
    // A damaged record keeps what it is given, for tests of the listing.
    ASSERT_EQ(make("[record]\ndamaged = yes\ndirectory = c:\\wp\n").status, 0);
    EXPECT_EQ(stored_directory(file_index()), "c:\\wp");

    const std::pair<std::string, std::string> refused[] = {
        {"WP\\", "begins with a drive letter, a colon and a backslash"},
        {"\\WP\\", "begins with a drive letter"},
        {"C:WP\\", "begins with a drive letter"},
        {"C:", "begins with a drive letter"},
        {"1:\\WP\\", "begins with a drive letter"},
        {"C:/WP/", "begins with a drive letter"},
        {"C:\\WP/OLD\\", "parted by \\, not /"},
        {"C:\\WP\\\\OLD\\", "two backslashes together"},
        {"C:\\WP\\\\", "two backslashes together"},
        {"C:\\WP\\..\\OLD\\", "no name . or .."},
        {"C:\\.\\WP", "no name . or .."},
    };
    for (const auto& [written, why] : refused) {
        SCOPED_TRACE(written);
        RunResult result = make("[record]\nname = A.B\ndirectory = " + written + "\nsize = 1\n");
        EXPECT_EQ(result.status, 1);
        const std::string place =
            world_.path("index.txt") + ":3: directory: bad value \"" + written + "\": ";
        EXPECT_EQ(result.errors.compare(0, place.size(), place), 0) << result.errors;
        EXPECT_NE(result.errors.find(why), std::string::npos) << result.errors;
        // The set written before is left as it was.
        EXPECT_EQ(stored_directory(file_index()), "c:\\wp");
    }
}

TEST_F(WriterTest, KeepsTheOrderTakesDefaultsAndRawValues) {
    RunResult result = make(
        "[record]\n"
        "name = FIRST\n"
        "size = 100\n"
        "[record]\n"
        "[record]\n"
        "status = 0x00\n"
        "date = 0x0000\n"
        "time = 0xFFFF\n"
        "archive-date = 0xFFFF\n"
        "expiry = 0x0001\n"
        "size = -1\n"
        "filler = 0xEE\n");
    ASSERT_EQ(result.status, 0) << result.output;

    const std::string bytes = file_index();
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + layout::kLengthSize <= bytes.size();
         at += layout::kLengthSize + get_u16(bytes_of(bytes) + at)) {
        starts.push_back(at);
    }
    ASSERT_EQ(starts.size(), 3u);

    const unsigned char* first = bytes_of(bytes) + starts[0];
    EXPECT_STREQ(reinterpret_cast<const char*>(first + layout::kName), "FIRST");
    EXPECT_NE(first[layout::kStatus], layout::kDeletedStatus);
    EXPECT_EQ(get_u32(first + layout::kCompressedSize), 100u);  // the file size by default
    EXPECT_EQ(get_u16(first + layout::kExpiryDate), 0u);
    EXPECT_EQ(get_u32(first + layout::kArchiveStamp) & 0xFFFF, make_packed_date(1995, 1, 2));
    EXPECT_EQ(bytes.substr(layout::kDirectory, starts[1] - layout::kDirectory),
              std::string("C:\\\0\0", 5));

    const unsigned char* second = bytes_of(bytes) + starts[1];
    EXPECT_STREQ(reinterpret_cast<const char*>(second + layout::kName), "FILE0002.DAT");

    const unsigned char* third = bytes_of(bytes) + starts[2];
    EXPECT_EQ(third[layout::kStatus], 0);
    EXPECT_EQ(get_u32(third + layout::kFileStamp), 0xFFFF0000u);
    EXPECT_EQ(get_u32(third + layout::kArchiveStamp) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(get_u16(third + layout::kExpiryDate), 1u);
    EXPECT_EQ(get_u32(third + layout::kFileSize), 0xFFFFFFFFu);
    // The stretches the listing does not read take the filler.
    for (std::size_t at :
         {layout::kLengthSize, layout::kName - 1, layout::kFileSize + 4,
          layout::kCompressedSize - 1, layout::kExpiryDate + 2, layout::kDirectory - 1}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(third[at], 0xEE);
    }
}

TEST_F(WriterTest, WritesDamagedFileIndexes) {
    // Name A.B in C:\ with no description: 72 fixed bytes, "C:\" and two NULs.
    const std::string a_b = "name = A.B\n";
    const std::size_t natural = 77;
    struct Case {
        const char* label;
        std::string lines;      // of the record
        std::size_t file_size;  // of the whole file index
        long length_word;       // of the (first) record, or -1 for a file too short for one
        std::size_t at;         // where `expected` lies
        std::string expected;
    } cases[] = {
        {"length 0", a_b + "length = 0\n", 2, 0, 0, std::string("\0\0", 2)},
        {"length below the fixed fields", a_b + "length = 30\n", 32, 30, 10, "A.B"},
        {"length above the buffer", a_b + "length = 600\n", 602, 600, 601, std::string(1, '\0')},
        {"cut into the body", a_b + "cut = 10\n", 12, natural, 10, "A."},
        {"cut into the length word", a_b + "cut = length-word\n", 1, -1, 0,
         std::string(1, natural)},
        {"name without NUL", "damaged = yes\nname = ABCDEFGHIJKLM\n", 2 + natural, natural,
         layout::kName, "ABCDEFGHIJKLMA"},
        {"directory without NUL in the record",
         a_b + "damaged = yes\ndirectory = C:\\" + std::string(600, 'X') + "\n",
         layout::kRecordSize, layout::kMaxLength, layout::kRecordSize - 2, "XX"},
        {"texts that just fill the record",
         a_b + "directory = C:\\" + std::string(299, 'D') +
             "\\\ndescription = " + std::string(199, 'E') + "\n",
         layout::kRecordSize, layout::kMaxLength, layout::kRecordSize - 2, std::string("E\0", 2)},
        {"raw bytes appended", a_b + "[raw]\nhex = 01 02\nhex = ff\n", 2 + natural + 3, natural,
         2 + natural, "\x01\x02\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunResult result = make("[record]\n" + c.lines);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::string bytes = file_index();
        ASSERT_EQ(bytes.size(), c.file_size);
        if (c.length_word >= 0) {
            EXPECT_EQ(get_u16(bytes_of(bytes)), c.length_word);
        }
        EXPECT_EQ(bytes.substr(c.at, c.expected.size()), c.expected);
    }
}

TEST_F(WriterTest, WritesTheFilesTheDescriptionAsksFor) {
    const long kAbsent = -1;
    struct Expected {
        const char* file;
        long size;
    };
    struct Case {
        const char* description;
        std::vector<Expected> files;
    } cases[] = {
        {"options = 429\n", {{"VEXMARLO.DAT", 429}, {"VEXFILIX.DAT", 0}}},
        {"options = 0\n", {{"VEXMARLO.DAT", 0}}},
        {"options = 1000\n", {{"VEXMARLO.DAT", 1000}}},
        {"options = none\n", {{"VEXMARLO.DAT", kAbsent}, {"VEXVOLIX.DAT", 0}}},
        {"volix = none\n", {{"VEXVOLIX.DAT", kAbsent}, {"VEXGRPIX.DAT", 0}}},
        {"filix = none\n", {{"VEXFILIX.DAT", kAbsent}, {"VEXMARLO.DAT", 430}}},
        {"grpix = none\n", {{"VEXGRPIX.DAT", kAbsent}, {"VEXFILIX.DAT", 0}}},
        {"id = ABC\n", {{"ABCMARLO.DAT", 430}, {"ABCFILIX.DAT", 0}, {"VEXMARLO.DAT", kAbsent}}},
        {"disk-fil = left over\n", {{"DISK.FIL", 9}, {"VEXMARLO.DAT", 430}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TempWorld fresh;
        world_.write_file("index.txt", c.description);
        RunResult result =
            run_program({MAKE_INDEX_SET_BIN, world_.path("index.txt"), fresh.path("set")}, {}, "");
        ASSERT_EQ(result.status, 0) << result.output;
        for (const Expected& e : c.files) {
            SCOPED_TRACE(e.file);
            const std::string name = std::string("set/") + e.file;
            ASSERT_EQ(fresh.exists(name), e.size != kAbsent);
            if (e.size != kAbsent) {
                EXPECT_EQ(fresh.read_file(name).size(), static_cast<std::size_t>(e.size));
            }
        }
    }
    // The signature is readable, then zeros.
    EXPECT_EQ(make("").status, 0);
    const std::string options = world_.read_file("set/VEXMARLO.DAT");
    EXPECT_EQ(options.compare(0, 8, "VEXMARLO"), 0);
    EXPECT_EQ(options.back(), '\0');
}

TEST_F(WriterTest, SecondIdSharesTheFolderAndLeftOutFilesGo) {
    ASSERT_EQ(make("[record]\nname = ONE\n").status, 0);
    const std::string first = file_index();
    ASSERT_EQ(make("[record]\nname = TWO\n[record]\n", {"--id", "XYZ"}).status, 0);
    EXPECT_EQ(file_index(), first);
    EXPECT_TRUE(world_.exists("set/XYZMARLO.DAT"));
    EXPECT_GT(world_.read_file("set/XYZFILIX.DAT").size(), first.size());

    ASSERT_EQ(make("options = none\ngrpix = none\n").status, 0);
    EXPECT_FALSE(world_.exists("set/VEXMARLO.DAT"));
    EXPECT_FALSE(world_.exists("set/VEXGRPIX.DAT"));
    EXPECT_EQ(file_index(), "");
    EXPECT_TRUE(world_.exists("set/XYZGRPIX.DAT"));
}

TEST_F(WriterTest, ExpiryRelativeToToday) {
    const std::uint16_t before = packed_today(0);
    RunResult result = make(
        "[record]\nexpiry = today\n"
        "[record]\nexpiry = today-1\n"
        "[record]\nexpiry = today+30\n"
        "[record]\nexpiry = today-400\n"
        "[record]\nexpiry = none\n");
    if (packed_today(0) != before) {
        GTEST_SKIP() << "the day changed during the test";
    }
    ASSERT_EQ(result.status, 0) << result.output;
    const std::uint16_t expected[] = {packed_today(0), packed_today(-1), packed_today(30),
                                      packed_today(-400), 0};
    const std::string bytes = file_index();
    std::size_t at = 0;
    for (std::uint16_t date : expected) {
        SCOPED_TRACE(at);
        ASSERT_LT(at + layout::kDirectory, bytes.size());
        EXPECT_EQ(get_u16(bytes_of(bytes) + at + layout::kExpiryDate), date);
        at += layout::kLengthSize + get_u16(bytes_of(bytes) + at);
    }
    EXPECT_EQ(at, bytes.size());
}

TEST_F(WriterTest, BadDescriptionNamesTheLineAndTheFieldAndWritesNothing) {
    struct Case {
        std::string description;
        int line;
        std::string field;  // the key, the block header or the line
        const char* says;
    } cases[] = {
        {"[record]\nname = A\ncolour = red\n", 3, "colour", "unknown key in a record"},
        {"[record]\nsize = 12x\n", 2, "size", "bad value \"12x\""},
        {"[record]\nsize = 4294967296\n", 2, "size", "-2147483648 to 4294967295"},
        {"[record]\nname = A\nname = B\n", 3, "name", "given twice: first on line 2"},
        {"[record]\nname = ABCDEFGHIJKLM\n", 2, "name", "13 characters"},
        {"[record]\ndirectory = C:\\" + std::string(299, 'D') +
             "\\\ndescription = " + std::string(200, 'E') + "\n",
         3, "description", "505 bytes"},
        {"[record]\ndescription = " + std::string(200, 'E') + "\ndirectory = C:\\" +
             std::string(299, 'D') + "\\\n",
         3, "directory", "505 bytes"},
        // The last backslash the writer adds counts.
        {"[record]\ndescription = " + std::string(200, 'E') + "\ndirectory = C:\\" +
             std::string(300, 'D') + "\n",
         3, "directory", "506 bytes"},
        {"[record]\ndate = 1992-13-01\n", 2, "date", "the month must be 1-12"},
        {"[record]\ndate = 1979-12-31\n", 2, "date", "1980-2107"},
        {"[record]\nexpiry = today+x\n", 2, "expiry", "bad value \"today+x\""},
        {"[record]\narchive-time = 24:00\n", 2, "archive-time", "bad value \"24:00\""},
        {"[record]\nstatus = gone\n", 2, "status", "expected active, deleted or a byte"},
        {"[record]\nfiller = 256\n", 2, "filler", "0 to 255"},
        {"[record]\ndamaged = maybe\n", 2, "damaged", "expected yes or no"},
        {"[record]\nid = ABC\n", 2, "id", "belongs before"},
        {"name = A\n", 1, "name", "belongs in a [record]"},
        {"[raw]\nsize = 1\n", 2, "size", "belongs in a [record]"},
        {"id = TOOLONG\n", 1, "id", "three characters"},
        {"options = 12x\n", 1, "options", "expected none or a size"},
        {"volix = yes\n", 1, "volix", "expected write or none"},
        {"[record]\ncut = 77\n", 2, "cut", "leaves the record whole"},
        {"[record]\ncut = 3\n[record]\n", 3, "[record]", "cut on line 2"},
        {"filix = none\n[record]\n", 1, "filix", "none leaves no file"},
        {"[raw]\nhex = 0g\n", 2, "hex", "bad value \"0g\""},
        {"[raw]\nhex = 414\n", 2, "hex", "pairs of hex digits"},
        {"[records]\n", 1, "[records]", "unknown block"},
        {"# fine\n\nsize 12\n", 3, "size 12", "key = value"},
        {"= 12\n", 1, "= 12", "key = value"},
        {"codepage = 1252\n", 1, "codepage", "expected 437, 850, 852, 858, 866 or none"},
        {"codepage = 850\n[record]\nname = \xE6\x97\xA5.TXT\n", 3, "name",
         "characters that code page 850 has"},
        {"codepage = 437\n[record]\ndescription = Sm\xC3\xB8rrebr\xC3\xB8"
         "d\n",
         3, "description", "characters that code page 437 has"},
        {"codepage = 850\n[record]\ndirectory = C:\\M\x9A"
         "LLER\\\n",
         3, "directory", "expected UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        RunResult result = make(c.description);
        EXPECT_NE(result.status, 0);
        const std::string place =
            world_.path("index.txt") + ":" + std::to_string(c.line) + ": " + c.field + ": ";
        EXPECT_EQ(result.errors.compare(0, place.size(), place), 0) << result.errors;
        EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
        EXPECT_FALSE(world_.exists("set"));
    }
}

TEST_F(WriterTest, UsageHelpAndVersion) {
    // Answers asked for go to standard output, messages to standard error.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string starts;
        std::string holds;  // a line of its own
    } cases[] = {
        {{},
         2,
         "usage: quorvel-make-index-set [--id XXX] DESCRIPTION_FILE OUTPUT_FOLDER\n",
         "quorvel-make-index-set: expected a description file and a folder"},
        {{"one"}, 2, "usage:", "quorvel-make-index-set: expected a description file and a folder"},
        {{"--id"}, 2, "usage:", "quorvel-make-index-set: --id needs an index-set ID"},
        {{"--id", "", "a", "b"},
         2,
         "usage:",
         "quorvel-make-index-set: --id : " + std::string(kIndexIdRule)},
        {{"--id", "A/B", "a", "b"},
         2,
         "usage:",
         "quorvel-make-index-set: --id A/B: " + std::string(kIndexIdRule)},
        {{"--id=A/B", "a", "b"},
         2,
         "usage:",
         "quorvel-make-index-set: --id A/B: " + std::string(kIndexIdRule)},
        {{"--frobnicate", "a", "b"},
         2,
         "usage:",
         "quorvel-make-index-set: unknown option --frobnicate"},
        {{"a", "b", "-x"}, 2, "usage:", "quorvel-make-index-set: unknown option -x"},
        // The help lists the keys of every kind of block from the reader's own tables.
        {{"--help"},
         0,
         "usage:",
         "  before the first block: id, options, volix, filix, grpix, disk-fil, codepage"},
        {{"--help"}, 0, "usage:", "  in a [raw], repeated: hex"},
        {{"--version"},
         0,
         std::string("quorvel-make-index-set (Quorvel) ") + identity::kVersion + "\n",
         "There is NO WARRANTY, to the extent permitted by law."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{MAKE_INDEX_SET_BIN};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "no arguments");
        RunResult result = run_program(argv, {}, world_.root());
        EXPECT_EQ(result.status, c.status);
        const std::string& said = c.status == 0 ? result.output : result.errors;
        const std::string& silent = c.status == 0 ? result.errors : result.output;
        EXPECT_EQ(said.compare(0, c.starts.size(), c.starts), 0) << said;
        EXPECT_NE(("\n" + said).find("\n" + c.holds + "\n"), std::string::npos) << said;
        EXPECT_EQ(silent, "");
    }
    EXPECT_FALSE(world_.exists("b"));
}

TEST_F(WriterTest, DescriptionThatCannotBeReadWritesNothing) {
    world_.make_dir("a-folder");
    for (const char* description : {"none.txt", "a-folder"}) {
        SCOPED_TRACE(description);
        RunResult result =
            run_program({MAKE_INDEX_SET_BIN, world_.path(description), world_.path("set")}, {}, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors.compare(0, 35, "quorvel-make-index-set: cannot read"), 0)
            << result.errors;
        EXPECT_NE(result.errors.find(world_.path(description) + ": "), std::string::npos);
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(world_.exists("set"));
    }
}

// Records whose file index is well over 1024 bytes.
std::string large_file_index() {
    std::string description;
    for (int i = 0; i < 4; ++i)
        description += "[record]\ndescription = " + std::string(400, 'E') + "\n";
    return description;
}

TEST_F(WriterTest, AFailedWriteLeavesTheEarlierSetAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a limit on the size of files written is a POSIX shell's";
#endif
    ASSERT_EQ(make("disk-fil = old\n[record]\nname = OLD.SET\n").status, 0);
    const auto before = world_.snapshot("set");
    world_.write_file("index.txt", "disk-fil = new\n" + large_file_index());
    // Files of at most 1024 bytes: the options file can be written, the file index cannot.
    RunResult result =
        run_program({"/bin/bash", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                     MAKE_INDEX_SET_BIN, world_.path("index.txt"), world_.path("set")},
                    {}, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "quorvel-make-index-set: cannot write " +
                                 world_.path("set/VEXFILIX.DAT") + ": File too large\n");
    EXPECT_EQ(world_.snapshot("set"), before);
}

TEST_F(WriterTest, AFolderInTheWayIsFoundBeforeAnythingIsWritten) {
    struct Case {
        const char* description;
        const char* folder;
        const char* says;
    } cases[] = {
        {"[record]\n", "VEXGRPIX.DAT", "cannot write"},
        {"grpix = none\n", "VEXGRPIX.DAT", "cannot remove"},
        {"disk-fil = x\n", "DISK.FIL", "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TempWorld fresh;
        fresh.make_dir(std::string("set/") + c.folder);
        fresh.write_file("index.txt", c.description);
        RunResult result =
            run_program({MAKE_INDEX_SET_BIN, fresh.path("index.txt"), fresh.path("set")}, {}, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, std::string("quorvel-make-index-set: ") + c.says + " " +
                                     fresh.path(std::string("set/") + c.folder) +
                                     ": Is a directory\n");
        EXPECT_EQ(fresh.snapshot("set").size(), 1u);
    }
}

#ifndef _WIN32
// The set's folder cannot be made: the reason is the system's own for that folder.
TEST_F(WriterTest, AFolderThatCannotBeMadeSaysWhy) {
    world_.write_file("index.txt", "[record]\n");
    world_.write_file("a-file", "");
    ASSERT_EQ(symlink("loop", world_.path("loop").c_str()), 0);
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {{"loop", "Too many levels of symbolic links"}, {"a-file", "Not a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        RunResult result =
            run_program({MAKE_INDEX_SET_BIN, world_.path("index.txt"), world_.path(c.folder)}, {}, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "quorvel-make-index-set: cannot make the folder " +
                                     world_.path(c.folder) + ": " + c.reason + "\n");
    }
}
#endif

TEST_F(WriterTest, ALinkInTheSetIsReplacedNotWrittenThrough) {
    world_.write_file("elsewhere", "kept");
    world_.make_dir("set");
    ASSERT_EQ(symlink(world_.path("elsewhere").c_str(), world_.path("set/VEXFILIX.DAT").c_str()),
              0);
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(make("[record]\nname = NEW.SET\n").status, 0);
    EXPECT_EQ(world_.read_file("elsewhere"), "kept");
    struct stat info;
    ASSERT_EQ(lstat(world_.path("set/VEXFILIX.DAT").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // As a plain create would make it.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_NE(file_index().find("NEW.SET"), std::string::npos);
}

}  // namespace
