// The export run more than once in one process, as the fuzz target and the tests run it: each
// run closes every file it opened, and the options are read afresh whatever the last reading
// stopped on. Its output file made through the host table: synced before it takes its name,
// nothing of it left after a failed call or a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exporter/export_run.h"
#include "exporter/format.h"
#include "exporter/options.h"
#include "host/host.h"
#include "program/quorvel_export/exit_status.h"
#include "program/quorvel_export/messages.h"
#include "tests/support/host_faults.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_world.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include "tests/support/forked_child.h"
#endif

namespace {

using program::quorvel_export::exit_status;
using program::quorvel_export::kExitComplete;
using program::quorvel_export::kExitFailed;
using program::quorvel_export::kExitUsage;
using support::HostFault;
using support::HostFaults;
using support::record_bytes;
using support::TempWorld;

// The export's reports shown as the program shows them.
const exporter::ReportSink kReplacedSink =
    exporter::set_report_sink(program::quorvel_export::show_report);

// The host's own calls, with the handles that the export opens and closes kept, and its
// messages kept from the test's output.
std::set<int> open_handles;
host::Calls native;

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

int tracked_create_unnamed(const std::string& path, int* handle) {
    const int error = native.create_unnamed(path, handle);
    if (error == 0) open_handles.insert(*handle);
    return error;
}

int tracked_close_file(int handle) {
    open_handles.erase(handle);
    return native.close_file(handle);
}

int quiet_diagnostic(const char*, std::size_t) {
    return 0;
}

class TrackedHost {
  public:
    TrackedHost() {
        native = host::calls();
        host::Calls tracked = native;
        tracked.open_read_only = tracked_open_read_only;
        tracked.create_temporary = tracked_create_temporary;
        tracked.create_unnamed = tracked_create_unnamed;
        tracked.close_file = tracked_close_file;
        tracked.write_diagnostic = quiet_diagnostic;
        host::replace_calls(tracked);
        open_handles.clear();
    }
    ~TrackedHost() { host::replace_calls(native); }
};

// read_options over these words; the texts are gone once it returns.
// *status the exit status when they are refused.
bool read_words(std::vector<std::string> words, exporter::ExportOptions* options, int* status) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    exporter::Outcome outcome = exporter::Outcome::kComplete;
    if (exporter::read_options(static_cast<int>(words.size()), argv.data(), options, &outcome)) {
        return true;
    }
    *status = exit_status(outcome);
    return false;
}

// The exit status of an export of `options`.
int export_status(const exporter::ExportOptions& options) {
    return exit_status(exporter::run_export(options));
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
    const Case cases[] = {
        {"whole, csv", whole, "csv", kExitComplete},
        {"whole, jsonl", whole, "jsonl", kExitComplete},
        {"whole, sqlite", whole, "sqlite",
         exporter::have_sqlite() ? kExitComplete : kExitUsage},
        {"cut short, json", whole + record_bytes(100, 'C').substr(0, 50), "json",
         kExitFailed},
        {"over-long, tsv", whole + record_bytes(600, 'D'), "tsv", kExitFailed},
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
        EXPECT_EQ(export_status(options), c.status);
        EXPECT_TRUE(open_handles.empty()) << open_handles.size() << " handle(s) left open";
    }
}

TEST(ExportInProcess, OptionsAreReadAfreshAfterARefusalInsideAGroupOfShortOptions) {
    TrackedHost host;
    exporter::ExportOptions refused;
    int status = -1;
    EXPECT_FALSE(read_words({"quorvel-export", "-qZs"}, &refused, &status));
    EXPECT_EQ(status, kExitUsage);

    exporter::ExportOptions options;
    status = -1;
    ASSERT_TRUE(read_words({"quorvel-export", "FOLDER"}, &options, &status));
    EXPECT_FALSE(options.subtree);
    EXPECT_FALSE(options.quiet);
    EXPECT_EQ(options.folder, "FOLDER");
}

// The messages of the runs under a table of faults, kept from the test's output; the table
// is put back first.
std::string messages;

int kept_diagnostic(const char* bytes, std::size_t count) {
    messages.append(bytes, count);
    return 0;
}

class KeptMessages {
  public:
    KeptMessages() {
        host::Calls calls = host::calls();
        calls.write_diagnostic = kept_diagnostic;
        before_ = host::replace_calls(calls);
        messages.clear();
    }
    ~KeptMessages() { host::replace_calls(before_); }

  private:
    host::Calls before_;
};

// A file index whose export passes the output's buffer several times.
// Output of more than one block in every format, the page's packed rows too.
std::string many_records() {
    std::string bytes;
    for (int i = 0; i < 12000; ++i) bytes += record_bytes(200, static_cast<char>('A' + i % 26));
    return bytes;
}

std::vector<std::string> names(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> found;
    for (const auto& entry : entries) found.push_back(entry.first);
    return found;
}

int export_to(const TempWorld& world, const char* format, const std::string& output) {
    exporter::ExportOptions options;
    int status = -1;
    if (!read_words({"quorvel-export", "-q", "-f", format, "-o", output, world.path("VEX")},
                    &options, &status)) {
        return status;
    }
    return export_status(options);
}

std::vector<const char*> file_formats() {
    std::vector<const char*> formats = {"csv", "html"};
    if (exporter::have_sqlite()) formats.push_back("sqlite");
    return formats;
}

TEST(ExportOutput, TheFileIsOnTheMediumBeforeItTakesItsNameAndTheNameAfter) {
    TempWorld world;
    world.make_dir("VEX");
    world.write_file("VEX/VEXFILIX.DAT", many_records());
    for (const char* format : file_formats()) {
        SCOPED_TRACE(format);
        HostFaults faults({});
        KeptMessages kept;
        ASSERT_EQ(export_to(world, format, world.path("out")), kExitComplete)
            << messages;
        std::vector<std::string> calls;
        for (const std::string& call : HostFaults::writing_calls()) {
            if (call.size() > 4 && call.compare(call.size() - 4, 4, " out") == 0) {
                if (calls.empty() || calls.back() != call) calls.push_back(call);
            }
        }
        // Named by a link (where the file had no name) before it is renamed into place: no
        // write after the sync, the folder synced last.
        calls.erase(std::remove(calls.begin(), calls.end(), "link out"), calls.end());
        ASSERT_GE(calls.size(), 3u);
        calls.erase(calls.begin(), calls.end() - 3);
        EXPECT_EQ(calls, (std::vector<std::string>{"sync out", "rename out", "sync_folder out"}));
    }
}

TEST(ExportOutput, AFailedCallOnTheWayLeavesNoFile) {
    TempWorld world;
    world.make_dir("VEX");
    world.write_file("VEX/VEXFILIX.DAT", many_records());
    const std::vector<HostFault> faults = {
        // Once, then every write goes through again: the file still misses a block.
        {HostFault::kWrite, "out", ENOSPC, 0, 1},
        {HostFault::kWrite, "out", EIO, 1, 1},
        {HostFault::kSync, "out", EIO},
        {HostFault::kLink, "out", EMLINK},
        {HostFault::kRename, "out", EXDEV},
    };
    // A file that has no name until it is linked, where the host has such files.
    int unnamed = -1;
    const bool links = host::create_unnamed(world.path("probe"), &unnamed) == 0;
    if (links) host::close_file(unnamed);
    for (const char* format : file_formats()) {
        for (const HostFault& fault : faults) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(fault.call) + " " +
                         std::to_string(fault.after));
            // SQLite writes its file itself, which has a name from the start.
            const bool sqlite = std::string(format) == "sqlite";
            if ((sqlite && fault.call == HostFault::kWrite) ||
                ((sqlite || !links) && fault.call == HostFault::kLink)) {
                continue;
            }
            HostFaults faulty({fault});
            KeptMessages kept;
            EXPECT_EQ(export_to(world, format, world.path("out")), kExitFailed);
            EXPECT_EQ(messages, "quorvel-export: " + world.path("out") + ": " +
                                    host::error_text(fault.error) + "\n");
            EXPECT_EQ(names(world.snapshot("")), std::vector<std::string>{"VEX"});
            std::remove(world.path("out").c_str());
        }
    }
}

// The folder's sync comes after the file has its name: that file stays, complete.
TEST(ExportOutput, AFailedSyncOfTheFolderIsAFailure) {
    TempWorld world;
    world.make_dir("VEX");
    world.write_file("VEX/VEXFILIX.DAT", record_bytes(100, 'A'));
    HostFaults faults({{HostFault::kSyncFolder, "out", EIO}});
    KeptMessages kept;
    EXPECT_EQ(export_to(world, "csv", world.path("out")), kExitFailed);
    EXPECT_EQ(messages, "quorvel-export: " + world.path("out") + ": " + host::error_text(EIO) + "\n");
    EXPECT_EQ(world.snapshot("").size(), 2u);
}

// Where the file system has no unnamed files, the temporary's name still fits where the
// output's does.
TEST(ExportOutput, ATemporaryNameFitsWhereTheOutputsDoes) {
    for (const std::string& name : {std::string(255, 'n'), std::string("n")}) {
        SCOPED_TRACE(name.size());
        TempWorld world;
        world.make_dir("VEX");
        world.write_file("VEX/VEXFILIX.DAT", record_bytes(100, 'A'));
        HostFaults faults({{HostFault::kCreateUnnamed, name, ENOTSUP}});
        KeptMessages kept;
        EXPECT_EQ(export_to(world, "csv", world.path(name)), kExitComplete) << messages;
        EXPECT_TRUE(world.exists(name));
        EXPECT_EQ(world.snapshot("").size(), 2u);
    }
}

#ifdef _WIN32
TEST(ExportOutput, AReplacedFileKeepsItsAttributes) {
    TempWorld world;
    world.make_dir("VEX");
    world.write_file("VEX/VEXFILIX.DAT", record_bytes(100, 'A'));
    world.write_file("out", "old");
    const std::wstring out = std::filesystem::u8path(world.path("out")).wstring();
    ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_HIDDEN));
    KeptMessages kept;
    EXPECT_EQ(export_to(world, "csv", world.path("out")), kExitComplete) << messages;
    EXPECT_NE(world.read_file("out"), "old");
    EXPECT_TRUE(GetFileAttributesW(out.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(world.snapshot("").size(), 2u);
}
#else
// The child's export stops at its first read of the file index, once its output has begun,
// and says so on this pipe.
int stopped_pipe = -1;

long read_and_stop(int, void*, std::size_t, int*) {
    const char ready = 'r';
    if (write(stopped_pipe, &ready, 1) != 1) _exit(90);
    for (;;) pause();
}

// Whoever started the tests may ignore a signal (nohup): the export leaves it ignored, so a
// child sent only that one would wait for good.
bool ignored_here(int number) {
    struct sigaction current;
    return sigaction(number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}

int no_unnamed_file(const std::string&, int* handle) {
    *handle = -1;
    return ENOTSUP;
}

TEST(ExportOutput, AStoppedExportLeavesTheOldFileAndNothingElse) {
    TempWorld world;
    world.make_dir("VEX");
    world.write_file("VEX/VEXFILIX.DAT", record_bytes(100, 'A'));
    struct Stop {
        const char* format;
        int signal;
        bool unnamed;     // the file system has unnamed files
        int ignored = 0;  // a signal the export was started ignoring (nohup), sent first
    };
    std::vector<Stop> stops = {{"csv", SIGTERM, true},   {"csv", SIGKILL, true},
                               {"jsonl", SIGINT, false}, {"csv", SIGHUP, false},
                               {"html", SIGUSR1, false}, {"csv", SIGTERM, false, SIGHUP}};
    if (exporter::have_sqlite()) {
        stops.push_back({"sqlite", SIGTERM, false});
        stops.push_back({"sqlite", SIGALRM, false});
    }
    for (const Stop& stop : stops) {
        SCOPED_TRACE(std::string(stop.format) + " " + strsignal(stop.signal));
        if (ignored_here(stop.signal)) continue;
        world.write_file("out", "old");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            stopped_pipe = ready[1];
            host::Calls calls = host::native_calls();
            calls.read_file = read_and_stop;
            if (!stop.unnamed) calls.create_unnamed = no_unnamed_file;
            host::replace_calls(calls);
            if (stop.ignored != 0) signal(stop.ignored, SIG_IGN);
            export_to(world, stop.format, world.path("out"));
            _exit(91);
        }
        support::Child child{pid};
        close(ready[1]);
        char byte = 0;
        ASSERT_TRUE(support::read_exactly(ready[0], &byte, 1));
        close(ready[0]);
        // A named temporary is there while the export runs; an unnamed file is not.
        EXPECT_EQ(world.snapshot("").size(), stop.unnamed ? 2u : 3u);
        if (stop.ignored != 0) {
            ASSERT_EQ(kill(pid, stop.ignored), 0);
        }
        ASSERT_EQ(kill(pid, stop.signal), 0);
        int wait_status = 0;
        ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
        child.reaped = true;
        EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == stop.signal)
            << wait_status;
        EXPECT_EQ(names(world.snapshot("")), (std::vector<std::string>{"VEX", "out"}));
        EXPECT_EQ(world.read_file("out"), "old");
    }
}
#endif

// Standard error a terminal, and a clock that moves a second at every look: the export takes
// longer than the progress line waits, which shows the file index read whole at the end, and
// -q shows nothing at all.
double seconds_now = 0;
std::string shown_on_terminal;

TEST(ExportInProcess, ProgressReachesTheWholeFileAndQuietShowsNone) {
    TempWorld world;
    world.make_dir("VEX");
    // Just enough records for the clock to be read once.
    std::string file_index;
    for (int k = 0; k < 16384; ++k) file_index += record_bytes(74, 'A');
    world.write_file("VEX/VEXFILIX.DAT", file_index);
    const host::Calls previous = host::calls();
    host::Calls terminal = previous;
    terminal.stderr_is_terminal = [] { return true; };
    terminal.monotonic_seconds = [] { return seconds_now += 1; };
    terminal.write_diagnostic = [](const char* bytes, std::size_t count) {
        shown_on_terminal.append(bytes, count);
        return 0;
    };
    host::replace_calls(terminal);
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "-q" : "progress");
        shown_on_terminal.clear();
        std::vector<std::string> words = {"quorvel-export", "-o", world.path("out.csv"),
                                          world.path("VEX")};
        if (quiet) words.insert(words.begin() + 1, "-q");
        exporter::ExportOptions options;
        int status = -1;
        ASSERT_TRUE(read_words(words, &options, &status));
        EXPECT_EQ(export_status(options), kExitComplete);
        EXPECT_EQ(shown_on_terminal,
                  quiet ? "" : "\rquorvel-export: 16384 records, 100%\r\033[K");
    }
    host::replace_calls(previous);
}

}  // namespace
