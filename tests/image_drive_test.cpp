// quorvel with a disk image as a drive: the demo world's drive C as a FAT16 hard disk with a
// DOS partition table, and its drive D as a FAT12 floppy and as an ISO 9660 CD, made here with
// Debian's tools (tests/images/make-dos-drives). The program runs inside the image, as its
// owner ran it from C:\VEX\, and lists byte for byte what it lists from the folders; the image
// is never written.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"

using support::RunResult;

namespace {

const support::Environment kToolEnvironment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                               {"TZ", "UTC0"}};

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
        RunResult made =
            support::run_program({MAKE_INDEX_SET_BIN, description, world_->path("c/VEX")}, {}, "");
        ASSERT_EQ(made.status, 0) << made.errors;
        world_->make_dir("images");
        made = support::run_program({"/bin/bash",
                                     std::string(QUORVEL_SOURCE_DIR) + "/tests/images/make-dos-drives",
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
                            const std::string& input = "") {
        std::vector<std::string> argv = {QUORVEL_BIN};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        support::Environment environment = {{"QUORVEL_DRIVE_C", drive_c},
                                            {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"},
                                            {"QUORVEL_CODEPAGE", "850"},
                                            {"LC_ALL", "C.UTF-8"},
                                            {"TZ", "UTC0"}};
        if (!drive_d.empty()) environment.push_back({"QUORVEL_DRIVE_D", drive_d});
        return support::run_program(argv, environment, world_->path("images"), input);
    }
    static std::string image(const std::string& name) { return world_->path("images/" + name); }
    static support::TempWorld* world_;
};
support::TempWorld* ImageDrive::world_ = nullptr;

// Not C:\MÜLLER: the library gives an 8.3 name's bytes above 0x7F as '^' ("M^LLER"), so a
// folder that DOS named in its code page is not found inside the image.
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
};

TEST_F(ImageDrive, TheListingInsideTheImageIsTheFoldersByteForByte) {
    const std::string before = world_->read_file("images/pc.img");
    for (const auto& session : kSessions) {
        std::string shown;
        for (const std::string& word : session) shown += word + " ";
        SCOPED_TRACE(shown);
        const std::string keys(40, '\r');
        const RunResult folder = listed(world_->path("c"), world_->path("d"), session, keys);
        const RunResult inside = listed(image("pc.img"), world_->path("d"), session, keys);
        EXPECT_EQ(inside.status, folder.status);
        EXPECT_EQ(inside.output, folder.output);
        EXPECT_EQ(inside.errors, "");
    }
    EXPECT_TRUE(world_->read_file("images/pc.img") == before) << "the image was written";
    EXPECT_FALSE(world_->exists("images/DISK.FIL"));
}

TEST_F(ImageDrive, AFloppyOrACdAsDBesideAFolderAsC) {
    const std::vector<std::string> session = {"D:\\", "/S", "/D"};
    const RunResult folder = listed(world_->path("c"), world_->path("d"), session);
    ASSERT_EQ(folder.status, 0);
    for (const char* drive_d : {"floppy.img", "cd.iso"}) {
        SCOPED_TRACE(drive_d);
        const RunResult inside = listed(world_->path("c"), image(drive_d), session);
        EXPECT_EQ(inside.status, 0);
        EXPECT_EQ(inside.output, folder.output);
    }
}

TEST_F(ImageDrive, AnImageThatCannotBeReadIsNoDrive) {
    world_->write_file("images/junk.img", std::string(70000, 'Z'));
    const RunResult junk = listed(image("junk.img"), "", {"C:\\", "/S"});
    EXPECT_EQ(junk.output.rfind("QUORVEL_DRIVE_C=" + image("junk.img") + " is no drive: ", 0), 0u)
        << junk.output;
    const RunResult missing_partition =
        support::run_program({QUORVEL_BIN, "C:\\"},
                             {{"QUORVEL_DRIVE_C", image("pc.img")},
                              {"QUORVEL_DRIVE_C_PARTITION", "3"},
                              {"QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE"}},
                             world_->path("images"));
    EXPECT_EQ(missing_partition.output.rfind("QUORVEL_DRIVE_C=" + image("pc.img") +
                                                 " is no drive: no partition 3 that can be read\n",
                                             0),
              0u)
        << missing_partition.output;
}

}  // namespace
