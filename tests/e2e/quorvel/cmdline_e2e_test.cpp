// The built program run with arguments and QUORVEL: switches, layouts, filters, the ID, the
// help screen and every refusal, compared whole with their exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "identity/identity.h"
#include "tests/support/quorvel_world.h"

using support::banner;
using support::Environment;
using support::QuorvelWorld;
using support::RunResult;

namespace {

const std::string kIndex =
    "[record]\nname = LETTER.DOC\nsize = 1234\ncompressed = 600\ndate = 1992-01-05\n"
    "time = 09:05\narchive-date = 1993-02-06\narchive-time = 14:30\ndirectory = C:\\WP\\\n"
    "description = Letter to the bank about the mortgage\n"
    "[record]\nname = NOTES.TXT\nstatus = deleted\nsize = 99\ncompressed = 50\n"
    "date = 1990-06-15\ntime = 13:00\narchive-date = 1991-07-01\narchive-time = 08:00\n"
    "directory = C:\\WP\\\ndescription = Old notes\n"
    "[record]\nname = SUBFILE.DOC\nsize = 10\ndirectory = C:\\WP\\SUB\\\n"
    "[record]\nname = OTHER.DOC\nsize = 20\ndirectory = C:\\WPX\\\n"
    "[record]\nname = OLD.DOC\nsize = 30\ndirectory = C:\\OLD\\\n"
    "[record]\nname = OLD.TXT\nsize = 40\ndirectory = C:\\OLD\\\n"
    "[record]\nname = PACKED.ZIP\nsize = 50\ndirectory = D:\\DATA\\\n";

const std::string kLetter = "LETTER   DOC      1234 01-05-92  9:05a   Active C:\\WP\\\n";
const std::string kNotes = "NOTES    TXT        99 06-15-90  1:00p  Deleted C:\\WP\\\n";
const std::string kSubfile = "SUBFILE  DOC        10 03-15-94 10:30a   Active C:\\WP\\SUB\\\n";
const std::string kOther = "OTHER    DOC        20 03-15-94 10:30a   Active C:\\WPX\\\n";
const std::string kOldDoc = "OLD      DOC        30 03-15-94 10:30a   Active C:\\OLD\\\n";
const std::string kOldTxt = "OLD      TXT        40 03-15-94 10:30a   Active C:\\OLD\\\n";

std::string totals(int files, long long bytes) {
    std::string count = std::to_string(bytes);
    return "     " + std::to_string(files) + " file(s) " +
           std::string(count.size() < 8 ? 8 - count.size() : 0, ' ') + count + " bytes\n";
}

std::string describe(const std::vector<std::string>& arguments, const std::string& quorvel) {
    std::string text;
    for (const auto& argument : arguments) text += argument + " ";
    return text + "QUORVEL=" + quorvel;
}

struct ListingCase {
    std::vector<std::string> arguments;
    std::string quorvel;  // the QUORVEL variable; empty: not set
    std::string output;
};

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override { world_.make_index_set(kIndex); }
    // Runs from C:\WP\ with QUORVEL set to `quorvel`, or not set when it is empty.
    RunResult run_with(const std::vector<std::string>& arguments, const std::string& quorvel) {
        Environment extra;
        if (!quorvel.empty()) extra.push_back({"QUORVEL", quorvel});
        return world_.run(arguments, "c/WP", extra);
    }
    // Each case lists its output whole and ends with status 0.
    template <std::size_t N>
    void expect_listings(const ListingCase (&cases)[N]) {
        for (const auto& c : cases) {
            SCOPED_TRACE(describe(c.arguments, c.quorvel));
            RunResult result = run_with(c.arguments, c.quorvel);
            EXPECT_EQ(result.output, c.output);
            EXPECT_EQ(result.status, 0);
        }
    }
    QuorvelWorld world_;
};

// A command line that ends in a message or a screen, with its status.
struct AnsweredCase {
    std::vector<std::string> arguments;
    std::string quorvel;
    std::string output;
    int status;
};

TEST_F(CommandLine, PathsSwitchesAndLayouts) {
    const ListingCase cases[] = {
        {{"C:\\WP", "/S"}, "", banner("C:\\WP\\") + kLetter + kNotes + kSubfile + totals(3, 1343)},
        {{"c:\\wp\\*.doc", "/s"}, "", banner("C:\\WP\\") + kLetter + kSubfile + totals(2, 1244)},
        {{"*.DOC"}, "/S", banner("C:\\WP\\") + kLetter + kSubfile + totals(2, 1244)},
        {{"C:\\WP/S"}, "", banner("C:\\WP\\") + kLetter + kNotes + kSubfile + totals(3, 1343)},
        {{"..\\WPX"}, "", banner("C:\\WPX\\") + kOther + totals(1, 20)},
        {{"/S"}, "", banner("C:\\WP\\") + kLetter + kNotes + kSubfile + totals(3, 1343)},
        {{"SUB"}, "", banner("C:\\WP\\SUB\\") + kSubfile + totals(1, 10)},
        {{"C:\\WPX\\*.TXT"}, "", banner("C:\\WPX\\") + "File not found\n"},
        {{"/D"},
         "",
         banner("C:\\WP\\") +
             "LETTER   DOC      1234 01-05-92  9:05a   Active  Letter to the bank about the m\n"
             "NOTES    TXT        99 06-15-90  1:00p  Deleted  Old notes\n" +
             totals(2, 1333)},
        {{"/A"},
         "",
         banner("C:\\WP\\") +
             "Name             CSize ArcDate  ArcTime  Status\n"
             "LETTER   DOC       600 02-06-93  2:30p   Active\n"
             "NOTES    TXT        50 07-01-91  8:00a  Deleted\n" +
             totals(2, 1333)},  // the totals sum the file sizes
        {{"/A/A"},
         "",
         banner("C:\\WP\\") +
             "Name             CSize ArcDate  ArcTime  Status\n"
             "LETTER   DOC       600 02-06-93  2:30p   Active\n"
             "NOTES    TXT        50 07-01-91  8:00a  Deleted\n" +
             totals(2, 1333)},
        {{"//C"}, "", banner("C:\\WP\\") + kLetter + totals(1, 1234)},
        {{"/C/"}, "", banner("C:\\WP\\") + kLetter + totals(1, 1234)},
        {{";LTTR.DC"}, "", banner("C:\\WP\\") + kLetter + totals(1, 1234)},
        {{"!LT"}, "", banner("C:\\WP\\") + kLetter + totals(1, 1234)},
        // A directory that no longer exists still has its archived files.
        {{"C:\\OLD\\"}, "", banner("C:\\OLD\\") + kOldDoc + kOldTxt + totals(2, 70)},
        {{"C:\\OLD\\*.DOC"}, "", banner("C:\\OLD\\") + kOldDoc + totals(1, 30)},
        // C:\OLD is taken as the file pattern OLD in C:\.
        {{"C:\\OLD"}, "", banner("C:\\") + "File not found\n"},
        // Typed relative, a missing directory is completed as DOS completes it.
        {{"..\\OLD\\*.DOC"}, "", banner("C:\\OLD\\") + kOldDoc + totals(1, 30)},
        {{"\\OLD\\"}, "", banner("C:\\OLD\\") + kOldDoc + kOldTxt + totals(2, 70)},
        {{"C:\\WP\\..\\NOSUCH\\..\\OLD\\"},
         "",
         banner("C:\\OLD\\") + kOldDoc + kOldTxt + totals(2, 70)},
        {{"GONE\\"}, "", banner("C:\\WP\\GONE\\") + "File not found\n"},
        // A pattern of exactly 12 characters fits, also after a directory that is gone.
        {{"C:\\OLD\\OLDISNEW.DOC"}, "", banner("C:\\OLD\\") + "File not found\n"},
        {{"C:\\OLD\\OLD?????.DOC"}, "", banner("C:\\OLD\\") + kOldDoc + totals(1, 30)},
        // Nothing after the last colon: the empty pattern, which fits only an empty name.
        {{"WP:"}, "", banner("C:\\WP\\") + "File not found\n"},
        // Every letter is upper-cased, the last of the alphabet too.
        {{"d:\\data\\*.zip"},
         "",
         banner("D:\\DATA\\") + "PACKED   ZIP        50 03-15-94 10:30a   Active D:\\DATA\\\n" +
             totals(1, 50)},
        {{"D:OLD\\*.DOC"}, "", banner("D:\\OLD\\") + "File not found\n"},
        // The directory is folded before it is looked for.
        {{"C:\\\\WP"}, "", banner("C:\\WP\\") + kLetter + kNotes + totals(2, 1333)},
        {{"C:\\NOSUCH\\..\\WP"}, "", banner("C:\\WP\\") + kLetter + kNotes + totals(2, 1333)},
        {{"C:\\WP\\NOSUCH\\.."}, "", banner("C:\\WP\\") + kLetter + kNotes + totals(2, 1333)},
        // ".." above the root stays at the root, also inside a path to a directory that is gone.
        {{"C:\\..\\OLD\\*.*"}, "", banner("C:\\OLD\\") + kOldDoc + kOldTxt + totals(2, 70)},
        {{"..\\..\\OLD\\*.DOC"}, "", banner("C:\\OLD\\") + kOldDoc + totals(1, 30)},
        // A drive that is no letter is a drive that does not exist, as Q is.
        {{"Q:\\X"}, "", banner("Q:\\") + "File not found\n"},
        {{"1:\\"}, "", banner("1:\\") + "File not found\n"},
        {{"?:\\X"}, "", banner("?:\\") + "File not found\n"},
        {{"@:\\X"}, "", banner("@:\\") + "File not found\n"},
        {{"{:\\"}, "", banner("{:\\") + "File not found\n"},
        {{"1:OLD\\*.DOC"}, "", banner("1:\\OLD\\") + "File not found\n"},
    };
    expect_listings(cases);
}

// DOS cuts every name it is given to 8.3 before it looks for it; a long host name as typed
// comes first.
TEST_F(CommandLine, NamesLongerThan83ReachTheDirectoryDosReaches) {
    world_.files().make_dir("c/WP/PROJECTS");
    world_.files().make_dir("c/LONGHOSTNAME");
    world_.make_index_set(
        "[record]\nname = PLAN.DOC\nsize = 8\ndirectory = C:\\WP\\PROJECTS\\\n"
        "[record]\nname = HOST.DOC\nsize = 9\ndirectory = C:\\LONGHOSTNAME\\\n"
        "[record]\nname = WP.DOC\nsize = 7\ndirectory = C:\\WP\\\n");
    const std::string plan =
        banner("C:\\WP\\PROJECTS\\") +
        "PLAN     DOC         8 03-15-94 10:30a   Active C:\\WP\\PROJECTS\\\n" + totals(1, 8);
    const ListingCase cases[] = {
        {{"C:\\WP\\PROJECTSXYZ"}, "", plan},
        {{"C:\\WP\\PROJECTSXYZ\\*.DOC"}, "", plan},
        {{"PROJECTSXYZ"}, "", plan},
        {{"C:\\WP."},
         "",
         banner("C:\\WP\\") + "WP       DOC         7 03-15-94 10:30a   Active C:\\WP\\\n" +
             totals(1, 7)},
        {{"C:\\LONGHOSTNAME"},
         "",
         banner("C:\\LONGHOSTNAME\\") +
             "HOST     DOC         9 03-15-94 10:30a   Active C:\\LONGHOSTNAME\\\n" + totals(1, 9)},
    };
    expect_listings(cases);
}

// The filter's whole table is proven in the listing's unit tests; two rows show the wiring.
TEST_F(CommandLine, StatusFiltersReachTheListing) {
    world_.make_index_set(
        "[record]\nname = ACT\nsize = 1\ndirectory = C:\\WP\\\n"
        "[record]\nname = DEL\nsize = 1\nstatus = deleted\ndirectory = C:\\WP\\\n"
        "[record]\nname = EXP\nsize = 1\nexpiry = today-1\ndirectory = C:\\WP\\\n"
        "[record]\nname = BOTH\nsize = 1\nstatus = deleted\nexpiry = today-1\n"
        "directory = C:\\WP\\\n");
    const std::string lines[] = {
        "ACT                  1 03-15-94 10:30a   Active C:\\WP\\\n",
        "DEL                  1 03-15-94 10:30a  Deleted C:\\WP\\\n",
        "EXP                  1 03-15-94 10:30a  Expired C:\\WP\\\n",
        "BOTH                 1 03-15-94 10:30a  Expired C:\\WP\\\n",
    };
    struct Case {
        const char* switches;
        bool listed[4];  // active, deleted, expired, deleted and expired
    } cases[] = {
        {"/C", {true, false, false, false}},
        {"/L/X", {false, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        std::string expected = banner("C:\\WP\\");
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            if (!c.listed[i]) continue;
            expected += lines[i];
            ++count;
        }
        expected += totals(count, count);
        std::vector<std::string> arguments{"C:\\WP"};
        if (*c.switches) arguments.push_back(c.switches);
        EXPECT_EQ(world_.run(arguments).output, expected);
    }
}

TEST_F(CommandLine, IdSwitchChoosesTheIndexSet) {
    world_.make_index_set("id = ABC\n[record]\nname = ABC.SET\nsize = 3\ndirectory = C:\\WP\\\n");
    const std::string abc = banner("C:\\WP\\") +
                            "ABC      SET         3 03-15-94 10:30a   Active C:\\WP\\\n" +
                            totals(1, 3);
    EXPECT_EQ(world_.run({"/id:abc"}).output, abc);
    EXPECT_EQ(world_.run({"/ID:ABC/C/L"}).output, abc);
    RunResult missing = world_.run({"/ID:XYZ"});
    EXPECT_EQ(missing.output,
              "Archive indexes not found.  Possible reasons are:\n\n"
              "   1)  Quorvel.EXE must be found on the same drive/directory as VEXMARLO\n"
              "   2)  An invalid /ID has been used.\n");
    EXPECT_EQ(missing.status, 0);
    EXPECT_FALSE(world_.files().exists("c/VEX/XYZFILIX.DAT"));
}

const std::string kHelpScreen =
    "Quorvel             Copyright 2026 the Quorvel developers.            Version 1.1\n"
    " \n"
    " Quorvel is a companion to VEXMARLO that lists lists all archived files\n"
    " in any directory.  Use it like the DOS DIR command to determine what\n"
    " files have been archived.\n"
    " \n"
    "  Usage:  Quorvel <path\\filespec> <switches>\n"
    " \n"
    " The following are examples of usage\n"
    " \n"
    " Command:              Displays all files that have been archived from...\n"
    " \n"
    "  Quorvel                The current directory\n"
    "  Quorvel C:\\            The C:\\ directory\n"
    "  Quorvel C:\\WP /S       All files from the \\WP directory down\n"
    "  Quorvel /P             All files in the current directory, with PAUSE\n"
    "  Quorvel C:\\WP\\*.DOC    All the .DOC files in the \\WP directory\n"
    " \n"
    " Valid switches are:\n"
    " \n"
    " /S=Sytem  /P=Pause  /D=Show description  /C=Show only active files\n"
    " /L=Show deLeted files   /X=Show eXpired files  /X/L/C may be combined.\n";

TEST_F(CommandLine, HelpScreen) {
    const std::vector<std::string> ways[] = {
        {"/H"}, {"/?"}, {"/h"}, {"C:\\WP", "/S/H"}, {"/P/A/H/Z"}};
    for (const auto& arguments : ways) {
        SCOPED_TRACE(arguments.back());
        RunResult result = world_.run(arguments);
        EXPECT_EQ(result.output, kHelpScreen);
        EXPECT_EQ(result.status, 0);
    }
    // The help screen opens nothing either.
    world_.files().write_file("c/VEX/DISK.FIL", "kept");
    world_.run({"/?"});
    EXPECT_EQ(world_.files().read_file("c/VEX/DISK.FIL"), "kept");
}

// What --version prints, as the host's other commands print it.
const std::string kVersion = std::string("quorvel (Quorvel) ") + identity::kVersion +
                             "\n"
                             "Copyright (C) 2026 the Quorvel developers.\n"
                             "License MIT: <https://opensource.org/license/mit>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(CommandLine, HelpAndVersionOnlyAsTheWholeCommandLine) {
    const std::string help = world_.run({"--help"}).output;
    ASSERT_EQ(help.compare(0, 42, "Usage: quorvel [PATH\\FILESPEC] [SWITCHES]\n"), 0) << help;
    const std::string not_found = banner("C:\\WP\\") + "File not found\n";
    const AnsweredCase cases[] = {
        {{"--help"}, "", help, 0},
        {{"--version"}, "", kVersion, 0},
        // QUORVEL is not part of what the user typed.
        {{"--version"}, "/Z", kVersion, 0},
        {{"--help"}, "/A/D", help, 0},
        // Anything else is a file pattern or a switch, as it always was.
        {{"-h"}, "", not_found, 0},
        {{"--HELP"}, "", not_found, 0},
        {{"--ver"}, "", not_found, 0},
        {{"--version", "/S"}, "", not_found, 0},
        {{"/S", "--help"}, "", "--HELP is not a valid switch parameter.\n", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.arguments, c.quorvel));
        RunResult result = run_with(c.arguments, c.quorvel);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
    }
    // Neither opens anything of the index set.
    world_.files().write_file("c/VEX/DISK.FIL", "kept");
    world_.run({"--help"});
    world_.run({"--version"});
    EXPECT_EQ(world_.files().read_file("c/VEX/DISK.FIL"), "kept");
}

TEST_F(CommandLine, TheHostHelpPageTellsAShellUserWhatTheDosScreenDoesNot) {
    RunResult result = world_.run({"--help"});
    EXPECT_EQ(result.status, 0);
    const std::string& page = result.output;
    EXPECT_NE(page, kHelpScreen);
    for (const char* told :
         {"\n  or:  quorvel --help | --version\n", "\n  /ID:xxx ", "\n  /H, /?  ",
          "\n  QUORVEL_DRIVE_X ", "\n  QUORVEL_EXE ", "\n  QUORVEL ", "\n  QUORVEL_CODEPAGE ",
          "single quotes", "\nExit status:\n", "\n  0 ", "\n  8 ", "\n  255 ",
          "Full documentation: man quorvel"}) {
        EXPECT_NE(page.find(told), std::string::npos) << told;
    }
    // The page's own text fits a terminal; the documents' folder is the install's.
    for (const std::string& line : lines_of(page)) {
        if (line.find(identity::kDocumentFolder) != std::string::npos) continue;
        EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST_F(CommandLine, TheHostHelpPagesExamplesWorkPastedIntoBash) {
#ifdef _WIN32
    GTEST_SKIP() << "the examples are for bash, which the Windows build is not run from";
#endif
    // Every example line of the page, and the arguments it means.
    const std::map<std::string, std::vector<std::string>> meant = {
        {"quorvel", {}},
        {"quorvel 'C:\\'", {"C:\\"}},
        {"quorvel 'C:\\WP' /S", {"C:\\WP", "/S"}},
        {"quorvel /P", {"/P"}},
        {"quorvel 'C:\\WP\\*.DOC'", {"C:\\WP\\*.DOC"}},
        {"quorvel '..\\*.*' /D", {"..\\*.*", "/D"}},
        {"QUORVEL=/S quorvel 'D:'", {"D:", "/S"}},
    };
    const std::string page = world_.run({"--help"}).output;
    Environment on_path = world_.environment(
        {{"PATH", world_.files().path("c/VEX") + ":/usr/bin:/bin"}});
    std::size_t examples = 0;
    for (const std::string& line : lines_of(page)) {
        const std::size_t comment = line.find(" # ");
        if (line.compare(0, 2, "  ") != 0 || comment == std::string::npos) continue;
        ++examples;
        const std::size_t start = line.find_first_not_of(' ');
        const std::string command = line.substr(start, line.find_last_not_of(' ', comment) + 1 - start);
        SCOPED_TRACE(line);
        const auto arguments = meant.find(command);
        ASSERT_NE(arguments, meant.end()) << "an example the test does not know: " << command;
        RunResult pasted =
            support::run_program({"/bin/bash", "-c", line}, on_path, world_.files().path("c/WP"));
        RunResult typed = world_.run(arguments->second);
        EXPECT_EQ(pasted.output, typed.output);
        EXPECT_EQ(pasted.errors, "");
        EXPECT_EQ(pasted.status, 0);
        // A listing, not a refusal or a shell's complaint.
        EXPECT_EQ(pasted.output.rfind("\nQuorvel Copyright", 0), 0u) << pasted.output;
    }
    EXPECT_EQ(examples, meant.size());
}

TEST_F(CommandLine, RefusalsEndBeforeAnythingIsOpened) {
    // A work file with content and a missing group index show that nothing was opened.
    world_.make_index_set("grpix = none\ndisk-fil = kept\n" + kIndex);
    const auto before = world_.snapshot();
    const AnsweredCase cases[] = {
        {{"/Z"}, "", "Z is not a valid switch parameter.\n", 255},
        {{"/PS"}, "", "S is not a valid switch parameter.\n", 255},
        {{"/IX"}, "", "IX is not a valid switch parameter.\n", 255},
        {{"/S", "C:\\WP"}, "", "C:\\WP is not a valid switch parameter.\n", 255},
        {{"/Z/H"}, "", "Z/H is not a valid switch parameter.\n", 255},
        {{"/P /S"}, "", " /S is not a valid switch parameter.\n", 255},
        {{" /P"}, "", " /P is not a valid switch parameter.\n", 255},
        {{"/P"}, "/C /L", " /L is not a valid switch parameter.\n", 255},
        {{"/A/D"}, "", "/D and /A cannot be used together\n", 0},
        {{"/D", "/A"}, "", "/A and /D cannot be used together\n", 0},
        {{"/ID"}, "", "Invalid ID parameter.  Proper usage is /ID:xxx\n", 0},
        {{"/IDX"}, "", "Invalid ID parameter.  Proper usage is /ID:xxx\n", 0},
        {{"/ID:"}, "", "/ID parameter must me at least 3 characters long\n", 0},
        {{"/ID:AB/P"}, "", "/ID parameter must me at least 3 characters long\n", 0},
        {{"/ID:ABCD"}, "", "/ID parameter is limited to 3 characters\n", 0},
        {{"/ID:..\\"}, "", "Invalid ID parameter.  Proper usage is /ID:xxx\n", 0},
        {{"/ID:C:X"}, "", "Invalid ID parameter.  Proper usage is /ID:xxx\n", 0},
        {{"/ID:A.B"}, "", "Invalid ID parameter.  Proper usage is /ID:xxx\n", 0},
        {{"C:\\WP"},
         std::string(95, 'Q'),
         "The command line is too long: it has room for 99 characters\n",
         255},
        {{"\\WP\\" + std::string(91, 'A')},
         "",
         "\\WP\\" + std::string(91, 'A') + " is too long: a path has room for 94 characters\n",
         255},
        {{"C:\\WP\\ABCDEFGHIJ.TXT"},
         "",
         "ABCDEFGHIJ.TXT is too long for a file pattern: a pattern has room for 12 characters\n",
         255},
        {{"c:\\old\\abcdefghij.txt", "/S"},
         "",
         "ABCDEFGHIJ.TXT is too long for a file pattern: a pattern has room for 12 characters\n",
         255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.arguments, c.quorvel));
        RunResult result = run_with(c.arguments, c.quorvel);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(world_.snapshot(), before);
    }
}

TEST_F(CommandLine, AResolvedDirectoryWithoutRoomForItsBackslashIsRefused) {
    // From C:\<31>\<31>, the folder <32> resolves to 99 characters.
    const std::string start = "c/" + std::string(31, 'K') + "/" + std::string(31, 'L');
    const std::string last(32, 'M');
    world_.files().make_dir(start + "/" + last);
    RunResult refused = world_.run({last}, start);
    EXPECT_EQ(refused.output, "C:\\" + std::string(31, 'K') + "\\" + std::string(31, 'L') + "\\" +
                                  last + " is too long: a directory has room for 98 characters\n");
    EXPECT_EQ(refused.status, 255);
}

// Host folders below drive C whose DOS path has `length` characters: C:\ and names of at most
// 31 characters.
std::string folder_of_length(QuorvelWorld& world, std::size_t length) {
    std::string folder = "c";
    std::size_t dos_length = 2;
    char letter = 'K';
    while (dos_length + 1 < length) {
        const std::size_t left = length - dos_length;
        std::size_t name_length = std::min<std::size_t>(31, left - 1);
        if (left - (name_length + 1) == 1) --name_length;  // no room would be left for a name
        folder += "/" + std::string(name_length, letter++);
        dos_length += 1 + name_length;
    }
    world.files().make_dir(folder);
    return folder;
}

TEST_F(CommandLine, ACurrentDirectoryTooLongStopsEveryRunThatNeedsIt) {
    const std::string deep = folder_of_length(world_, 99);
    world_.files().make_dir(deep + "/SUB");
    const std::string too_long =
        "The current directory is too long: a directory has room for 98 characters\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } cases[] = {
        {{"C:\\WP"}, too_long, 8},
        {{"SUB"}, too_long, 8},
        {{"."}, too_long, 8},
        {{"*.TXT"}, too_long, 8},
        {{"/S"}, too_long, 8},
        {{"C:\\WP", "/S"}, too_long, 8},
        // What needs no directory stays as it was.
        {{"SUB", "/Z"}, "Z is not a valid switch parameter.\n", 255},
        {{"/A/D"}, "/D and /A cannot be used together\n", 0},
        {{"/ID:AB"}, "/ID parameter must me at least 3 characters long\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.arguments, ""));
        RunResult result = world_.run(c.arguments, deep);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(world_.files().exists("c/VEX/DISK.FIL"));
    }
    // Nor do the help screen and the version.
    const std::pair<std::string, std::string> answers[] = {
        {"/H", "Quorvel "}, {"--help", "Usage: quorvel "}, {"--version", "quorvel "}};
    for (const auto& [argument, start] : answers) {
        SCOPED_TRACE(argument);
        RunResult result = world_.run({argument}, deep);
        EXPECT_EQ(result.output.substr(0, start.size()), start);
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(CommandLine, ADirectoryThatResolvesTooLongIsRefusedNeverListedAsTyped) {
    // 90 characters here, and a folder of 10 below: 101.
    const std::string start = folder_of_length(world_, 90);
    world_.files().make_dir(start + "/SUBDIRNAME");
    for (const char* typed : {"SUBDIRNAME", "SUBDIRNAME\\*.TXT", "SUBDIRNAME\\OLD\\"}) {
        SCOPED_TRACE(typed);
        RunResult result = world_.run({typed}, start);
        EXPECT_EQ(result.output, std::string(typed) +
                                     " names a directory too long: a directory has room for 98 "
                                     "characters\n");
        EXPECT_EQ(result.status, 255);
    }
    // A bare drive from 96 to 98 characters is that directory, though "\\*.*" would not fit.
    for (std::size_t length : {96, 97, 98}) {
        SCOPED_TRACE(length);
        QuorvelWorld world;
        world.make_index_set("");
        const std::string here = folder_of_length(world, length);
        RunResult result = world.run({"C:"}, here);
        ASSERT_GT(result.output.size(), banner("").size());
        const std::string directory_line = result.output.substr(result.output.find("in ") + 3);
        EXPECT_EQ(directory_line.size(), length + 1 + 2 + 15);  // "\\n\nFile not found\n"
        EXPECT_EQ(result.status, 0);
    }
}

// The last letter is a drive and a letter like any other: Z: names drive Z, and a host name
// with "z" in it is found as the upper-cased text names it.
TEST_F(CommandLine, ZIsADriveLetterAndALetterOfHostNames) {
    world_.files().make_dir("c/lazy");
    world_.files().make_dir("z/Fuzz");
    world_.make_index_set(
        "[record]\nname = ZIP.ZIP\nsize = 5\ndirectory = Z:\\FUZZ\\\n"
        "[record]\nname = LAZY.TXT\nsize = 6\ndirectory = C:\\LAZY\\\n");
    const Environment drive_z = {{"QUORVEL_DRIVE_Z", world_.files().path("z")}};
    const struct {
        std::vector<std::string> arguments;
        std::string folder;
        std::string output;
    } cases[] = {
        {{"Z:\\FUZZ"},
         "c/WP",
         banner("Z:\\FUZZ\\") + "ZIP      ZIP         5 03-15-94 10:30a   Active Z:\\FUZZ\\\n" +
             totals(1, 5)},
        {{"z:*.zip"},
         "z/Fuzz",
         banner("Z:\\FUZZ\\") + "ZIP      ZIP         5 03-15-94 10:30a   Active Z:\\FUZZ\\\n" +
             totals(1, 5)},
        {{"C:\\LAZY"},
         "c/WP",
         banner("C:\\LAZY\\") + "LAZY     TXT         6 03-15-94 10:30a   Active C:\\LAZY\\\n" +
             totals(1, 6)},
        {{},
         "c/lazy",
         banner("C:\\LAZY\\") + "LAZY     TXT         6 03-15-94 10:30a   Active C:\\LAZY\\\n" +
             totals(1, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.arguments, "") + " in " + c.folder);
        RunResult result = world_.run(c.arguments, c.folder, drive_z);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 0);
    }
}

// The matcher reads the name field and no byte after it; a key may begin with a digit.
TEST_F(CommandLine, PatternsReadTheNameFieldOnly) {
    // ABCDEFGH.TXTX fills its field, so the status byte 'D' follows it directly.
    world_.make_index_set(
        "[record]\nname = ABCDEFGH.TXTX\ndamaged = yes\nstatus = deleted\nsize = 1\n"
        "directory = C:\\WP\\\n"
        "[record]\nname = 1ABC.TXT\nsize = 2\ndirectory = C:\\WP\\\n"
        "[record]\nname = ABC.TXT\nsize = 4\ndirectory = C:\\WP\\\n");
    const std::string full = "ABCDEFGH TXTX        1 03-15-94 10:30a  Deleted C:\\WP\\\n";
    const std::string digit = "1ABC     TXT         2 03-15-94 10:30a   Active C:\\WP\\\n";
    const ListingCase cases[] = {
        {{"*.TXTX"}, "", banner("C:\\WP\\") + full + totals(1, 1)},
        {{"~1ABC"}, "", banner("C:\\WP\\") + digit + totals(1, 2)},
        {{"~1ABC.TXT"}, "", banner("C:\\WP\\") + digit + totals(1, 2)},
    };
    expect_listings(cases);
}

}  // namespace
