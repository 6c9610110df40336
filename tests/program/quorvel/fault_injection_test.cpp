// Every failure of the index set's start-up and of the file-index reader, made to happen
// through the host table, with its message and status; and reads cut short change nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "index_set/file_index_reader.h"
#include "index_set/index_set.h"
#include "host/host.h"
#include "program/quorvel/index_set_failures.h"
#include "tests/support/captured_run.h"
#include "tests/support/record_bytes.h"
#include "tests/support/dos_world.h"
#include "tests/support/host_faults.h"
#include "tests/support/reading_outcome.h"

using index_set::FileIndexRecord;
using index_set::IOMF;
using index_set::open_index_set;
using index_set::record_length;
using support::DosWorld;
using support::HostFault;
using support::HostFaults;
using support::Outcome;
using support::record_bytes;
using support::run_captured;
using support::run_reading;
using support::TempWorld;

namespace {

const std::string kRecords = record_bytes(80, 'a') + record_bytes(3, 'b') + record_bytes(576, 'c');

// The index set in C:\VEX\, the program named there, the run in C:\WP\.
class FaultInjection : public ::testing::Test {
  protected:
    void SetUp() override {
        TempWorld& files = world_.files();
        files.make_dir("c/VEX");
        files.make_dir("c/WP");
        files.write_file("c/VEX/VEXMARLO.DAT", std::string(430, 'o'));
        files.write_file("c/VEX/VEXVOLIX.DAT", "");
        files.write_file("c/VEX/VEXFILIX.DAT", kRecords);
        files.write_file("c/VEX/VEXGRPIX.DAT", "");
        world_.set_drive('C', "c");
        setenv("QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE", 1);
        world_.start("c/WP");
    }

    // open_index_set's outcome as the program reports it: the status the run ends with there
    // (-1 where the set is open and the run goes on).
    Outcome open_set(const char* id = "VEX") {
        int status = -1;
        Outcome outcome = run_captured([&] {
            const index_set::IndexSetOpening opening = open_index_set("", id);
            if (opening.fault != index_set::IndexSetOpening::kOpened) {
                status = program::quorvel::report_opening(opening);
            }
        });
        outcome.status = status;
        return outcome;
    }

    DosWorld world_;
};

TEST_F(FaultInjection, EveryStartUpFailureHasItsMessageAndStatus) {
    struct Case {
        HostFault fault;
        const char* missing;  // a file of the set removed first
        std::string output;
        int status;  // -1: the set is open
    } cases[] = {
        {{HostFault::kOpen, "VEXMARLO.DAT", 2}, nullptr,
         "Archive indexes not found.  Possible reasons are:\n\n"
         "   1)  Quorvel.EXE must be found on the same drive/directory as VEXMARLO\n"
         "   2)  An invalid /ID has been used.\n", 0},
        {{HostFault::kOpen, "VEXMARLO.DAT", EACCES}, nullptr, "Error opening options/status file",
         8},
        {{HostFault::kRead, "VEXMARLO.DAT", EIO}, nullptr, "Error 5 reading options file", 8},
        {{HostFault::kWorkFile, "DISK.FIL", EISDIR}, nullptr,
         "File open error on C:\\VEX\\DISK.FIL", 0},
        {{HostFault::kWorkFile, "DISK.FIL", ELOOP}, nullptr,
         "File open error on C:\\VEX\\DISK.FIL", 0},
        {{HostFault::kOpen, "VEXVOLIX.DAT", EACCES}, nullptr, "Error opening volume index file", 8},
        {{HostFault::kCreate, "VEXVOLIX.DAT", EACCES}, "VEXVOLIX.DAT",
         "Error creating volume index file...", 8},
        {{HostFault::kOpen, "VEXFILIX.DAT", EACCES}, nullptr, "Error opening file index file", 8},
        {{HostFault::kCreate, "VEXFILIX.DAT", ENOSPC}, "VEXFILIX.DAT",
         "Error creating file index file...", 8},
        {{HostFault::kOpen, "VEXGRPIX.DAT", EACCES}, nullptr, "Error opening group index file", 8},
        {{HostFault::kCreate, "VEXGRPIX.DAT", EROFS}, "VEXGRPIX.DAT",
         "Error creating group index file...", 8},
        // A work file that the user may not write, or on a read-only medium, is left alone. (Last:
        // these runs hold every file open, and Windows removes no open file.)
        {{HostFault::kWorkFile, "DISK.FIL", EACCES}, nullptr, "", -1},
        {{HostFault::kWorkFile, "DISK.FIL", EPERM}, nullptr, "", -1},
        {{HostFault::kWorkFile, "DISK.FIL", EROFS}, nullptr, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.file + ", error " + std::to_string(c.fault.error));
        if (c.missing) std::remove(world_.files().path(std::string("c/VEX/") + c.missing).c_str());
        HostFaults faults({c.fault});
        Outcome outcome = open_set();
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.status, c.status);
        if (c.missing) world_.files().write_file(std::string("c/VEX/") + c.missing, kRecords);
    }
}

// Another run makes the missing file between this run's open and its create.
int create_after_another_run(const std::string& path, int* handle) {
    FILE* made = std::fopen(path.c_str(), "wb");
    if (made) std::fclose(made);
    return host::native_calls().create_new(path, handle);
}

TEST_F(FaultInjection, AMissingIndexFileThatAnotherRunMakesMeanwhileIsOpened) {
    // A set of its own for each file missing, as the sets opened before stay open.
    const std::pair<const char*, const char*> sets[] = {
        {"RAV", "RAVVOLIX.DAT"}, {"RAF", "RAFFILIX.DAT"}, {"RAG", "RAGGRPIX.DAT"}};
    for (const auto& [id, missing] : sets) {
        SCOPED_TRACE(missing);
        for (const char* name : {"MARLO.DAT", "VOLIX.DAT", "FILIX.DAT", "GRPIX.DAT"}) {
            const std::string file = std::string(id) + name;
            if (file == missing) continue;
            world_.files().write_file("c/VEX/" + file, std::string(430, 'o'));
        }
        host::Calls racing = host::native_calls();
        racing.create_new = create_after_another_run;
        const host::Calls replaced = host::replace_calls(racing);
        Outcome outcome = open_set(id);
        host::replace_calls(replaced);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.status, -1);
        EXPECT_TRUE(world_.files().exists(std::string("c/VEX/") + missing));
        EXPECT_EQ(world_.files().read_file(std::string("c/VEX/") + missing), "");
    }
}

TEST_F(FaultInjection, EveryReadingFailureEndsTheProgramWithStatus8) {
    struct Case {
        HostFault fault;
        std::size_t most_per_read;
        std::string output;
    } cases[] = {
        {{HostFault::kSeek, "VEXFILIX.DAT", EIO}, 0, "IOMF-seek error on FILHAND"},
        {{HostFault::kRead, "VEXFILIX.DAT", EIO}, 0, "RFR-Error 5 reading file index len..."},
        // Two bytes a read: the length word comes whole, the body's read fails.
        {{HostFault::kRead, "VEXFILIX.DAT", EIO, 1}, 2, "RFR-Error 5 reading file index file..."},
        // The second length word: after one read for the first and forty for its body.
        {{HostFault::kRead, "VEXFILIX.DAT", ENXIO, 41}, 2, "RFR-Error 6 reading file index len..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        HostFaults faults({c.fault}, c.most_per_read);
        Outcome opened = open_set();
        ASSERT_EQ(opened.output, "");
        ASSERT_EQ(opened.status, -1);
        FileIndexRecord record;
        std::int64_t number = 0;
        Outcome outcome = run_reading([&] {
            int result;
            while ((result = IOMF(index_set::kGetRecord, number, record)) == 0) {
            }
            return result;
        });
        EXPECT_EQ(outcome.output, c.output);
        EXPECT_EQ(outcome.status, 8);
    }
}

TEST_F(FaultInjection, ReadsCutShortDeliverTheSameRecordsAndMessages) {
    const std::uint16_t lengths[] = {80, 3, 576};
    for (std::size_t most : {1, 3, 7}) {
        SCOPED_TRACE(most);
        world_.files().write_file("c/VEX/VEXFILIX.DAT",
                                  kRecords + record_bytes(100, 'd').substr(0, 2 + 37));
        HostFaults faults({}, most);
        Outcome opened = open_set();
        ASSERT_EQ(opened.output, "");  // all 430 bytes of the options file are read
        ASSERT_EQ(opened.status, -1);
        FileIndexRecord record;
        std::int64_t number = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(IOMF(index_set::kGetRecord, number, record), 0);
            EXPECT_EQ(record_length(record), lengths[i]);
            EXPECT_EQ(record.bytes[1 + lengths[i]], 'a' + i);
        }
        Outcome outcome = run_reading([&] { return IOMF(index_set::kGetRecord, number, record); });
        EXPECT_EQ(outcome.output, "RFR-Incorrect length, expected 100, received 37");
        EXPECT_EQ(outcome.status, 8);
    }
}

}  // namespace
