/*
 * Lays out index records byte by byte, starts the export program and reads its results through
 * outside programs. `run_export` hands its result over unjudged, while `run_client` and
 * `run_shell` fail the running test on a non-zero exit status and still return what was printed.
 * The Python and sqlite3 helpers go through `run_client`, which passes on the test's own
 * environment; `run_shell` takes that environment too, but with the zone from
 * `kExportEnvironment`.
 */
#include "tests/support/export_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace support {
namespace {

namespace layout = index_set::record_layout;

// The clients run with the test's own environment, so that they are found as the user who
// runs the tests finds them.
Environment inherited_environment() {
    Environment environment;
    // `environ` ends with a null pointer. Splitting at the first equals sign keeps later ones in
    // the value: A=b=c becomes A and b=c.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            environment.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

RunResult run_client(const std::vector<std::string>& argv) {
    RunResult result = run_program(argv, inherited_environment(), "");
    // The message reads argv[1], so callers must pass at least one argument after the program.
    EXPECT_EQ(result.status, 0) << argv[0] << " " << argv[1] << ": " << result.errors;
    return result;
}

std::string client_script(const char* name) {
    return std::string(QUORVEL_SOURCE_DIR) + "/tests/e2e/quorvel_export/clients/" + name;
}

}  // namespace

const Environment kExportEnvironment = {{"TZ", "UTC0"}};

index_set::PackedStamp packed_stamp(int year, int month, int day, int hour, int minute,
                                    int second) {
    return index_set::make_packed_stamp(index_set::make_packed_date(year, month, day),
                                        index_set::make_packed_time(hour, minute, second));
}

std::string record_bytes(const ExportRecord& record) {
    const std::size_t texts = record.directory.size() + 1 + record.description.size() + 1;
    std::string bytes(layout::kDirectory + texts, '\0');
    auto* at = reinterpret_cast<unsigned char*>(&bytes[0]);
    // The length word does not count itself, and the count has to fit in 16 bits.
    index_set::put_u16(at, static_cast<std::uint16_t>(bytes.size() - layout::kLengthSize));
    // A longer name is cut to kNameSize - 1 characters, so the field's last byte stays zero.
    record.name.copy(&bytes[layout::kName], layout::kNameSize - 1);
    at[layout::kStatus] = record.status;
    index_set::put_u32(at + layout::kFileStamp, record.file_stamp);
    index_set::put_u32(at + layout::kFileSize, record.file_size);
    index_set::put_u32(at + layout::kCompressedSize, record.compressed_size);
    index_set::put_u32(at + layout::kArchiveStamp, record.archive_stamp);
    index_set::put_u16(at + layout::kExpiryDate, record.expiry_date);
    record.directory.copy(&bytes[layout::kDirectory], record.directory.size());
    record.description.copy(&bytes[layout::kDirectory + record.directory.size() + 1],
                            record.description.size());
    return bytes;
}

std::string file_index(const std::vector<ExportRecord>& records) {
    std::string bytes;
    for (const ExportRecord& record : records) bytes += record_bytes(record);
    return bytes;
}

std::string hex(const std::string& bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Taken as unsigned, because a negative char would still be negative after the shift and index
    // outside the digits.
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 0x0f];
    }
    return text;
}

std::string today_iso() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

RunResult run_export(const std::vector<std::string>& arguments, const Environment& environment,
                     const RunOptions& options) {
    std::vector<std::string> argv = program_command(QUORVEL_EXPORT_BIN);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, environment, "", options);
}

std::string run_shell(const std::string& script, const std::string& folder) {
    Environment environment = kExportEnvironment;
    for (const auto& entry : inherited_environment()) {
        // TZ is skipped here so that the child gets one value for it, the UTC0 already in the
        // list.
        if (entry.first != "TZ") environment.push_back(entry);
    }
    environment.emplace_back("QUORVEL_EXPORT", QUORVEL_EXPORT_BIN);
    const RunResult result = run_program({"/bin/sh", "-c", script}, environment, folder);
    EXPECT_EQ(result.status, 0) << script << ": " << result.errors;
    return result.output;
}

std::string read_back(const std::string& client, const std::string& file) {
    return run_client({PYTHON3_BIN, client_script("read_back.py"), client, file}).output;
}

std::string listing_view(const std::string& layout, const std::string& json_file) {
    return run_client({PYTHON3_BIN, client_script("listing_view.py"), layout, json_file}).output;
}

std::string sqlite_query(const std::string& file, const std::string& sql) {
    // With mode=ro sqlite3 neither changes the database nor creates a missing one.
    return run_client({SQLITE3_BIN, "file:" + file + "?mode=ro", sql}).output;
}

}  // namespace support
