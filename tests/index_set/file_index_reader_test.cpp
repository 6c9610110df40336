/*
 * Exercises the reading of a file index, a run of records that each hold a two-byte length word
 * and that many body bytes. A test writes such a file, hands its open descriptor to
 * attach_file_index, then asks IOMF for records by number. IOMF takes no handle, so attaching has
 * to come first, and the place reached in the file carries over from call to call. The number goes
 * in as the record wanted, counted from 0, and comes back one higher after a delivery, so repeated
 * calls walk the file. Calls expected to end the program go through run_reading, which yields the
 * exit status and the text put out.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "index_set/file_index_reader.h"
#include "host/host.h"
#include "tests/index_set/reference/iomf.h"
#include "tests/support/captured_run.h"
#include "tests/support/reading_outcome.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_world.h"

using index_set::attach_file_index;
using index_set::FileIndexRecord;
using reference::IOMF;
using index_set::record_length;
using support::Outcome;
using support::record_bytes;
using support::run_reading;
using support::TempWorld;

namespace {

class ReaderTest : public ::testing::Test {
  protected:
    // Handles of the DOS layer are the host's descriptors on this host.
    void attach(const std::string& content) {
        world_.write_file("FILIX.DAT", content);
        fd_ = open(world_.path("FILIX.DAT").c_str(), O_RDWR);
        ASSERT_GE(fd_, 0);
        attach_file_index(fd_);
    }
    // Runs before the members are destroyed, so the descriptor is closed while world_ still
    // exists.
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
    }

    TempWorld world_;
    // -1 means there is nothing for TearDown to close; tests that open their own handles leave it
    // so.
    int fd_ = -1;
};

TEST_F(ReaderTest, WalkDeliversRecordsInFileOrderThenTheEnd) {
    attach(record_bytes(80, 'a') + record_bytes(3, 'b') + record_bytes(576, 'c'));
    FileIndexRecord record;
    std::int32_t number = 0;
    const char fills[] = {'a', 'b', 'c'};
    const std::uint16_t lengths[] = {80, 3, 576};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
        EXPECT_EQ(number, i + 1);
        EXPECT_EQ(record_length(record), lengths[i]);
        EXPECT_EQ(record.bytes[2], fills[i]);
        // The body starts at byte 2, after the length word, so its last byte is at 1 + length: for
        // length 80 that is byte 81.
        EXPECT_EQ(record.bytes[1 + lengths[i]], fills[i]);
    }
    // Past the end: -1, and neither the number nor the buffer changes.
    FileIndexRecord before = record;
    EXPECT_EQ(IOMF(index_set::kGetRecord, number, record), index_set::kEndOfIndex);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(std::memcmp(before.bytes, record.bytes, sizeof record.bytes), 0);
    // After the end the next call starts again from byte 0, whatever its number.
    number = 1;
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record.bytes[2], 'b');
    EXPECT_EQ(number, 2);
}

TEST_F(ReaderTest, RewindsForEarlierRecordsAndSkipsForwardToLaterOnes) {
    attach(record_bytes(10, 'a') + record_bytes(10, 'b') + record_bytes(10, 'c') +
           record_bytes(10, 'd'));
    FileIndexRecord record;
    std::int32_t number = -5;  // a negative number is record 0
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record.bytes[2], 'a');
    EXPECT_EQ(number, 1);
    // One record has been delivered, so the reader stands at record 1 and must pass over 'b' and
    // 'c' to reach 'd'.
    number = 3;  // forward by reading
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record.bytes[2], 'd');
    EXPECT_EQ(number, 4);
    number = 3;  // the record just delivered: read again from the start
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record.bytes[2], 'd');
    number = 1;
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record.bytes[2], 'b');
    EXPECT_EQ(number, 2);
    // Only four records exist; the failed search leaves the number at 9 and does not set it to the
    // count of records.
    number = 9;
    EXPECT_EQ(IOMF(index_set::kGetRecord, number, record), index_set::kEndOfIndex);
    EXPECT_EQ(number, 9);
}

TEST_F(ReaderTest, LengthZeroCopiesOnlyTheLengthWord) {
    attach(record_bytes(20, 'a') + record_bytes(0, 'x'));
    FileIndexRecord record;
    std::int32_t number = 0;
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    // The number is already 1 from the call before, so this asks for the empty record.
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record_length(record), 0);
    EXPECT_EQ(record.bytes[2], 'a');  // kept from the record before
    EXPECT_EQ(IOMF(index_set::kGetRecord, number, record), index_set::kEndOfIndex);
}

TEST_F(ReaderTest, EmptyFileIndexEndsAtOnce) {
    attach("");
    FileIndexRecord record;
    std::int32_t number = 0;
    EXPECT_EQ(IOMF(index_set::kGetRecord, number, record), index_set::kEndOfIndex);
    EXPECT_EQ(number, 0);
}

TEST_F(ReaderTest, DamagedFilesEndTheProgramWithStatus8) {
    struct Case {
        const char* what;
        std::string content;
        // The whole expected output, compared exactly: the two messages about the limit end in a
        // newline, the three about a short read do not. Both oversized cases supply more than 576
        // body bytes, so it is the length word that gets them refused and not a lack of data.
        std::string message;
    } cases[] = {
        {"one byte into a length word", record_bytes(10, 'a') + std::string(1, '\x05'),
         "RFR-Incorrect length, expected 2, received 1"},
        {"cut inside a body", record_bytes(10, 'a') + record_bytes(100, 'b').substr(0, 2 + 37),
         "RFR-Incorrect length, expected 100, received 37"},
        {"cut right after a length word", record_bytes(100, 'b').substr(0, 2),
         "RFR-Incorrect length, expected 100, received 0"},
        {"length over the buffer", record_bytes(577, 'z'),
         "RFR-Record length 577 is over the limit of 576\n"},
        {"length word 0xFFFF", std::string("\xFF\xFF", 2) + std::string(600, 'q'),
         "RFR-Record length 65535 is over the limit of 576\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        attach(c.content);
        FileIndexRecord record;
        std::int32_t number = 0;
        Outcome outcome = run_reading([&] {
            int result;
            // Stops at any nonzero result, so damage taken for an ordinary end would leave the
            // loop too and not hang the test.
            while ((result = IOMF(index_set::kGetRecord, number, record)) == 0) {
            }
            return result;
        });
        EXPECT_EQ(outcome.status, 8);
        EXPECT_EQ(outcome.output, c.message);
        close(fd_);
        // The next attach overwrites fd_, so each case closes its own descriptor; -1 keeps
        // TearDown from closing the last one a second time.
        fd_ = -1;
    }
}

TEST_F(ReaderTest, ReadAndSeekErrorsEndTheProgramWithStatus8) {
    FileIndexRecord record;
    std::int32_t number = 0;
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens no folder as a file to read";
#endif
    // Reading a folder fails with EISDIR.
    int folder = open(world_.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    attach_file_index(folder);
    // The seek to the start succeeds on a folder, so the failure shows up at the first read, that
    // of a length word. 21 is EISDIR.
    Outcome outcome = run_reading([&] { return IOMF(index_set::kGetRecord, number, record); });
    EXPECT_EQ(outcome.status, 8);
    EXPECT_EQ(outcome.output, "RFR-Error 21 reading file index len...");
    close(folder);
    // A pipe cannot seek.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    attach_file_index(ends[0]);
    // The write end is still open and the pipe is empty, so a read would block; the seek has to
    // fail first.
    outcome = run_reading([&] { return IOMF(index_set::kGetRecord, number, record); });
    EXPECT_EQ(outcome.status, 8);
    EXPECT_EQ(outcome.output, "IOMF-seek error on FILHAND");
    close(ends[0]);
    close(ends[1]);
}

TEST_F(ReaderTest, RecordsAcrossTheReadAheadBoundary) {
    // Lengths that do not divide the read-ahead size, so records straddle its refills.
    std::string content;
    std::vector<std::uint16_t> lengths;
    for (int i = 0; i < 700; ++i) {
        // Gives 74 to 576, the top being the longest record allowed: i = 0 gives 74, i = 13 gives
        // 74 + 481 = 555, and i = 14 wraps to 74 + 518 - 503 = 89.
        std::uint16_t length = static_cast<std::uint16_t>(74 + (i * 37) % 503);
        lengths.push_back(length);
        content += record_bytes(length, static_cast<char>('A' + i % 26));
    }
    attach(content + std::string(1, '\x01'));  // and a cut length word far past the first refill
    FileIndexRecord record;
    std::int32_t number = 0;
    for (int i = 0; i < 700; ++i) {
        ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0) << i;
        ASSERT_EQ(record_length(record), lengths[i]) << i;
        ASSERT_EQ(record.bytes[2], 'A' + i % 26) << i;
        ASSERT_EQ(record.bytes[1 + lengths[i]], 'A' + i % 26) << i;
    }
    // The number is now 700, one past the last whole record, where only the single stray byte is
    // left.
    Outcome outcome = run_reading([&] { return IOMF(index_set::kGetRecord, number, record); });
    EXPECT_EQ(outcome.status, 8);
    EXPECT_EQ(outcome.output, "RFR-Incorrect length, expected 2, received 1");
    // A rewind forgets what was read ahead.
    number = 0;
    ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
    EXPECT_EQ(record_length(record), lengths[0]);
}

// Counts the seeks on the file index while it lives.
class SeekCount {
  public:
    SeekCount() {
        host::Calls calls = host::calls();
        // The lambda captures nothing and reaches the counter and the saved calls as static
        // members. It passes each seek on, so the reader still moves in the file.
        calls.seek_file = [](int handle, long long offset) {
            ++seeks;
            return replaced.seek_file(handle, offset);
        };
        replaced = host::replace_calls(calls);
        // The counter is static and outlives the object, so each new one starts it from zero.
        seeks = 0;
    }
    ~SeekCount() { host::replace_calls(replaced); }
    // A copy would put the saved calls back a second time when destroyed.
    SeekCount(const SeekCount&) = delete;
    SeekCount& operator=(const SeekCount&) = delete;

    static int seeks;

  private:
    static host::Calls replaced;
};
int SeekCount::seeks = 0;
host::Calls SeekCount::replaced;

// A walk seeks once, at its start; the call after the end rewinds once more and walks on.
TEST_F(ReaderTest, AWalkSeeksOnceAndTheCallAfterTheEndOnceMore) {
    attach(record_bytes(10, 'a') + record_bytes(10, 'b') + record_bytes(10, 'c'));
    // Made after attach, so only seeks made by the IOMF calls below are counted.
    SeekCount count;
    FileIndexRecord record;
    std::int32_t number = 0;
    const struct {
        std::int32_t number;  // asked for
        int result;
        char fill;
        int seeks;  // seeks so far
    } steps[] = {
        {0, 0, 'a', 1},
        {1, 0, 'b', 1},
        {2, 0, 'c', 1},
        {3, index_set::kEndOfIndex, 'c', 1},
        // The end met, the next call starts from byte 0, also to meet the end again.
        {3, index_set::kEndOfIndex, 'c', 2},
        {1, 0, 'b', 3},
        {2, 0, 'c', 3},
        {3, index_set::kEndOfIndex, 'c', 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.number);
        number = step.number;
        EXPECT_EQ(IOMF(index_set::kGetRecord, number, record), step.result);
        // A call that meets the end leaves the buffer alone, so those steps still expect the 'c'
        // delivered before.
        EXPECT_EQ(record.bytes[2], step.fill);
        EXPECT_EQ(SeekCount::seeks, step.seeks);
    }
}

}  // namespace
