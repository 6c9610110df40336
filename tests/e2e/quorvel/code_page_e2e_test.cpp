// Archives written in a DOS code page, on a host that speaks UTF-8: folder names, typed
// paths and patterns, and the listing itself cross between the two; in the C locale nothing
// changes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::Environment;
using support::QuorvelWorld;
using support::RunResult;

namespace {

// Records in code page 850: "ÜBER.DOC" with the description "Smørrebrød", in C:\MÜLLER\.
const std::string kIndex =
    "[record]\nname = \x9A"
    "BER.DOC\ndirectory = C:\\M\x9ALLER\\\n"
    "description = Sm\x9Brrebr\x9B"
    "d\n"
    "[record]\nname = PLAIN.TXT\ndirectory = C:\\M\x9ALLER\\\n";
// The index records spell this folder with the code page byte 0x9A, the host with the two bytes C3
// 9C, so a run in it finds its records only if one spelling is converted to the other.
const char* const kFolder = "c/M\xC3\x9CLLER";  // the host folder, named in UTF-8

// A UTF-8 locale turns conversion on and QUORVEL_CODEPAGE picks the table. Both are needed:
// without the first, bytes pass through unchanged, and without the second, code page 437 applies.
const Environment kUtf8In850 = {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "850"}};

// Padding counts characters, not bytes: Ü, BER and five blanks fill nine columns but take ten
// bytes. The literal is split after \x9C because B and E are hex digits and would be read as part
// of the escape.
const std::string kUberLine =
    "\xC3\x9C"
    "BER     DOC         0 03-15-94 10:30a   Active ";
const std::string kPlainLine = "PLAIN    TXT         0 03-15-94 10:30a   Active ";

// The fixture pairs a UTF-8 folder on the host with an index set in code page bytes. GoogleTest
// builds a new fixture for each test, so a test may add folders or replace the index set through
// its own world_.
class CodePageWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.files().make_dir(kFolder);
        world_.make_index_set(kIndex);
    }
    QuorvelWorld world_;
};

TEST_F(CodePageWorld, AFolderNamedInUtf8ListsItsRecordsReadably) {
    const std::string directory = "C:\\M\xC3\x9CLLER\\";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* folder;
        Environment environment;
        std::string listing;
    };
    const Case cases[] = {
        {"inside the folder",
         {},
         kFolder,
         kUtf8In850,
         kUberLine + directory + "\n" + kPlainLine + directory + "\n" +
             "     2 file(s)        0 bytes\n"},
        {"the description",
         {"/D"},
         kFolder,
         kUtf8In850,
         kUberLine +
             " Sm\xC3\xB8rrebr\xC3\xB8"
             "d\n" +
             kPlainLine + " \n" + "     2 file(s)        0 bytes\n"},
        {"in code page 437 the same bytes are other letters",
         {"/D"},
         kFolder,
         {{"LANG", "C.UTF-8"}},
         kUberLine +
             " Sm\xC2\xA2rrebr\xC2\xA2"
             "d\n" +
             kPlainLine + " \n" + "     2 file(s)        0 bytes\n"},
        {"a typed path and pattern",
         {"C:\\M\xC3\x9CLLER\\\xC3\x9C*.*"},
         "c",
         kUtf8In850,
         kUberLine + directory + "\n" + "     1 file(s)        0 bytes\n"},
        {"typed in QUORVEL",
         {"C:\\"},
         "c",
         {{"LANG", "de_DE.UTF-8"},
          {"QUORVEL_CODEPAGE", "850"},
          {"QUORVEL", "M\xC3\x9CLLER\\*.DOC"}},
         kUberLine + directory + "\n" + "     1 file(s)        0 bytes\n"},
        {"upper-casing leaves non-ASCII letters as typed",
         {"\xC3\xBC*.*"},
         kFolder,
         kUtf8In850,
         "File not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = world_.run(c.arguments, c.folder, c.environment);
        EXPECT_EQ(result.output, banner(directory) + c.listing);
        // Finding no file still counts as success: the ü case expects status 0 as well.
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CodePageWorld, TheCLocaleAndNoneLeaveEveryByteAsItIs) {
    // The records' own bytes, and no folder on the host has the DOS name C:\MÜLLER in 850.
    const std::string raw_directory = "C:\\M\x9ALLER\\";
    const std::string expected = banner("C:\\") +
                                 "\x9A"
                                 "BER     DOC         0 03-15-94 10:30a   Active " +
                                 raw_directory + "\n" + kPlainLine + raw_directory + "\n" +
                                 "     2 file(s)        0 bytes\n";
    // Conversion can be off for two reasons: the code page is none, or the locale is C or POSIX,
    // whatever QUORVEL_CODEPAGE says. In the last set LC_ALL outranks LANG, so the UTF-8 in LANG
    // must have no effect.
    const Environment environments[] = {
        {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "none"}},
#ifndef _WIN32
        // Windows has no C locale: its names are always UTF-16.
        {},
        {{"QUORVEL_CODEPAGE", "850"}},
        {{"LANG", "C"}, {"QUORVEL_CODEPAGE", "866"}},
        {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}},
#endif
    };
    for (const Environment& environment : environments) {
        // The label is the value of the last variable in the set; the empty set needs its own text
        // because back() on an empty container is undefined.
        SCOPED_TRACE(environment.empty() ? "nothing set" : environment.back().second);
        RunResult result = world_.run({"C:\\", "/S"}, "c", environment);
        EXPECT_EQ(result.output, expected);
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CodePageWorld, WhatTheCodePageCannotHoldIsRefused) {
    world_.files().make_dir("c/\xE6\x97\xA5\xE6\x9C\xAC");  // a folder named in Japanese
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* folder;
        Environment environment;
        std::string output;
        int status;
    };
    // The status tells the refusals apart: 8 for a directory whose name cannot be converted, 255
    // for a bad command line, QUORVEL value or code page name. No banner precedes any of these
    // messages. A lone 0x9A is refused although it is Ü in 850, because typed text is read as
    // UTF-8, where that byte cannot start a character. C3 must be followed by a byte from 80 to
    // BF, so C3 C3 fails too. The name 4370 guards against matching 437 by prefix.
    const Case cases[] = {
        {"a current directory that has no DOS name",
         {},
         "c/\xE6\x97\xA5\xE6\x9C\xAC",
         kUtf8In850,
         "The current directory's name holds a character that code page 850 lacks\n",
         8},
        {"the same with a path typed",
         {"C:\\"},
         "c/\xE6\x97\xA5\xE6\x9C\xAC",
         kUtf8In850,
         "The current directory's name holds a character that code page 850 lacks\n",
         8},
        {"an argument",
         {"C:\\\xE6\x97\xA5\xE6\x9C\xAC"},
         "c",
         kUtf8In850,
         "The command line holds a character that code page 850 lacks\n",
         255},
        {"QUORVEL",
         {"C:\\"},
         "c",
         {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "866"}, {"QUORVEL", "\xC3\x9C"}},
         "The command line holds a character that code page 866 lacks\n",
         255},
        {"an argument that is not UTF-8",
         {"C:\\M\x9ALLER"},
         "c",
         kUtf8In850,
         "The command line holds a character that code page 850 lacks\n",
         255},
        {"a continuation byte that is a lead byte",
         {"C:\\\xC3\xC3"},
         "c",
         kUtf8In850,
         "The command line holds a character that code page 850 lacks\n",
         255},
        {"U+0080, which code page 437 lacks, is not the byte 0x80",
         {"C:\\\xC2\x80"},
         "c",
         {{"LANG", "C.UTF-8"}},
         "The command line holds a character that code page 437 lacks\n",
         255},
        {"a code page whose name begins with a known one",
         {},
         kFolder,
         {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "4370"}},
         "QUORVEL_CODEPAGE=4370 names no code page this program knows: "
         "437, 850, 852, 858, 866 or none\n",
         255},
        {"a code page the program does not know",
         {},
         kFolder,
         {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "1252"}},
         "QUORVEL_CODEPAGE=1252 names no code page this program knows: "
         "437, 850, 852, 858, 866 or none\n",
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult result = world_.run(c.arguments, c.folder, c.environment);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
    }
    // The program's own directory, where the index set is looked for.
    const std::string program_refused =
        "The program's directory's name holds a character that code page 850 lacks\n";
    // The current directory, C:\WP, converts without trouble, so the refusal can only come from
    // the directory part of QUORVEL_EXE.
    RunResult named = world_.run({}, "c/WP",
                                 {{"LANG", "C.UTF-8"},
                                  {"QUORVEL_CODEPAGE", "850"},
                                  {"QUORVEL_EXE", "C:\\\xE6\x97\xA5\\Q.EXE"}});
    EXPECT_EQ(named.output, program_refused);
    EXPECT_EQ(named.status, 8);
#ifndef _WIN32
    // Windows goes by the program's file, not argv[0].
    const std::string link = world_.files().path("c/\xE6\x97\xA5\xE6\x9C\xAC/quorvel");
    // The link sits in the Japanese folder made at the start of the test. Without it the next run
    // would prove nothing, hence ASSERT rather than EXPECT.
    ASSERT_EQ(symlink(QUORVEL_BIN, link.c_str()), 0);
    // The refusal shows that the directory is taken from the name the program was started by, not
    // from the file the link points to.
    RunResult started =
        world_.run_as("../\xE6\x97\xA5\xE6\x9C\xAC/quorvel", {}, "c/WP", kUtf8In850);
    EXPECT_EQ(started.output, program_refused);
    EXPECT_EQ(started.status, 8);
#endif
    // The drive's listing does not need the folder's name: it goes on.
    RunResult whole = world_.run({"C:\\", "/S"}, "c", kUtf8In850);
    EXPECT_EQ(whole.output, banner("C:\\") + kUberLine + "C:\\M\xC3\x9CLLER\\\n" + kPlainLine +
                                "C:\\M\xC3\x9CLLER\\\n" + "     2 file(s)        0 bytes\n");
    EXPECT_EQ(whole.status, 0);
}

// Output is tested for code-page bytes a machine word at a time: a Ü in any place of a word,
// the first and the last too, is converted.
TEST_F(CodePageWorld, AHighByteInAnyPlaceOfTheOutputIsConverted) {
    // Eight consecutive offsets cover each position in an eight-byte word, wherever in the output
    // the name happens to start. They also keep the name within the eight characters of a DOS
    // name.
    for (std::size_t place = 0; place < 8; ++place) {
        const std::string base = std::string(place, 'X') + "\x9A";
        SCOPED_TRACE(base.size());
        // Each pass replaces the index set; if records from earlier passes remained, the total
        // below would be more than one file.
        world_.make_index_set("[record]\nname = " + base + ".TXT\ndirectory = C:\\WP\\\n");
        RunResult result = world_.run({}, "c/WP", kUtf8In850);
        // The field stays eight characters wide while its byte length is nine: for place 3 it is
        // XXXÜ and four blanks. The subtraction is unsigned, so place must not exceed 7.
        const std::string column =
            std::string(place, 'X') + "\xC3\x9C" + std::string(7 - place, ' ');
        EXPECT_EQ(result.output, banner("C:\\WP\\") + column +
                                     " TXT         0 03-15-94 10:30a   Active C:\\WP\\\n"
                                     "     1 file(s)        0 bytes\n");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CodePageWorld, AFailedWriteOfConvertedOutputEndsWithStatus8) {
#ifdef _WIN32
    // The macro returns from the test, so on Windows the lines below are compiled but not run.
    GTEST_SKIP() << "no /dev/full";
#endif
    support::RunOptions full;
    // This Linux device fails each write with ENOSPC, which gives the "No space left on device" in
    // the expected message.
    full.output_file = "/dev/full";
    // Running in the Ü folder under code page 850 makes the output need conversion, so the failure
    // is met on that path and not on the one that passes bytes through.
    RunResult result = world_.run_with({}, kFolder, kUtf8In850, full);
    EXPECT_EQ(result.status, 8);
    EXPECT_EQ(result.errors, "quorvel: cannot write to standard output: No space left on device\n");
}

}  // namespace
