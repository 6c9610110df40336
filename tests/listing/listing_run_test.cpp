// The listing run in this process over a file index it reads directly: what the pause does to
// the reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "index_set/file_index_reader.h"
#include "index_set/record.h"
#include "listing/run.h"
#include "tests/support/captured_run.h"
#include "tests/support/host_faults.h"
#include "tests/support/reading_outcome.h"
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
using support::end_at_damage;
using support::TempWorld;

namespace record_layout = index_set::record_layout;

namespace {

// A record of the listed length with `name` in C:\WP\.
std::string record_of(const std::string& name) {
    FileIndexRecord record;
    std::memset(record.bytes, 0, sizeof record.bytes);
    put_u16(record.bytes, 100);
    std::memcpy(record.bytes + record_layout::kName, name.c_str(), name.size());
    std::memcpy(record.bytes + record_layout::kDirectory, "C:\\WP\\", 6);
    return std::string(reinterpret_cast<const char*>(record.bytes), 102);
}

// The run as the program ends it: damage to the file index with the program's message and
// status.
Outcome list_as_program(const ListingRequest& request, listing::ListingTotals* totals = nullptr) {
    listing::ListingRun run{};
    Outcome outcome = run_captured([&] { run = list_records(request, 0); });
    if (run.end == listing::RunEnd::kIndexDamaged) end_at_damage(run.damage, &outcome);
    if (totals) *totals = run.totals;
    return outcome;
}

std::string name_column_of(int i) {
    return "F" + std::to_string(100 + i) + "     TXT";
}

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
        ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 19 * 102), 102);
    }

    TempWorld world_;
    int fd_ = -1;
    ListingRequest request_;
};

TEST_F(PauseReading, WhatFollowsAPauseIsReadFromTheFileAfresh) {
    HostFaults faults({});
    HostFaults::on_key([this] {
        rewrite_last("NEW.TXT");
        return 'k';
    });
    attach_file_index(fd_);
    Outcome outcome = list_as_program(request_);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_NE(outcome.output.find(name_column_of(19)), std::string::npos);
    EXPECT_EQ(outcome.output.find(name_column_of(20)), std::string::npos);
    EXPECT_NE(outcome.output.find("\n\n(Continuing C:\\WP\\)\nNEW      TXT"), std::string::npos)
        << outcome.output;
}

TEST_F(PauseReading, ASeekThatFailsAfterThePauseEndsTheProgram) {
    // The first seek is the rewind before record 0; the second places the reader after a pause.
    HostFaults faults({{HostFault::kSeek, "FILIX.DAT", EIO, 1}});
    HostFaults::name_handle(fd_, "FILIX.DAT");
    HostFaults::on_key([] { return 'k'; });
    attach_file_index(fd_);
    Outcome outcome = list_as_program(request_);
    EXPECT_EQ(outcome.status, 8);
    const std::string tail = "Press any key to continue...IOMF-seek error on FILHAND";
    ASSERT_GE(outcome.output.size(), tail.size());
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - tail.size()), tail);
}

// The run lists the records that lie whole in the read-ahead where they lie, and reads the one
// cut by its end through IOMF: with records of many lengths over several refills, every record
// is listed once and in order, with and without pauses between screenfuls.
std::string record_of_length(int number, std::size_t length) {
    const std::string name = "F" + std::to_string(10000 + number) + ".TXT";
    std::string bytes = record_of(name);
    bytes.resize(record_layout::kLengthSize + length, '\0');
    put_u16(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<std::uint16_t>(length));
    return bytes;
}

// Lists C:\WP\ of a file index holding `content`, every key at a pause going on.
Outcome list_file_index(const std::string& content, bool pause, listing::ListingTotals* totals) {
    TempWorld world;
    world.write_file("FILIX.DAT", content);
    const int fd = open(world.path("FILIX.DAT").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    ListingRequest request;
    std::strcpy(request.directory, "C:\\WP\\");
    request.switches.pause = pause;
    HostFaults faults({});
    HostFaults::on_key([] { return 'k'; });
    attach_file_index(fd);
    const Outcome outcome = list_as_program(request, totals);
    close(fd);
    return outcome;
}

TEST(ListingInPlace, EveryRecordOverManyRefillsIsListedOnceInOrder) {
    // Room for the directory C:\WP\ and its NUL.
    constexpr std::size_t kShortest = record_layout::kDirectory - record_layout::kLengthSize + 7;
    struct Case {
        const char* what;
        std::size_t first_length;  // then growing by `step`, wrapping within the legal lengths
        std::size_t step;
        bool pause;
    };
    const Case cases[] = {
        {"all of one length", 100, 0, false},
        {"the longest records", record_layout::kMaxLength, 0, false},
        {"lengths that vary", kShortest, 37, false},
        {"lengths that vary, with pauses", kShortest, 37, true},
    };
    constexpr int kRecords = 6000;  // several times the read-ahead
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content;
        std::size_t length = c.first_length;
        for (int i = 0; i < kRecords; ++i) {
            content += record_of_length(i, length);
            length += c.step;
            if (length > record_layout::kMaxLength) length -= record_layout::kMaxLength - kShortest;
        }
        ASSERT_GT(content.size(), 2 * index_set::kReadAheadSize);
        listing::ListingTotals totals;
        const Outcome outcome = list_file_index(content, c.pause, &totals);
        EXPECT_EQ(outcome.status, -1);
        EXPECT_EQ(totals.listed_count, kRecords);
        std::size_t at = 0;
        for (int i = 0; i < kRecords; ++i) {
            const std::string column = "F" + std::to_string(10000 + i) + "   TXT";
            const std::size_t found = outcome.output.find(column, at);
            ASSERT_NE(found, std::string::npos) << "record " << i;
            at = found + column.size();
        }
        EXPECT_EQ(outcome.output.find("F1", at), std::string::npos);
    }
}

// A directory cut by its record's end is that record's alone: the next record's length word of
// 92 is the bytes "\\" and NUL, which must not make C:\WP of the first C:\WP\.
TEST(ListingInPlace, ADirectoryThatEndsItsRecordTakesNothingFromTheNext) {
    const std::string cut = record_of_length(0, record_layout::kDirectory - 2 + 5);  // C:\WP
    ASSERT_EQ(cut.substr(record_layout::kDirectory), "C:\\WP");
    const std::string next = record_of_length(1, 92);
    ASSERT_EQ(next.substr(0, 2), std::string("\\\0", 2));
    listing::ListingTotals totals;
    const Outcome outcome = list_file_index(cut + next, false, &totals);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(totals.listed_count, 1);
    EXPECT_EQ(outcome.output.find("F10000"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("F10001"), std::string::npos) << outcome.output;
}

// A record too long to be one, met among those listed in place, is reported as the reader
// reports it.
TEST(ListingInPlace, AnOverLongRecordAmongThoseListedInPlaceEndsTheRunWithTheReadersMessage) {
    std::string content;
    for (int i = 0; i < 30; ++i) content += record_of_length(i, 100);
    std::string over_long = record_of_length(30, 100);
    put_u16(reinterpret_cast<unsigned char*>(&over_long[0]), 600);
    content += over_long;
    listing::ListingTotals totals;
    const Outcome outcome = list_file_index(content, false, &totals);
    EXPECT_EQ(outcome.status, 8);
    const std::string tail = "F10029   TXT";
    EXPECT_NE(outcome.output.find(tail), std::string::npos);
    const std::string message = "RFR-Record length 600 is over the limit of 576\n";
    ASSERT_GE(outcome.output.size(), message.size());
    EXPECT_EQ(outcome.output.substr(outcome.output.size() - message.size()), message);
}

}  // namespace
