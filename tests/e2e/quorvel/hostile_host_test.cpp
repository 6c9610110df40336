// The built program on a host that works against it: standard streams closed or failing,
// links and special files where the index set should be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::RunOptions;
using support::RunResult;

namespace {

// Each test builds a world under a temporary root, fills c/VEX from a short description, and then
// spoils one thing: a stream, through RunOptions, or a file, by replacing it with a link or a
// FIFO. The program runs only after that, and its output, standard error and status are compared,
// often together with what the files hold afterwards. Stream failures are expected to end with
// status 8, while a refused work file gives its message with status 0.
const std::string kIndex = "[record]\nname = ONE.TXT\nsize = 5\ndirectory = C:\\WP\\\n";
// The record sets no date or time, so 03-15-94 10:30a is what the index set gives a record by
// default.
const std::string kListing = banner("C:\\WP\\") +
                             "ONE      TXT         5 03-15-94 10:30a   Active C:\\WP\\\n"
                             "     1 file(s)        5 bytes\n";

// With descriptor 1 closed there is no listing to compare, so the work file serves as the witness:
// a listing that landed in it would leave it non-empty.
TEST(ClosedStreams, AreOpenedOnTheNullDeviceBeforeAnyIndexFile) {
    // Closed, descriptor 1 (and 0) would be the first index files opened.
    for (const std::vector<int>& closed :
         std::vector<std::vector<int>>{{1}, {0, 1}, {0, 1, 2}, {0}}) {
        SCOPED_TRACE(closed.size());
        // A program run under a checker leaves descriptor 2 to the checker.
        if (closed.size() == 3 && std::getenv("QUORVEL_TEST_WRAPPER")) continue;
        QuorvelWorld world;
        world.make_index_set(kIndex);
        // Starting with "old" in it, the file can only be empty at the end if the run truncated it
        // and wrote nothing there afterwards.
        world.files().write_file("c/VEX/DISK.FIL", "old");
        RunOptions options;
        options.closed = closed;
        RunResult result = world.run_with({"C:\\", "/S"}, "c/WP", {}, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(world.files().read_file("c/VEX/DISK.FIL"), "");
    }
}

TEST(FailingOutput, EndsWithStatus8AndOneLineOnStandardError) {
    // Enough lines to pass the output buffer, so that the failure comes mid-listing too.
    std::string many;
    for (int i = 0; i < 3000; ++i) many += kIndex;
    // The single record fits in the output buffer, so its failure shows only when the buffer is
    // flushed at the end; the long listing meets it earlier.
    for (const std::string& description : {kIndex, many}) {
        QuorvelWorld world;
        world.make_index_set(description);
        RunOptions full;
        // Every write to /dev/full fails with ENOSPC, which is the cause named in the expected
        // message.
        full.output_file = "/dev/full";
        RunResult result = world.run_with({}, "c/WP", {}, full);
        EXPECT_EQ(result.status, 8);
        EXPECT_EQ(result.errors,
                  "quorvel: cannot write to standard output: No space left on device\n");

        RunOptions closed_pipe;
        closed_pipe.output_closed_early = true;
        // With the signal ignored, writing to a pipe without a reader returns EPIPE, and the
        // program lives on to report it.
        closed_pipe.ignore_sigpipe = true;
        result = world.run_with({}, "c/WP", {}, closed_pipe);
        EXPECT_EQ(result.status, 8);
        EXPECT_EQ(result.errors, "quorvel: cannot write to standard output: Broken pipe\n");

        // With SIGPIPE at its default the signal ends the program, as for any tool.
        closed_pipe.ignore_sigpipe = false;
        result = world.run_with({}, "c/WP", {}, closed_pipe);
        // A death by signal is reported as a shell does it: SIGPIPE is 13 on Linux, so 141. The
        // program gets no chance to print its own message.
        EXPECT_EQ(result.status, 128 + SIGPIPE);
        EXPECT_EQ(result.errors, "");
    }
}

// On a full non-blocking pipe a write returns EAGAIN instead of waiting, so treating that as an
// error would cut the listing short. The 3000 lines of 55 bytes make 165,000 bytes, against the
// 65,536 a Linux pipe holds by default.
TEST(NonBlockingOutput, AFullPipeIsWaitedOnAndNothingIsLost) {
    // Far more than a pipe holds.
    std::string many, lines;
    for (int i = 0; i < 3000; ++i) {
        many += kIndex;
        lines += "ONE      TXT         5 03-15-94 10:30a   Active C:\\WP\\\n";
    }
    QuorvelWorld world;
    world.make_index_set(many);
    RunOptions options;
    options.output_non_blocking = true;
    RunResult result = world.run_with({}, "c/WP", {}, options);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long texts; the size alone
    // tells whether bytes were lost.
    EXPECT_TRUE(result.output == banner("C:\\WP\\") + lines + "     3000 file(s)    15000 bytes\n")
        << result.output.size() << " bytes came";
}

TEST(IndexFolder, LinksAreNeverFollowedToCreateOrTruncate) {
    struct Case {
        const char* what;
        const char* file;
        // Decides both whether the link has a file behind it and whether that file may exist after
        // the run.
        bool target_exists;
        std::string output;
        int status;
        // Refusing symbolic links alone would not cover this case, because a hard link opens as an
        // ordinary file.
        bool hard = false;  // a hard link instead of a symbolic one
    } cases[] = {
        {"the work file links to a file", "DISK.FIL", true, "File open error on C:\\VEX\\DISK.FIL",
         0},
        {"the work file is a hard link to a file elsewhere", "DISK.FIL", true,
         "File open error on C:\\VEX\\DISK.FIL", 0, true},
        {"the work file is a dangling link", "DISK.FIL", false,
         "File open error on C:\\VEX\\DISK.FIL", 0},
        {"a missing volume index is a dangling link", "VEXVOLIX.DAT", false,
         "Error creating volume index file...", 8},
        {"a missing file index is a dangling link", "VEXFILIX.DAT", false,
         "Error creating file index file...", 8},
        {"a missing group index is a dangling link", "VEXGRPIX.DAT", false,
         "Error creating group index file...", 8},
        {"an index file links to a regular file", "VEXFILIX.DAT", true, kListing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(kIndex);
        const std::string path = world.files().path(std::string("c/VEX/") + c.file);
        const std::string target = world.files().path("outside/TARGET");
        world.files().make_dir("outside");
        if (c.target_exists) {
            // Written in every such case, so that the rename finds a work file when the case names
            // one. For VEXFILIX.DAT the real index moves out instead, and the full listing shows
            // it is still read through the link.
            world.files().write_file("c/VEX/DISK.FIL", "kept");
            std::rename(path.c_str(), target.c_str());
        }
        // Making a link fails if the name is taken, so the index file made above has to go in the
        // dangling cases.
        std::remove(path.c_str());
        ASSERT_EQ(c.hard ? link(target.c_str(), path.c_str()) : symlink(target.c_str(), path.c_str()),
                  0);
        // Read after the move, so it holds the target's bytes just before the run; a truncation
        // through the link would show against it.
        const std::string kept = c.target_exists ? world.files().read_file("outside/TARGET") : "";
        RunResult result = world.run({});
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        // In the dangling cases, creating a file through the link would bring the target into
        // being.
        EXPECT_EQ(world.files().exists("outside/TARGET"), c.target_exists);
        if (c.target_exists) {
            EXPECT_EQ(world.files().read_file("outside/TARGET"), kept);
        }
    }
}

// Opening a FIFO for reading blocks until a writer comes, /dev/zero never reaches an end, and
// /dev/null would pass for an empty index. Links to regular index files are accepted in the test
// above, so here it is the kind of file behind the name that counts.
TEST(IndexFolder, SpecialFilesAreRefusedWithoutWaitingOnThem) {
    struct Case {
        const char* file;
        const char* device;  // nullptr: a FIFO
        std::string output;
    } cases[] = {
        {"VEXMARLO.DAT", nullptr, "Error opening options/status file"},
        {"VEXFILIX.DAT", nullptr, "Error opening file index file"},
        {"VEXFILIX.DAT", "/dev/zero", "Error opening file index file"},
        {"VEXVOLIX.DAT", "/dev/null", "Error opening volume index file"},
        {"VEXGRPIX.DAT", "/dev/zero", "Error opening group index file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + (c.device ? c.device : "a FIFO"));
        QuorvelWorld world;
        world.make_index_set(kIndex);
        const std::string path = world.files().path(std::string("c/VEX/") + c.file);
        std::remove(path.c_str());
        if (c.device) {
            ASSERT_EQ(symlink(c.device, path.c_str()), 0);
        } else {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        RunOptions options;
        // Bounds the run, so that waiting on the FIFO shows as a failed case and not as a hung
        // suite.
        options.timeout_seconds = 20;
        RunResult result = world.run_with({}, "c/WP", {}, options);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 8);
        EXPECT_EQ(result.errors, "");
    }
}

// Had descriptor 2 not been opened on the null device, the options file opened first would
// take its place, and the news of the failed output would be written into it.
TEST(ClosedStreams, AFailedWriteWithStandardErrorClosedLeavesTheIndexSetAsItWas) {
    if (std::getenv("QUORVEL_TEST_WRAPPER")) GTEST_SKIP() << "descriptor 2 is the checker's";
    QuorvelWorld world;
    world.make_index_set(kIndex);
    const auto before = world.snapshot();
    RunOptions options;
    options.closed = {2};
    // The failing output is what makes the program write to descriptor 2 at all.
    options.output_file = "/dev/full";
    RunResult result = world.run_with({}, "c/WP", {}, options);
    EXPECT_EQ(result.status, 8);
    // An open takes the lowest free descriptor, here 2, so the options file is the one that a
    // stray message would change.
    EXPECT_EQ(world.files().read_file("c/VEX/VEXMARLO.DAT"), before.at("VEXMARLO.DAT"));
}

}  // namespace
