// Runs too long for the sanitizer build: a file index of more than 2^31 - 1 records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "index_set/file_index_reader.h"
#include "tests/index_set/reference/iomf.h"
#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::run_program;
using support::RunOptions;
using support::RunResult;

namespace {

// 4 GiB of zero bytes, a hole on disk, is 2^31 records of length 0; the real one follows.
constexpr off_t kZeros = off_t{1} << 32;

void make_huge(QuorvelWorld& world) {
    world.make_index_set("[record]\nname = LAST.TXT\nsize = 5\ndirectory = C:\\WP\\\n");
    const std::string last = world.files().read_file("c/VEX/VEXFILIX.DAT");
    const int fd = open(world.files().path("c/VEX/VEXFILIX.DAT").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(ftruncate(fd, kZeros), 0);
    ASSERT_EQ(pwrite(fd, last.data(), last.size(), kZeros), static_cast<ssize_t>(last.size()));
    close(fd);
}

// The 32-bit form of IOMF takes every number that fits, and reports the end where the number
// after the record would not fit; the 64-bit form goes on past it.
TEST(HugeFileIndex, The32BitReaderEndsWhereItsNumberWouldNotFit) {
    QuorvelWorld world;
    make_huge(world);
    const int fd = open(world.files().path("c/VEX/VEXFILIX.DAT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    index_set::attach_file_index(fd);
    index_set::FileIndexRecord record;
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    std::int32_t narrow = kMost - 1;
    ASSERT_EQ(reference::IOMF(index_set::kGetRecord, narrow, record), 0);
    EXPECT_EQ(narrow, kMost);
    EXPECT_EQ(reference::IOMF(index_set::kGetRecord, narrow, record), index_set::kEndOfIndex);
    EXPECT_EQ(narrow, kMost);
    std::int64_t wide = kMost;
    ASSERT_EQ(index_set::IOMF(index_set::kGetRecord, wide, record), 0);
    EXPECT_EQ(wide, std::int64_t{kMost} + 1);
    EXPECT_EQ(index_set::record_length(record), 0);
    ASSERT_EQ(index_set::IOMF(index_set::kGetRecord, wide, record), 0);
    EXPECT_EQ(wide, std::int64_t{kMost} + 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes) + 10), "LAST.TXT");
    close(fd);
}

TEST(HugeFileIndex, RecordsPastTwoToTheThirtyFirstAreStillListed) {
    QuorvelWorld world;
    make_huge(world);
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
