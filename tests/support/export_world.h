// For the end-to-end tests of quorvel-export: records laid out by hand where the index-set
// writer cannot make them, the export run as a user runs it, and the real clients that read
// what it wrote (Python, jq, sqlite3) run over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index_set/record.h"
#include "tests/support/run_program.h"

namespace support {

// A file-index record's fields; every field the listing reads, in the code page's bytes.
struct ExportRecord {
    std::string name = "FILE.DAT";
    unsigned char status = 'A';
    index_set::PackedStamp file_stamp = 0;
    std::uint32_t file_size = 0;
    std::uint32_t compressed_size = 0;
    index_set::PackedStamp archive_stamp = 0;
    std::uint16_t expiry_date = 0;
    std::string directory = "C:\\";
    std::string description;
};

index_set::PackedStamp packed_stamp(int year, int month, int day, int hour, int minute, int second);
// The record's bytes as they stand in the file index, length word first.
std::string record_bytes(const ExportRecord& record);
// The records one after the other, as a file index holds them.
std::string file_index(const std::vector<ExportRecord>& records);
std::string hex(const std::string& bytes);

// Every child of these tests sees this zone, so that the host's date is the same in all.
extern const Environment kExportEnvironment;
// Today in that zone, YYYY-MM-DD, as the programs take it.
std::string today_iso();

// quorvel-export with `arguments`, standard streams as `options` say.
RunResult run_export(const std::vector<std::string>& arguments,
                     const Environment& environment = kExportEnvironment,
                     const RunOptions& options = {});
// The rows of an export as tests/e2e/quorvel_export/clients/read_back.py gives them for `client`;
// a failed read is a test failure.
std::string read_back(const std::string& client, const std::string& file);
// tests/e2e/quorvel_export/clients/listing_view.py over a JSON export.
std::string listing_view(const std::string& layout, const std::string& json_file);
// `script` run by /bin/sh in `folder`, as a user's shell runs a pipe of the host's tools, with
// the export's program in $QUORVEL_EXPORT; a failed script is a test failure.
std::string run_shell(const std::string& script, const std::string& folder);
// What the sqlite3 command prints for `sql` over the database at `file`.
std::string sqlite_query(const std::string& file, const std::string& sql);

}  // namespace support
