// The export run more than once in one process, as the fuzz target and the tests run it: each
// run closes every file it opened, and the options are read afresh whatever the last reading
// stopped on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "export/format.h"
#include "export/options.h"
#include "host/host.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_world.h"

namespace {

using support::record_bytes;
using support::TempWorld;

// The host's own calls, with the handles that the export opens and closes kept, and its
// messages kept from the test's output.
std::set<int> open_handles;
// The calls that were in place before tracking began. The wrappers below pass their work on to
// these, so the files are really opened and closed.
host::Calls native;

// Only a successful opening, error 0, yields a handle that somebody has to close.
int tracked_open_read_only(const std::string& path, int* handle) {
    const int error = native.open_read_only(path, handle);
    if (error == 0) open_handles.insert(*handle);
    return error;
}

int tracked_create_temporary(const std::string& path, std::string* created, int* handle) {
    const int error = native.create_temporary(path, created, handle);
    if (error == 0) open_handles.insert(*handle);
    return error;
}

// Taken out before the real close, after which the system may give the same number to a new file.
// The handle counts as closed whatever the close returns.
int tracked_close_file(int handle) {
    open_handles.erase(handle);
    return native.close_file(handle);
}

int quiet_diagnostic(const char*, std::size_t) {
    return 0;
}

// Tracks for as long as it lives. Only one may live at a time: a second would save the wrappers as
// `native`, and they would then call themselves without end.
class TrackedHost {
  public:
    TrackedHost() {
        native = host::calls();
        // A copy with four calls exchanged; the rest stay the host's own.
        host::Calls tracked = native;
        tracked.open_read_only = tracked_open_read_only;
        tracked.create_temporary = tracked_create_temporary;
        tracked.close_file = tracked_close_file;
        tracked.write_diagnostic = quiet_diagnostic;
        host::replace_calls(tracked);
        // The set is shared by all the tests in this file, so leftovers of an earlier one must not
        // count.
        open_handles.clear();
    }
    ~TrackedHost() { host::replace_calls(native); }
};

// read_options over these words; the texts are gone once it returns.
bool read_words(std::vector<std::string> words, exporter::ExportOptions* options, int* status) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    // The closing null that argv has by convention; it is not counted in the number passed on.
    argv.push_back(nullptr);
    return exporter::read_options(static_cast<int>(words.size()), argv.data(), options, status);
}

TEST(ExportInProcess, EveryRunClosesTheFilesItOpened) {
    TempWorld world;
    world.make_dir("VEX");
    const std::string whole = record_bytes(100, 'A') + record_bytes(120, 'B');
    struct Case {
        const char* name;
        std::string file_index;
        const char* format;
        int status;
    };
    // Sound and damaged indexes both, since a run that stops half way has to close its files as
    // well. Without SQLite built in, that format is refused as a usage error.
    const Case cases[] = {
        {"whole, csv", whole, "csv", exporter::kExitComplete},
        {"whole, jsonl", whole, "jsonl", exporter::kExitComplete},
        {"whole, sqlite", whole, "sqlite",
         exporter::have_sqlite() ? exporter::kExitComplete : exporter::kExitUsage},
        {"cut short, json", whole + record_bytes(100, 'C').substr(0, 50), "json",
         exporter::kExitFailed},
        {"over-long, tsv", whole + record_bytes(600, 'D'), "tsv", exporter::kExitFailed},
    };
    TrackedHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.write_file("VEX/VEXFILIX.DAT", c.file_index);
        exporter::ExportOptions options;
        int status = -1;
        ASSERT_TRUE(read_words(
            {"quorvel-export", "-q", "-f", c.format, "-o", world.path("out"), world.path("VEX")},
            &options, &status));
        EXPECT_EQ(exporter::run_export(options), c.status);
        // Checked after each run, so a leak is reported under the case that caused it.
        EXPECT_TRUE(open_handles.empty()) << open_handles.size() << " handle(s) left open";
    }
}

TEST(ExportInProcess, OptionsAreReadAfreshAfterARefusalInsideAGroupOfShortOptions) {
    TrackedHost host;
    exporter::ExportOptions refused;
    int status = -1;
    // The refusal falls on Z, with s still unread. A reader that remembers its place in the group,
    // as getopt does, could go on there in the next call, in text that no longer exists.
    EXPECT_FALSE(read_words({"quorvel-export", "-qZs"}, &refused, &status));
    EXPECT_EQ(status, exporter::kExitUsage);

    exporter::ExportOptions options;
    status = -1;
    ASSERT_TRUE(read_words({"quorvel-export", "FOLDER"}, &options, &status));
    // Neither switch may carry over from the refused group.
    EXPECT_FALSE(options.subtree);
    EXPECT_FALSE(options.quiet);
    EXPECT_EQ(options.folder, "FOLDER");
}

}  // namespace
