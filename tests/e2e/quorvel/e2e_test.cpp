// The built program run in a temporary DOS world without arguments: the whole output, the
// exit status, and what it does to the index set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::RunResult;

namespace {

const std::string kIndex =
    "[record]\nname = LETTER.DOC\ndate = 1992-01-05\ntime = 09:05\nsize = 1234\n"
    "directory = C:\\WP\\\n"
    "[record]\nname = IN.SUB\ndirectory = C:\\WP\\SUB\\\n"
    "[record]\nname = README\nstatus = deleted\ndate = 1999-12-31\ntime = 23:59\n"
    "directory = C:\\WP\\\n"
    "[record]\nname = OTHER.TXT\ndirectory = C:\\WPX\\\n"
    "[record]\nname = A.B\ndate = 2026-12-21\ntime = 00:15\nsize = 2147483647\n"
    "expiry = today-1\ndirectory = C:\\WP\\\n"
    // Stored as written: the listing compares directories byte for byte.
    "[record]\nname = LOWER.TXT\ndamaged = yes\ndirectory = c:\\wp\\\n"
    "[record]\nname = SHORT.DAT\nlength = 30\ndirectory = C:\\WP\\\n"
    "[record]\nname = EMPTY.DAT\nlength = 0\n"
    "[record]\nname = OLDFILE.TXT\ndate = 1980-01-01\ntime = 12:00\nsize = 2147483647\n"
    "expiry = today\ndirectory = C:\\WP\\\n"
    "[record]\nname = D.EXE\nstatus = deleted\ndate = 0x0000\ntime = 13:05\nsize = -1\n"
    "expiry = today-1\ndirectory = C:\\WP\\\n"
    "[record]\nname = ON.D\ndirectory = D:\\WP\\\n";

const std::string kListing =
    "LETTER   DOC      1234 01-05-92  9:05a   Active C:\\WP\\\n"
    "README               0 12-31-99 11:59p  Deleted C:\\WP\\\n"
    "A        B     2147483647 12-21-26 12:15a  Expired C:\\WP\\\n"
    "OLDFILE  TXT   2147483647 01-01-80 12:00p   Active C:\\WP\\\n"
    "D        EXE        -1           1:05p  Expired C:\\WP\\\n"
    "     5 file(s) 4294968527 bytes\n";

TEST(NoArguments, ListsTheCurrentDirectoryAndIgnoresQuorvel) {
    QuorvelWorld world;
    world.make_index_set(kIndex);
    world.files().write_file("c/VEX/DISK.FIL", "old work");
    const auto before = world.snapshot();
    RunResult result = world.run({}, "c/WP", {{"QUORVEL", "/A/S"}});
    EXPECT_EQ(result.output, banner("C:\\WP\\") + kListing);
    EXPECT_EQ(result.status, 0);
    auto after = world.snapshot();
    EXPECT_EQ(after["DISK.FIL"], "");  // the work file is emptied on every run
    after["DISK.FIL"] = before.at("DISK.FIL");
    EXPECT_EQ(after, before);
}

TEST(NoArguments, TheCountAndTheTotalDoNotWrap) {
    // 32,768 files of 70,000 bytes: past a 16-bit count and a 32-bit total.
    std::string description;
    for (int i = 0; i < 32768; ++i) description += "[record]\nsize = 70000\ndirectory = C:\\WP\\\n";
    QuorvelWorld world;
    world.make_index_set(description);
    RunResult result = world.run({});
    const std::string last_line = "     32768 file(s) 2293760000 bytes\n";
    ASSERT_GE(result.output.size(), last_line.size());
    EXPECT_EQ(result.output.substr(result.output.size() - last_line.size()), last_line);
    EXPECT_EQ(result.status, 0);
}

TEST(NoArguments, HostFolderNamesInAnyCaseAndTheRoot) {
    QuorvelWorld world;
    world.make_index_set(
        "[record]\nname = TOP.SYS\nsize = 9\ndate = 1985-07-04\ntime = 13:00\n"
        "directory = C:\\\n"
        "[record]\nname = MIXED.TXT\nsize = 3\ndate = 1985-07-04\ntime = 13:00\n"
        "directory = C:\\MIXED\\CASE\\\n");
    world.files().make_dir("c/Mixed/case");
    RunResult root = world.run({}, "c");
    EXPECT_EQ(root.output, banner("C:\\") +
                               "TOP      SYS         9 07-04-85  1:00p   Active C:\\\n"
                               "     1 file(s)        9 bytes\n");
    RunResult mixed = world.run({}, "c/Mixed/case");
    EXPECT_EQ(mixed.output,
              banner("C:\\MIXED\\CASE\\") +
                  "MIXED    TXT         3 07-04-85  1:00p   Active C:\\MIXED\\CASE\\\n"
                  "     1 file(s)        3 bytes\n");
}

TEST(NoArguments, NothingSelectedOrAnEmptyIndexIsFileNotFound) {
    QuorvelWorld world;
    world.make_index_set("[record]\nname = ELSE.TXT\ndirectory = C:\\WPX\\\n");
    EXPECT_EQ(world.run({}).output, banner("C:\\WP\\") + "File not found\n");
    world.make_index_set("");
    RunResult empty = world.run({});
    EXPECT_EQ(empty.output, banner("C:\\WP\\") + "File not found\n");
    EXPECT_EQ(empty.status, 0);
}

TEST(NoArguments, TheLastColumnShowsThirtyCharactersOfTheDirectory) {
    QuorvelWorld world;
    world.files().make_dir("c/ARCHIVE/PROJECTS/1990/SPRING");
    world.make_index_set(
        "[record]\nname = A.B.C\nsize = 7\ndate = 1990-06-15\ntime = 00:30\n"
        "directory = C:\\ARCHIVE\\PROJECTS\\1990\\SPRING\\\n");
    RunResult result = world.run({}, "c/ARCHIVE/PROJECTS/1990/SPRING");
    EXPECT_EQ(
        result.output,
        banner("C:\\ARCHIVE\\PROJECTS\\1990\\SPRING\\") +
            "A        B.C         7 06-15-90 12:30a   Active C:\\ARCHIVE\\PROJECTS\\1990\\SPRIN\n"
            "     1 file(s)        7 bytes\n");
}

TEST(IndexSet, StartUpFailuresAndTheirStatuses) {
    struct Case {
        const char* what;
        std::string description;
        std::string output;
        int status;
    } cases[] = {
        {"no options file", "options = none\n",
         "Archive indexes not found.  Possible reasons are:\n\n"
         "   1)  Quorvel.EXE must be found on the same drive/directory as VEXMARLO\n"
         "   2)  An invalid /ID has been used.\n",
         0},
        {"429 bytes", "options = 429\n", "Invalid options file.  429 characters read, 430 expected",
         8},
        {"empty options file", "options = 0\n",
         "Invalid options file.  0 characters read, 430 expected", 8},
        {"a longer options file", "options = 2000\n", banner("C:\\WP\\") + "File not found\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(c.description + "volix = none\nfilix = none\ngrpix = none\n");
        RunResult result = world.run({});
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        // Missing index files are created empty once the options file is accepted.
        const bool accepted = c.status == 0 && c.output != cases[0].output;
        EXPECT_EQ(world.files().exists("c/VEX/VEXFILIX.DAT"), accepted);
        EXPECT_EQ(world.files().exists("c/VEX/VEXVOLIX.DAT"), accepted);
        EXPECT_EQ(world.files().exists("c/VEX/VEXGRPIX.DAT"), accepted);
        EXPECT_EQ(world.files().exists("c/VEX/DISK.FIL"), accepted);
    }
}

TEST(IndexSet, FilesThatCannotBeOpenedOrCreated) {
    // A folder in a file's place cannot be opened as a file; a link into a missing folder can
    // be neither opened nor created.
    struct Case {
        const char* file;
        bool dangling;
        std::string output;
        int status;
    } cases[] = {
        {"VEXMARLO.DAT", false, "Error opening options/status file", 8},
        {"DISK.FIL", false, "File open error on C:\\VEX\\DISK.FIL", 0},
        {"VEXVOLIX.DAT", false, "Error opening volume index file", 8},
        {"VEXVOLIX.DAT", true, "Error creating volume index file...", 8},
        {"VEXFILIX.DAT", false, "Error opening file index file", 8},
        {"VEXFILIX.DAT", true, "Error creating file index file...", 8},
        {"VEXGRPIX.DAT", false, "Error opening group index file", 8},
        {"VEXGRPIX.DAT", true, "Error creating group index file...", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.dangling ? " as a dangling link" : " as a folder"));
        QuorvelWorld world;
        world.make_index_set("grpix = none\n");
        const std::string path = world.files().path(std::string("c/VEX/") + c.file);
        std::remove(path.c_str());
#ifdef _WIN32
        // Wine makes no link a Windows program can see; the refusal is shown by hand.
        if (c.dangling) continue;
#endif
        if (c.dangling) {
            ASSERT_EQ(symlink("missing/file", path.c_str()), 0);
        } else {
            world.files().make_dir(std::string("c/VEX/") + c.file);
        }
        RunResult result = world.run({});
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        // A failure undoes nothing, and what comes after it is not touched.
        if (std::string(c.file) != "VEXGRPIX.DAT") {
            EXPECT_FALSE(world.files().exists("c/VEX/VEXGRPIX.DAT"));
        }
    }
}

TEST(IndexSet, DamagedFileIndexes) {
    const std::string good =
        "[record]\nname = FIRST.TXT\nsize = 5\ndate = 1990-01-01\n"
        "time = 10:00\ndirectory = C:\\WP\\\n";
    const std::string first_line = "FIRST    TXT         5 01-01-90 10:00a   Active C:\\WP\\\n";
    struct Case {
        const char* what;
        std::string records;
        std::string tail;
        int status;
    } cases[] = {
        {"cut in a body", "[record]\nname = CUT.TXT\nlength = 100\ncut = 37\n",
         "RFR-Incorrect length, expected 100, received 37", 8},
        {"cut in a length word", "[record]\ncut = length-word\n",
         "RFR-Incorrect length, expected 2, received 1", 8},
        {"a length over the buffer", "[record]\nname = BIG.TXT\nlength = 600\n",
         "RFR-Record length 600 is over the limit of 576\n", 8},
        {"short records are passed over",
         "[record]\nname = S.TXT\nlength = 73\ndirectory = C:\\WP\\\n"
         "[record]\nlength = 0\n[raw]\nhex = 01 00 41\n",
         "     1 file(s)        5 bytes\n", 0},
        {"a name and a directory without their NULs",
         "[record]\nname = ABCDEFGHIJKLM\ndamaged = yes\nlength = 78\ndirectory = C:\\WP\\\n"
         "[record]\nname = LONG.TXT\ndamaged = yes\ndirectory = C:\\WP\\" +
             std::string(500, 'X') + "\n",
         "ABCDEFGHIJKLM        0 03-15-94 10:30a   Active C:\\WP\\\n"
         "     2 file(s)        5 bytes\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(good + c.records);
        RunResult result = world.run({});
        EXPECT_EQ(result.output, banner("C:\\WP\\") + first_line + c.tail);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(IndexSet, FoundBesideTheProgramWhereverItWasStartedFrom) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows goes by the program's file, not argv[0], and it lies on a drive";
#endif
    QuorvelWorld world;
    world.make_index_set("[record]\nname = HERE.TXT\ndirectory = C:\\WP\\\n");
    const std::string listed = banner("C:\\WP\\") +
                               "HERE     TXT         0 03-15-94 10:30a   Active C:\\WP\\\n"
                               "     1 file(s)        0 bytes\n";
    // Through the link beside the index set, by a relative path with ".." in it.
    EXPECT_EQ(world.run_as("../VEX/./quorvel", {}, "c/WP").output, listed);
    // The program itself lies under no drive: it looks in the current directory.
    world.make_index_set("[record]\nname = HERE.TXT\ndirectory = C:\\VEX\\\n");
    EXPECT_EQ(world.run_as(QUORVEL_BIN, {}, "c/VEX").output,
              banner("C:\\VEX\\") +
                  "HERE     TXT         0 03-15-94 10:30a   Active C:\\VEX\\\n"
                  "     1 file(s)        0 bytes\n");
    // QUORVEL_EXE names the program's DOS path.
    RunResult named = world.run_as(QUORVEL_BIN, {}, "c/WP", {{"QUORVEL_EXE", "C:\\VEX\\Q.EXE"}});
    EXPECT_EQ(named.output, banner("C:\\WP\\") + "File not found\n");
    EXPECT_EQ(named.status, 0);
}

TEST(IndexSet, PathsTooLongForTheirBuffersStopBeforeAnyFileIsCreated) {
    QuorvelWorld world;
    // A current directory of 99 characters leaves no room for its trailing backslash.
    std::string deep = "c";
    for (int i = 0; i < 3; ++i) deep += "/" + std::string(23, static_cast<char>('K' + i));
    deep += "/" + std::string(24, 'Z');
    world.files().make_dir(deep);
    world.make_index_set("volix = none\nfilix = none\ngrpix = none\n");
    RunResult result = world.run({}, deep);
    EXPECT_EQ(result.output,
              "The current directory is too long: a directory has room for 98 characters\n");
    EXPECT_EQ(result.status, 8);
    EXPECT_FALSE(world.files().exists("c/VEX/DISK.FIL"));
    // The program's directory, or its whole path, leaves no room for the index file names.
    for (const std::string& path :
         {"C:\\" + std::string(86, 'Y') + "\\Q.EXE", "C:\\" + std::string(120, 'Y') + "\\Q.EXE"}) {
        SCOPED_TRACE(path);
        RunResult program = world.run({}, "c/WP", {{"QUORVEL_EXE", path}});
        EXPECT_EQ(program.output,
                  "The program's path is too long: an index path has room for 99 characters\n");
        EXPECT_EQ(program.status, 8);
        EXPECT_FALSE(world.files().exists("c/VEX/DISK.FIL"));
    }
}

// Drives whose folders lie equally deep above the starting folder: the lowest letter is the
// current drive, whatever order the variables come in.
TEST(NoArguments, AmongEquallyDeepDrivesTheLowestLetterIsCurrent) {
    QuorvelWorld world;
    world.make_index_set(
        "[record]\nname = ON.B\ndirectory = B:\\WP\\\n"
        "[record]\nname = ON.C\ndirectory = C:\\WP\\\n"
        "[record]\nname = ON.E\ndirectory = E:\\WP\\\n");
    const std::string c = world.files().path("c");
    const struct {
        support::Environment drives;
        std::string output;
    } cases[] = {
        {{{"QUORVEL_DRIVE_E", c}},
         banner("C:\\WP\\") + "ON       C           0 03-15-94 10:30a   Active C:\\WP\\\n"},
        {{{"QUORVEL_DRIVE_E", c}, {"QUORVEL_DRIVE_B", c}},
         banner("B:\\WP\\") + "ON       B           0 03-15-94 10:30a   Active B:\\WP\\\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.drives.back().first);
        RunResult result = world.run({}, "c/WP", test.drives);
        EXPECT_EQ(result.output, test.output + "     1 file(s)        0 bytes\n");
        EXPECT_EQ(result.status, 0);
    }
}

// The program's DOS path is folded like any other: "." and ".." in it, and drive A, the first.
TEST(IndexSet, FoundThroughAnyDosPathOfTheProgram) {
    QuorvelWorld world;
    world.make_index_set("[record]\nname = HERE.TXT\ndirectory = C:\\WP\\\n");
    const std::string listed = banner("C:\\WP\\") +
                               "HERE     TXT         0 03-15-94 10:30a   Active C:\\WP\\\n"
                               "     1 file(s)        0 bytes\n";
    const support::Environment ways[] = {
        {{"QUORVEL_EXE", "C:\\VEX\\.\\QUORVEL.EXE"}},
        {{"QUORVEL_EXE", "C:\\WP\\..\\VEX\\QUORVEL.EXE"}},
        {{"QUORVEL_EXE", "C:\\..\\VEX\\QUORVEL.EXE"}},
        // The program itself lies at the root of drive A.
        {{"QUORVEL_DRIVE_A", world.files().path("c/VEX")}},
        {{"QUORVEL_EXE", "A:\\QUORVEL.EXE"}, {"QUORVEL_DRIVE_A", world.files().path("c/VEX")}},
    };
    for (const auto& environment : ways) {
        SCOPED_TRACE(environment.front().second);
        RunResult result = world.run({}, "c/WP", environment);
        EXPECT_EQ(result.output, listed);
        EXPECT_EQ(result.status, 0);
    }
}

// The index files' names are put behind the program's directory in 100 bytes: a directory of
// 87 characters leaves room for them, one of 88 does not.
TEST(IndexSet, TheProgramsDirectoryHasRoomFor87Characters) {
    const struct {
        std::size_t length;  // of the program's directory, its closing backslash included
        std::string output;
        int status;
    } cases[] = {
        {87, "File not found\n", 0},
        {88, "The program's path is too long: an index path has room for 99 characters\n", 8},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        QuorvelWorld world;
        const std::string folder(test.length - 4, 'Y');  // "C:\" and "\" around it
        world.make_index_set("", "c/" + folder);
        RunResult result = world.run({}, "c/WP", {{"QUORVEL_EXE", "C:\\" + folder + "\\Q.EXE"}});
        EXPECT_EQ(result.output, test.status == 0 ? banner("C:\\WP\\") + test.output : test.output);
        EXPECT_EQ(result.status, test.status);
    }
}

// The record buffer keeps what a longer record left after a shorter one: a directory is read
// within its own record only, whether it ends there exactly or is cut short there.
TEST(IndexSet, ADirectoryIsReadWithinItsRecordOnly) {
    QuorvelWorld world;
    world.make_index_set(
        "[record]\nname = LONGER.TXT\ndirectory = C:\\WP\\SUBDIRECTORY\\\n"
        // 78: the directory fills the record, with no NUL; "SUBDIRECTORY\" stands after it.
        "[record]\nname = FILLS.TXT\nsize = 1\nlength = 78\ndirectory = C:\\WP\\\n"
        "[record]\nname = WHOLE.TXT\nsize = 2\ndirectory = C:\\WP\\\n"
        // 76: cut to "C:\W", with the last record's "P\" and its NUL after it.
        "[record]\nname = CUT.TXT\nsize = 4\nlength = 76\ndirectory = C:\\WP\\\n");
    RunResult result = world.run({});
    EXPECT_EQ(result.output, banner("C:\\WP\\") +
                                 "FILLS    TXT         1 03-15-94 10:30a   Active C:\\WP\\\n"
                                 "WHOLE    TXT         2 03-15-94 10:30a   Active C:\\WP\\\n"
                                 "     2 file(s)        3 bytes\n");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
