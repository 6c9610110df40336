// What the Windows host does that the POSIX one does not: the key read from a pipe (the only
// way to hand the program a Ctrl-C key under wine, whose console turns it into a break),
// CRLF line ends, drives of the host's own beside mapped ones, one current directory per
// drive kept by the DOS layer although the C runtime keeps one per process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "tests/support/dos_world.h"
#include "tests/support/quorvel_world.h"

using support::DosWorld;
using support::QuorvelWorld;
using support::RunOptions;
using support::RunResult;

namespace {

const std::string kPrompt = "Press any key to continue...";
constexpr int kDriveD = 3;
constexpr int kDriveZ = 25;

std::string record(int number) {
    return "[record]\nname = F" + std::to_string(100 + number) +
           ".TXT\nsize = 7\ndirectory = C:\\WP\\\n";
}

std::string records(int count) {
    std::string description;
    for (int i = 1; i <= count; ++i) description += record(i);
    return description;
}

std::string current_directory() {
    char text[100];
    EXPECT_TRUE(dos::get_current_directory(text, sizeof text));
    return text;
}

}  // namespace

TEST(WindowsKeyRead, APipedByteIsTheKeyAndCtrlCEndsTheListing) {
    struct Case {
        const char* what;
        std::string input;
        bool listed_to_the_end;
    } cases[] = {
        {"Ctrl-C is the code 3, not a break", "\x03", false},
        {"a key goes on", "k", true},
        {"the end of input is a key that is not Ctrl-C", "", true},
        // 0 and 224 open two-code keys on a console only: from a pipe each byte is a key.
        {"a zero byte", std::string(1, '\0'), true},
        {"the byte 224", "\xE0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(records(25));
        RunResult result = world.run({"/P"}, "c/WP", {}, c.input);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find(kPrompt), std::string::npos);
        EXPECT_EQ(result.output.find("F125") != std::string::npos, c.listed_to_the_end);
        EXPECT_EQ(result.output.find("file(s)") != std::string::npos, c.listed_to_the_end);
    }
}

TEST(WindowsOutput, LinesEndWithCarriageReturnAndLineFeed) {
    QuorvelWorld world;
    world.make_index_set(records(2));
    RunOptions options;
    options.keep_line_ends = true;
    RunResult result = world.run_with({}, "c/WP", {}, options);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
    ASSERT_NE(result.output.find("F101"), std::string::npos);
    for (std::size_t at = result.output.find('\n'); at != std::string::npos;
         at = result.output.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_EQ(result.output[at - 1], '\r') << "at byte " << at;
    }
}

TEST(WindowsDrives, MappedLettersBesideTheHostsOwnDrives) {
    DosWorld world;
    world.files().make_dir("c/WP");
    world.files().make_dir("d/data/Sub");
    world.set_drive('C', "c");
    world.set_drive('D', "d");
    world.start("c/WP");
    EXPECT_EQ(dos::get_current_drive(), 2);
    EXPECT_EQ(current_directory(), "C:\\WP");
    // Wine's drive Z: is the root of the Unix host; no variable names it.
    EXPECT_TRUE(dos::drive_exists(kDriveZ));

    // Another drive's directory changes without selecting it, and drive C keeps its own.
    EXPECT_EQ(dos::change_directory("D:\\DATA\\SUB"), 0);
    EXPECT_EQ(current_directory(), "C:\\WP");
    dos::select_drive(kDriveD);
    EXPECT_EQ(current_directory(), "D:\\DATA\\SUB");
    EXPECT_EQ(dos::change_directory(".."), 0);
    EXPECT_EQ(current_directory(), "D:\\DATA");
    dos::select_drive(2);
    EXPECT_EQ(current_directory(), "C:\\WP");

    // Checked on the host: no wildcard, nothing missing, nothing changed by a refusal.
    for (const char* refused : {"D:\\DA*", "D:\\DATA\\NOSUCH", "C:\\WP?", "D:\\DATA\\SUB\\X"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(dos::change_directory(refused), -1);
    }
    EXPECT_EQ(current_directory(), "C:\\WP");
    dos::select_drive(kDriveD);
    EXPECT_EQ(current_directory(), "D:\\DATA");
}

// This build reads no disk images: a drive variable that names one says so, and the drive
// does not exist.
TEST(WindowsDrives, AnImageDriveIsRefusedWithTheReason) {
    QuorvelWorld world;
    world.make_index_set(records(1));
    world.files().write_file("pc.img", std::string(4096, '\0'));
    const std::string image = world.files().path("pc.img");
    const RunResult run = world.run({"E:\\"}, "c/WP", {{"QUORVEL_DRIVE_E", image}});
    EXPECT_EQ(run.output.rfind("QUORVEL_DRIVE_E=" + image +
                                   " is no drive: this build reads no disk images (it was made "
                                   "without The Sleuth Kit, libtsk)\n",
                               0),
              0u)
        << run.output;
    EXPECT_EQ(run.status, 0);
}
