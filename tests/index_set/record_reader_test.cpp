#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "index_set/record_reader.h"
#include "index_set/source.h"
#include "tests/support/host_faults.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_world.h"

using index_set::Damage;
using index_set::RecordReader;
using index_set::Step;
using support::HostFault;
using support::HostFaults;
using support::record_bytes;
using support::TempWorld;

namespace {

constexpr const char* kFile = "FILIX.DAT";

struct Seen {
    std::vector<std::uint16_t> lengths;
    std::vector<std::int64_t> offsets;
    Step last = Step::kRecord;
    Damage damage;
    std::int64_t damage_number = -1;
    std::int64_t damage_offset = -1;
    std::int64_t bytes_read_at_last_record = -1;  // what the export's progress counts
};

// Every record of `content`, read through a reader as the export reads it; with
// `most_per_read` no read gives more, and `faults` fail the calls they name.
Seen read_all(const std::string& content, std::size_t most_per_read = 0,
                std::vector<HostFault> faults = {}) {
    TempWorld world;
    world.write_file(kFile, content);
    const int fd = open(world.path(kFile).c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    HostFaults injected(std::move(faults), most_per_read);
    HostFaults::name_handle(fd, kFile);
    index_set::HandleSource source(fd, index_set::kHostHandle);
    auto reader = std::make_unique<RecordReader>(source);
    Seen seen;
    while ((seen.last = reader->next()) == Step::kRecord) {
        // Each record whole where it lies: its last byte is its own fill.
        const unsigned char* record = reader->record();
        if (reader->length() > 0) {
            EXPECT_EQ(record[1 + reader->length()], 'a' + reader->number() % 26)
                << "record " << reader->number();
        }
        EXPECT_EQ(reader->number(), static_cast<std::int64_t>(seen.lengths.size()));
        seen.lengths.push_back(reader->length());
        seen.offsets.push_back(reader->offset());
        seen.bytes_read_at_last_record = reader->bytes_read();
    }
    seen.damage = reader->damage();
    seen.damage_number = seen.damage.record;
    seen.damage_offset = seen.damage.offset;
    // Damage stays: the reader never reads past it.
    if (seen.last == Step::kDamaged) {
        EXPECT_EQ(reader->next(), Step::kDamaged);
    }
    close(fd);
    return seen;
}

// Records of the given lengths, record k filled with 'a' + k % 26.
std::string records(const std::vector<std::uint16_t>& lengths) {
    std::string bytes;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        bytes += record_bytes(lengths[k], static_cast<char>('a' + k % 26));
    }
    return bytes;
}

TEST(RecordReader, DeliversEveryRecordWholeWithItsNumberAndOffset) {
    // Enough of the longest records to cross several refills of the buffer, so that records
    // stand across its end; and reads cut to 7 bytes, which no refill may rely on.
    std::vector<std::uint16_t> lengths = {0, 74, 3};
    for (int i = 0; i < 1500; ++i) lengths.push_back(static_cast<std::uint16_t>(576 - i % 5));
    const std::string content = records(lengths);
    for (std::size_t most : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(most);
        const Seen seen = read_all(content, most);
        EXPECT_EQ(seen.last, Step::kEnd);
        ASSERT_EQ(seen.lengths, lengths);
        // The last record is the whole file read: progress reaches 100%.
        EXPECT_EQ(seen.bytes_read_at_last_record, static_cast<std::int64_t>(content.size()));
        std::int64_t offset = 0;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            ASSERT_EQ(seen.offsets[k], offset) << "record " << k;
            offset += 2 + lengths[k];
        }
    }
}

TEST(RecordReader, AnEmptyFileIndexEndsAtOnce) {
    const Seen seen = read_all("");
    EXPECT_EQ(seen.last, Step::kEnd);
    EXPECT_TRUE(seen.lengths.empty());
}

TEST(RecordReader, DamageIsReportedWithTheRecordsNumberAndOffsetAfterTheRecordsBeforeIt) {
    const std::string two = records({80, 100});  // 184 bytes
    struct Case {
        const char* what;
        std::string content;
        Damage::Kind kind;
        std::uint16_t length;
        std::size_t got;
    };
    const Case cases[] = {
        {"one byte of a length word", two + "\x05", Damage::kCutLength, 0, 1},
        {"a body cut short", two + record_bytes(120, 'c').substr(0, 2 + 37),
         Damage::kCutBody, 120, 37},
        {"a body with no byte", two + record_bytes(120, 'c').substr(0, 2), Damage::kCutBody,
         120, 0},
        {"a length over 576", two + record_bytes(577, 'c'), Damage::kOverLong, 577, 0},
        {"the largest length word", two + "\xff\xff", Damage::kOverLong, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t most : {std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE(most);
            const Seen seen = read_all(c.content, most);
            EXPECT_EQ(seen.last, Step::kDamaged);
            EXPECT_EQ(seen.lengths, (std::vector<std::uint16_t>{80, 100}));
            EXPECT_EQ(seen.damage.kind, c.kind);
            EXPECT_EQ(seen.damage.length, c.length);
            EXPECT_EQ(seen.damage.got, c.got);
            EXPECT_EQ(seen.damage_number, 2);
            EXPECT_EQ(seen.damage_offset, 184);
        }
    }
}

TEST(RecordReader, AReadErrorIsDamageWithTheSystemsErrorNumber) {
    // Reads of 100 bytes: the second read fails, inside the second record.
    const Seen seen = read_all(records({80, 100, 50}), 100, {{HostFault::kRead, kFile, EIO, 1}});
    EXPECT_EQ(seen.last, Step::kDamaged);
    EXPECT_EQ(seen.lengths, (std::vector<std::uint16_t>{80}));
    EXPECT_EQ(seen.damage.kind, Damage::kReadError);
    EXPECT_EQ(seen.damage.error, EIO);
    EXPECT_EQ(seen.damage_number, 1);
    EXPECT_EQ(seen.damage_offset, 82);
}

}  // namespace
