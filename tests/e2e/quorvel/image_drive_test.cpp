// quorvel with a disk image as a drive: the demo world's drive C as a FAT16 hard disk with a
// DOS partition table, and its drive D as a FAT12 floppy and as an ISO 9660 CD, made here with
// Debian's tools (tests/support/images/make-dos-drives), the FAT disks also as VHD: a raw FAT
// image is read by the image room's own FAT reader, a VHD by the library. The program runs
// inside the image, as its owner ran it from C:\VEX\, and lists byte for byte what it lists
// from the folders; the image is never written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/quorvel_world.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"

using support::RunResult;

namespace {

// mtools writes a host name beyond ASCII in DOS's code page from a UTF-8 locale alone.
const support::Environment kToolEnvironment = {
    {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"TZ", "UTC0"}, {"LC_ALL", "C.UTF-8"}};

class ImageDrive : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new support::TempWorld();
        const std::string description = std::string(QUORVEL_SOURCE_DIR) + "/demo/demo-index.txt";
        // The demo world's folders, as demo/run lays them out: every directory the index names.
        std::ifstream in(description);
        const std::regex directory(R"(^\s*directory\s*=\s*([A-Da-d]):\\(.*?)\s*$)");
        for (std::string line; std::getline(in, line);) {
            std::smatch found;
            if (!std::regex_match(line, found, directory)) continue;
            std::string path = found[2];
            for (char& c : path) c = c == '\\' ? '/' : c;
            world_->make_dir(std::string(1, static_cast<char>(std::tolower(found[1].str()[0]))) +
                             "/" + path);
        }
        world_->make_dir("d");
        // In the zone the listings run in, so that a record that expired yesterday has expired
        // to them whatever the tests' own zone.
        RunResult made = support::run_program(
            {MAKE_INDEX_SET_BIN, description, world_->path("c/VEX")}, {{"TZ", "UTC0"}}, "");
        ASSERT_EQ(made.status, 0) << made.errors;
        world_->make_dir("images");
        made = support::run_program({"/bin/bash",
                                     std::string(QUORVEL_SOURCE_DIR) + "/tests/support/images/make-dos-drives",
                                     world_->root(), world_->path("images")},
                                    kToolEnvironment, "");
        ASSERT_EQ(made.status, 0) << made.errors;
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    // quorvel started as C:\VEX\QUORVEL.EXE with the drives given, from a host folder under no
    // drive.
    static RunResult listed(const std::string& drive_c, const std::string& drive_d,
                            const std::vector<std::string>& arguments,
                            const std::string& input = "", const support::Environment& more = {}) {
        std::vector<std::string> argv = {QUORVEL_BIN};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        support::Environment environment = {{"QUORVEL_DRIVE_C", drive_c},
                                            {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"},
                                            {"QUORVEL_CODEPAGE", "850"},
                                            {"LC_ALL", "C.UTF-8"},
                                            {"TZ", "UTC0"}};
        if (!drive_d.empty()) environment.push_back({"QUORVEL_DRIVE_D", drive_d});
        environment.insert(environment.end(), more.begin(), more.end());
        return support::run_program(argv, environment, world_->path("images"), input);
    }
    static std::string image(const std::string& name) { return world_->path("images/" + name); }
    static support::TempWorld* world_;
};
support::TempWorld* ImageDrive::world_ = nullptr;

// Not below C:\DATA\2024\QUARTERLY: on FAT that folder is QUARTE~1, as DOS saw it.
const std::vector<std::vector<std::string>> kSessions = {
    {"C:\\WP", "/S", "/D"},
    {"C:\\", "/S"},
    {"C:\\", "/S", "/A"},
    {"c:\\wp\\letters"},
    {"C:\\*.DOC", "/S"},
    {"C:\\~MEMO", "/S", "/L"},
    {"C:\\;RDM.TXT", "/S"},
    {"C:\\!AB", "/S", "/X"},
    {"C:\\^XBC", "/S", "/C"},
    {"C:\\DATA\\..\\WP\\", "/D"},
    {"C:\\NOSUCH\\"},
    {"/ID:ABC"},
    {"C:\\", "/S", "/P"},
    // Relative to each drive's current directory, its root here; ".." never leaves the drive.
    {},
    {"WP", "/A"},
    {"C:WP\\LETTERS\\*.LTR"},
    {"\\WP\\*.*", "/D"},
    {"."},
    {"..", "/S", "/C/L"},
    {"C:\\..\\..\\WP", "/D"},
    {"C:\\WP\\..\\..\\DATA", "/S", "/A"},
    {"C:\\DATA\\2024", "/X/L"},
    {"C:\\OLD\\", "/A"},
    {"C:\\OLD"},
    {"C:\\WP\\REPORT.DOC"},
    {"C:\\WP\\ABCDEFGHIJ.TXT"},
    {"D:\\", "/S", "/A"},
    {"D:GAMES", "/D"},
    {"Q:\\X"},
    {"C:\\VEX\\", "/S"},
    // A folder that DOS named in its code page (the image holds its 8.3 name's byte 0x9A).
    {"C:\\MÜLLER", "/D"},
    {"c:\\müller\\*.txt"},
    {"C:\\MÜLLER\\..\\WP\\LETTERS\\..\\..\\MÜLLER\\"},
};

TEST_F(ImageDrive, TheListingInsideTheImageIsTheFoldersByteForByte) {
    const std::string before = world_->read_file("images/pc.img");
    for (const auto& session : kSessions) {
        std::string shown;
        for (const std::string& word : session) shown += word + " ";
        SCOPED_TRACE(shown);
        const std::string keys(40, '\r');
        const RunResult folder = listed(world_->path("c"), world_->path("d"), session, keys);
        // Drive C the hard disk, drive D a folder and then the floppy: both drives images, read
        // by the image room's FAT reader and, as VHD, by the library.
        const std::pair<std::string, std::string> drives[] = {
            {image("pc.img"), world_->path("d")},
            {image("pc.img"), image("floppy.img")},
            {image("pc.vhd"), image("floppy.vhd")},
        };
        for (const auto& [drive_c, drive_d] : drives) {
            const RunResult inside = listed(drive_c, drive_d, session, keys);
            EXPECT_EQ(inside.status, folder.status);
            EXPECT_EQ(inside.output, folder.output);
            EXPECT_EQ(inside.errors, "");
        }
    }
    EXPECT_TRUE(world_->read_file("images/pc.img") == before) << "the image was written";
    EXPECT_FALSE(world_->exists("images/DISK.FIL"));
}

TEST_F(ImageDrive, AFloppyOrACdAsDBesideAFolderAsC) {
    const std::vector<std::vector<std::string>> sessions = {
        {"D:\\", "/S", "/D"}, {"D:\\", "/S", "/A"}, {"D:\\WORK\\SRC"}, {"d:work\\src\\*.c", "/L"},
        {"D:\\GAMES\\..\\..\\BACKUP", "/D"}, {"D:"},
    };
    for (const auto& session : sessions) {
        const RunResult folder = listed(world_->path("c"), world_->path("d"), session);
        ASSERT_EQ(folder.status, 0);
        for (const char* drive_d : {"floppy.img", "floppy.vhd", "cd.iso"}) {
            SCOPED_TRACE(session[0] + " " + drive_d);
            const std::string before = world_->read_file("images/" + std::string(drive_d));
            const RunResult inside = listed(world_->path("c"), image(drive_d), session);
            EXPECT_EQ(inside.status, 0);
            EXPECT_EQ(inside.output, folder.output);
            EXPECT_TRUE(world_->read_file("images/" + std::string(drive_d)) == before);
        }
    }
}

// A FAT floppy as DOS and a later system left it: a volume label, a folder with a long name,
// a deleted folder, a deleted index file, and index files written with lower-case names.
// What the label and the deleted folder held is still in the index, as for a gone directory.
TEST_F(ImageDrive, OnFatDosSeesShortNamesNoLabelAndNothingDeleted) {
    world_->write_file(
        "names.txt",
        "id = ABC\n"
        "[record]\nname = LETTER.DOC\nsize = 1\ndirectory = C:\\CORRES~1\\\n"
        "[record]\nname = LABEL.TXT\nsize = 2\ndirectory = C:\\ARCHIVE\\\n"
        "[record]\nname = GONE.TXT\nsize = 3\ndirectory = C:\\OLDDIR\\\n"
        "[record]\nname = ROOT.TXT\nsize = 4\ndirectory = C:\\\n");
    RunResult made = support::run_program(
        {MAKE_INDEX_SET_BIN, world_->path("names.txt"), world_->path("names")}, {}, "");
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string names = world_->path("names");
    world_->write_file("names/disk.fil", "what the archiver last wrote");
    const std::string script =
        "set -e; export MTOOLS_SKIP_CHECK=1; i=" + image("names.img") + "; n=" + names +
        "\n"
        "mkfs.fat -C -F 12 -n ARCHIVE \"$i\" 1440 >/dev/null\n"
        "mmd -i \"$i\" ::Correspondence ::OLDDIR ::VEX\n"
        "mrd -i \"$i\" ::OLDDIR\n"
        "for f in MARLO VOLIX FILIX GRPIX; do mcopy -i \"$i\" \"$n/ABC$f.DAT\" \"::VEX/abc${f,,}.dat\"; done\n"
        "mcopy -i \"$i\" \"$n/disk.fil\" ::VEX/disk.fil\n"
        "for f in MARLO VOLIX FILIX GRPIX; do mcopy -i \"$i\" \"$n/ABC$f.DAT\" \"::VEX/VEX$f.DAT\"; done\n"
        "mdel -i \"$i\" ::VEX/VEXGRPIX.DAT\n";
    made = support::run_program({"/bin/bash", "-c", script}, kToolEnvironment, "");
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string before = world_->read_file("images/names.img");

    const std::string letter = "LETTER   DOC         1 03-15-94 10:30a   Active C:\\CORRES~1\\\n";
    const std::string label = "LABEL    TXT         2 03-15-94 10:30a   Active C:\\ARCHIVE\\\n";
    const std::string gone = "GONE     TXT         3 03-15-94 10:30a   Active C:\\OLDDIR\\\n";
    const std::string root = "ROOT     TXT         4 03-15-94 10:30a   Active C:\\\n";
    auto totals = [](int files, int bytes) {
        char text[64];
        std::snprintf(text, sizeof text, "     %d file(s) %8d bytes\n", files, bytes);
        return std::string(text);
    };
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } cases[] = {
        // The long name finds the folder; DOS names it by its 8.3 name.
        {{"C:\\CORRESPONDENCE", "/ID:ABC"}, support::banner("C:\\CORRES~1\\") + letter + totals(1, 1), 0},
        {{"c:\\corres~1\\*.doc", "/ID:ABC"}, support::banner("C:\\CORRES~1\\") + letter + totals(1, 1), 0},
        {{"C:\\Correspondence\\..\\CORRES~1\\.", "/ID:ABC"},
         support::banner("C:\\CORRES~1\\") + letter + totals(1, 1), 0},
        // The volume label and the deleted folder are no folders: each is taken as a pattern.
        {{"C:\\ARCHIVE", "/ID:ABC"}, support::banner("C:\\") + "File not found\n", 0},
        {{"C:\\OLDDIR", "/ID:ABC"}, support::banner("C:\\") + "File not found\n", 0},
        {{"C:\\ARCHIVE\\", "/ID:ABC"}, support::banner("C:\\ARCHIVE\\") + label + totals(1, 2), 0},
        {{"C:\\OLDDIR\\*.TXT", "/ID:ABC"}, support::banner("C:\\OLDDIR\\") + gone + totals(1, 3), 0},
        {{"C:\\", "/S", "/ID:ABC"},
         support::banner("C:\\") + letter + label + gone + root + totals(4, 10), 0},
        // The deleted group index is no file, and none can be made where nothing is written.
        {{"C:\\"}, "Error creating group index file...", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        std::vector<std::string> argv = {QUORVEL_BIN};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = support::run_program(
            argv, {{"QUORVEL_DRIVE_C", image("names.img")}, {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"}},
            world_->path("images"));
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, "");
    }
    // The work file there was read-only: it kept what it held, and no image byte changed.
    EXPECT_TRUE(world_->read_file("images/names.img") == before) << "the image was written";
}

// Where the start folder is under no drive, the lowest drive that exists is current, at its
// root, an image or a folder alike; a start folder under a folder drive is current as ever.
TEST_F(ImageDrive, TheCurrentDriveWhereTheStartFolderIsUnderNoDrive) {
    for (const std::vector<std::string>& session :
         std::vector<std::vector<std::string>>{{}, {"C:"}, {"WP"}, {"D:\\", "/S"}}) {
        SCOPED_TRACE(session.empty() ? "no arguments" : session[0]);
        std::vector<std::string> argv = {QUORVEL_BIN};
        argv.insert(argv.end(), session.begin(), session.end());
        auto run = [&](const std::string& drive_a, const std::string& drive_c,
                       const std::string& folder) {
            return support::run_program(argv,
                                        {{"QUORVEL_DRIVE_A", drive_a},
                                         {"QUORVEL_DRIVE_C", drive_c},
                                         {"QUORVEL_DRIVE_D", world_->path("d")},
                                         {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"}},
                                        folder);
        };
        const RunResult folders = run(world_->make_dir("a"), world_->path("c"), world_->path("images"));
        const RunResult images = run(image("floppy.img"), image("pc.img"), world_->path("images"));
        EXPECT_EQ(images.output, folders.output);
        EXPECT_EQ(images.status, folders.status);
        if (session.empty()) {
            EXPECT_EQ(folders.output.rfind(support::banner("A:\\"), 0), 0u) << folders.output;
        }
        // Started in D:\GAMES, a folder drive: that is current whatever drive C is.
        const RunResult in_games = run(image("floppy.img"), image("pc.img"), world_->path("d/GAMES"));
        const RunResult in_games_folders =
            run(world_->path("a"), world_->path("c"), world_->path("d/GAMES"));
        EXPECT_EQ(in_games.output, in_games_folders.output);
    }
}

// A cut image is read as far as it goes: each run ends as the program's own failures end, with
// their messages and statuses, never with a crash.
TEST_F(ImageDrive, ACutImageEndsInTheProgramsOwnFailures) {
    const std::string whole = world_->read_file("images/pc.img");
    std::set<int> statuses;
    std::vector<std::size_t> cuts = {0, 100, 512, 1 << 20, (1 << 20) + 512};
    for (std::size_t cut = (1 << 20) + 1024; cut < (1 << 20) + 100 * 1024; cut += 3 * 1024 + 7)
        cuts.push_back(cut);
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        world_->write_file("images/cut.img", whole.substr(0, cut));
        const RunResult run = listed(image("cut.img"), "", {"C:\\", "/S"});
        EXPECT_TRUE(run.status == 0 || run.status == 8) << run.status << "\n" << run.output;
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(run.output.empty());
        statuses.insert(run.status);
    }
    EXPECT_EQ(statuses, (std::set<int>{0, 8}));
    // A missing image is a missing drive, as a missing folder is.
    const RunResult missing = listed(image("no-such.img"), "", {"C:\\WP"});
    const RunResult no_folder = listed(world_->path("no-such-folder"), "", {"C:\\WP"});
    EXPECT_EQ(missing.output, no_folder.output);
    EXPECT_EQ(missing.status, no_folder.status);
}

TEST_F(ImageDrive, AnImageThatCannotBeReadIsNoDrive) {
    world_->write_file("images/junk.img", std::string(70000, 'Z'));
    const RunResult junk = listed(image("junk.img"), "", {"C:\\", "/S"});
    EXPECT_EQ(junk.output.rfind("QUORVEL_DRIVE_C=" + image("junk.img") + " is no drive: ", 0), 0u)
        << junk.output;
    // The partition chosen, by number alone: one the image lacks, and a text that is none.
    const struct {
        const char* partition;
        std::string cause;
    } choices[] = {
        {"3", "no partition 3 that can be read"},
        {"first", "QUORVEL_DRIVE_C_PARTITION=first is no partition number"},
        {"-1", "QUORVEL_DRIVE_C_PARTITION=-1 is no partition number"},
    };
    for (const auto& choice : choices) {
        const RunResult run =
            support::run_program({QUORVEL_BIN, "C:\\"},
                                 {{"QUORVEL_DRIVE_C", image("pc.img")},
                                  {"QUORVEL_DRIVE_C_PARTITION", choice.partition},
                                  {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"}},
                                 world_->path("images"));
        EXPECT_EQ(run.output.rfind("QUORVEL_DRIVE_C=" + image("pc.img") + " is no drive: " +
                                       choice.cause + "\n",
                                   0),
                  0u)
            << run.output;
    }
    // Partition 1 is the one chosen without the variable (the same day and code page for both).
    const support::Environment first = {{"QUORVEL_DRIVE_C_PARTITION", "1"}};
    EXPECT_EQ(listed(image("pc.img"), "", {"C:\\WP"}, "", first).output,
              listed(image("pc.img"), "", {"C:\\WP"}).output);
}

}  // namespace
