// Runs too long for the sanitizer build: a file index of more than 2^31 - 1 records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::run_program;
using support::RunOptions;
using support::RunResult;

namespace {

TEST(HugeFileIndex, RecordsPastTwoToTheThirtyFirstAreStillListed) {
    QuorvelWorld world;
    world.make_index_set("[record]\nname = LAST.TXT\nsize = 5\ndirectory = C:\\WP\\\n");
    const std::string last = world.files().read_file("c/VEX/VEXFILIX.DAT");
    // 4 GiB of zero bytes, a hole on disk, is 2^31 records of length 0; the real one follows.
    const off_t zeros = off_t{1} << 32;
    const int fd = open(world.files().path("c/VEX/VEXFILIX.DAT").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(ftruncate(fd, zeros), 0);
    ASSERT_EQ(pwrite(fd, last.data(), last.size(), zeros), static_cast<ssize_t>(last.size()));
    close(fd);
    RunOptions options;
    options.timeout_seconds = 600;
    RunResult result = run_program({world.files().path("c/VEX/quorvel")}, world.environment(),
                                    world.files().path("c/WP"), options);
    EXPECT_EQ(result.output, banner("C:\\WP\\") +
                                 "LAST     TXT         5 03-15-94 10:30a   Active C:\\WP\\\n"
                                 "     1 file(s)        5 bytes\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
}

}  // namespace
