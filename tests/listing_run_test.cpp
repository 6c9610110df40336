// The listing run in this process over a file index it reads directly: what the pause does to
// the reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "index/file_index_reader.h"
#include "index/record.h"
#include "listing/run.h"
#include "tests/support/captured_run.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_world.h"

using index_set::attach_file_index;
using index_set::FileIndexRecord;
using index_set::put_u16;
using listing::list_records;
using listing::ListingRequest;
using support::HostFault;
using support::HostFaults;
using support::Outcome;
using support::run_captured;
using support::TempWorld;

namespace record_layout = index_set::record_layout;

namespace {

// A record of the listed length with `name` in C:\WP\.
std::string record_of(const std::string& name) {
    FileIndexRecord record;
    // The zeros supply the NULs that end the name and the directory, an empty description, and an
    // expiry date of 0, which does not expire.
    std::memset(record.bytes, 0, sizeof record.bytes);
    // The length word leaves out its own two bytes: 100 here makes 102 bytes in the file.
    put_u16(record.bytes, 100);
    std::memcpy(record.bytes + record_layout::kName, name.c_str(), name.size());
    std::memcpy(record.bytes + record_layout::kDirectory, "C:\\WP\\", 6);
    return std::string(reinterpret_cast<const char*>(record.bytes), 102);
}

std::string name_column_of(int i) {
    return "F" + std::to_string(100 + i) + "     TXT";
}

// Writes F101.TXT to F120.TXT as twenty records and lists them with the pause on. One descriptor
// serves the reader and the rewriting, hence O_RDWR.
class PauseReading : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string content;
        for (int i = 1; i <= 20; ++i) content += record_of("F" + std::to_string(100 + i) + ".TXT");
        world_.write_file("FILIX.DAT", content);
        fd_ = open(world_.path("FILIX.DAT").c_str(), O_RDWR);
        ASSERT_GE(fd_, 0);
        std::strcpy(request_.directory, "C:\\WP\\");
        request_.switches.pause = 1;
    }
    void TearDown() override { close(fd_); }

    // Record 20 (of 0..19, the first after the pause) rewritten in the file.
    void rewrite_last(const std::string& name) {
        const std::string bytes = record_of(name);
        // Nineteen records of 102 bytes put the twentieth at 1938. pwrite leaves the descriptor's
        // file offset alone, so the reader's position is not disturbed.
        ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 19 * 102), 102);
    }

    TempWorld world_;
    int fd_ = -1;
    ListingRequest request_;
};

// The key callback runs while the listing waits, so the file changes between two reads. Had the
// twentieth record been kept from before the pause, F120 would appear in place of NEW.
TEST_F(PauseReading, WhatFollowsAPauseIsReadFromTheFileAfresh) {
    HostFaults faults({});
    HostFaults::on_key([this] {
        rewrite_last("NEW.TXT");
        return 'k';
    });
    attach_file_index(fd_);
    Outcome outcome = run_captured([&] { list_records(request_, 0); });
    EXPECT_EQ(outcome.status, -1);
    EXPECT_NE(outcome.output.find(name_column_of(19)), std::string::npos);
    EXPECT_EQ(outcome.output.find(name_column_of(20)), std::string::npos);
    // Matching the heading and the name together also proves that the pause fell just before the
    // twentieth record.
    EXPECT_NE(outcome.output.find("\n\n(Continuing C:\\WP\\)\nNEW      TXT"), std::string::npos)
        << outcome.output;
}

TEST_F(PauseReading, ASeekThatFailsAfterThePauseEndsTheProgram) {
    // The first seek is the rewind before record 0; the second places the reader after a pause.
    HostFaults faults({{HostFault::kSeek, "FILIX.DAT", EIO, 1}});
    // The fault is given for a file name, while the reader seeks on a descriptor; this ties the
    // two together.
    HostFaults::name_handle(fd_, "FILIX.DAT");
    HostFaults::on_key([] { return 'k'; });
    attach_file_index(fd_);
    Outcome outcome = run_captured([&] { list_records(request_, 0); });
    EXPECT_EQ(outcome.status, 8);
    const std::string tail = "Press any key to continue...IOMF-seek error on FILHAND";
    // Without this check a shorter output would wrap the unsigned subtraction below, and substr
    // would throw.
    ASSERT_GE(outcome.output.size(), tail.size());
    // Comparing the very end shows that no heading or record follows the message.
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - tail.size()), tail);
}

}  // namespace
