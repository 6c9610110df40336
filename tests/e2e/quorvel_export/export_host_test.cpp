// quorvel-export as its host sees it: it only reads (a read-only mount, a user who may only
// read, a folder left exactly as it was), its exit statuses and messages on standard error,
// damage in the file index, and output that is put in place whole or not at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "identity/identity.h"
#include "tests/support/export_world.h"
#include "tests/support/record_bytes.h"
#include "tests/support/temp_world.h"

using support::ExportRecord;
using support::run_export;
using support::RunOptions;
using support::RunResult;

namespace {

// Runs the export program as a child process over a small index set in a temporary world and
// compares its exit status, standard error and output with exact text. The fixture packs
// sample_records into VEX/VEXFILIX.DAT and puts an EMPTY folder beside it; several tests then
// overwrite, damage or link to that file before a run. Expected rows often come from a plain run
// over the same records, so a test about modes, mounts or replacement need not spell out the row
// format. Snapshots taken before a run and compared after it show what the run changed or left
// behind.
constexpr const char* kTryHelp = "Try 'quorvel-export --help' for more information.\n";
// A usage error's two lines.
std::string usage(const std::string& message) {
    // The whole of standard error is compared with this text, so a further line from the program,
    // or a missing hint, fails the test.
    return "quorvel-export: " + message + "\n" + kTryHelp;
}

// For the shell commands run around the export: mount, touch, ls.
const support::Environment kShellEnvironment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                                {"TZ", "UTC0"}};

// Three records in a fixed order: tests refer to them by index and count three rows. README keeps
// the default directory, and no record has an expiry date, so the statuses do not depend on the
// day the tests run.
std::vector<ExportRecord> sample_records() {
    std::vector<ExportRecord> records(3);
    records[0].name = "REPORT.DOC";
    records[0].file_size = 48213;
    records[0].directory = "C:\\WP\\";
    records[1].name = "README";
    records[1].status = 'D';
    records[2].name = "BANK.LTR";
    records[2].directory = "C:\\WP\\LETTERS\\";
    records[2].description = "Letter to the bank";
    for (ExportRecord& record : records) {
        record.file_stamp = support::packed_stamp(1992, 1, 5, 9, 5, 0);
        record.archive_stamp = support::packed_stamp(1995, 1, 2, 9, 0, 0);
    }
    return records;
}

// Every name in `text` in braces replaced: {F} the index set's folder, {R} the world's root.
std::string filled(std::string text, const std::string& folder, const std::string& root) {
    // Braces that are neither key stay as they are, which lets a caller put in a {J} of its own.
    // With the folder /w/VEX, "{F}/ABCFILIX.DAT" becomes "/w/VEX/ABCFILIX.DAT".
    for (const auto& [key, value] : {std::make_pair("{F}", folder), std::make_pair("{R}", root)}) {
        // The search starts again from the front after each replacement, so a value that held its
        // own key would keep the loop going for ever.
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
            // 3 is the length of "{F}" and of "{R}"; a longer key would need its own length here.
            text.replace(at, 3, value);
        }
    }
    return text;
}

// A std::map iterates in byte order, so the lists compared with this result must be sorted with
// capitals first: EMPTY, VEX, out.csv.
std::vector<std::string> names(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> found;
    for (const auto& entry : entries) found.push_back(entry.first);
    return found;
}

// The folder and each entry in it: kind, mode, size, inode, contents, change and
// modification times to the nanosecond.
std::string folder_state(const std::string& folder, const support::TempWorld& world,
                         const std::string& relative) {
    // Two states are compared as text. The inode gives away a file replaced by one with equal
    // contents, and the change time, which programs cannot set as they can the modification time,
    // gives away a change that was undone. Access times are left out because reading alone may
    // move them.
    std::ostringstream state;
    auto describe = [&](const std::string& path, const std::string& name) {
        struct stat info {};
        // lstat describes a symbolic link itself, not its target. A path that is gone adds no
        // line, which makes the two states differ.
        if (lstat(path.c_str(), &info) != 0) return;
        state << name << " mode " << info.st_mode << " size " << info.st_size << " inode "
              << info.st_ino << " mtime " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec
              << " ctime " << info.st_ctim.tv_sec << "." << info.st_ctim.tv_nsec << "\n";
    };
    // The folder's own times move when an entry is created or removed in it, so even a temporary
    // file that was gone again by the end of the run shows up.
    describe(folder, ".");
    for (const auto& [name, content] : world.snapshot(relative)) {
        describe(folder + "/" + name, name);
        state << content << "\n";
    }
    return state.str();
}

// GoogleTest makes a new fixture object for each test, so each starts from its own world with just
// VEX and EMPTY in it. Both names therefore stand in the expected listings of the world's root.
class ExportHost : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.make_dir("VEX");
        world_.make_dir("EMPTY");
        world_.write_file("VEX/VEXFILIX.DAT", support::file_index(sample_records()));
    }
    std::string folder() const { return world_.path("VEX"); }
    std::string fill(const std::string& text) const {
        return filled(text, folder(), world_.root());
    }
    // The export run inside a new user and mount namespace, after `setup` (shell commands
    // over $dir, which is `mounted`) has run there; then what $dir holds is listed, and its
    // file "out" shown. SKIP_WITHOUT_NAMESPACES skips where the machine allows no namespace.
    RunResult run_in_namespace(const std::string& setup, const std::string& mounted,
                               const std::vector<std::string>& arguments) {
        // The "sh" after the script becomes $0 and `mounted` becomes $1; after the shift, "$@" is
        // the program with its arguments, passed on without a second round of quoting. The
        // export's status is saved before ls and cat run, since theirs would take its place. A
        // failed setup gives 99. The result's output is thus the export's own, then the listing,
        // then the contents of "out" if there is one. The mounts vanish with the namespace.
        std::vector<std::string> argv = {
            "/usr/bin/unshare",
            "-rm",
            "/bin/sh",
            "-c",
            "dir=$1; shift; " + setup + " || exit 99; \"$@\"; status=$?; " +
                "ls -A \"$dir\"; cat \"$dir/out\" 2>/dev/null; exit $status",
            "sh",
            mounted,
            QUORVEL_EXPORT_BIN};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The shell hands its environment on, so the export also runs with these variables here
        // and not with kExportEnvironment.
        return support::run_program(argv, kShellEnvironment, "", RunOptions{});
    }
    support::TempWorld world_;
};

// This has to be a macro because GTEST_SKIP returns from the function it stands in, which must be
// the test itself. It reads its argument more than once, so it wants a variable and not a call. A
// status of 99 comes from the setup; the "unshare:" prefix is that tool's own complaint.
#define SKIP_WITHOUT_NAMESPACES(result)                                     \
    if ((result).status == 99 || (result).errors.rfind("unshare:", 0) == 0) \
    GTEST_SKIP() << "no user and mount namespace here: " << (result).errors

TEST_F(ExportHost, ExportsFromAReadOnlyMount) {
    // Taken from the same folder while it is still writable, as the rows that the read-only run
    // must repeat.
    const std::string reference = run_export({folder()}).output;
    // The bind mount is made first and turned read-only by the remount. The touch must then fail:
    // if it succeeded, the folder would still be writable, the setup would end in 99 and the test
    // would be skipped instead of passing without proof.
    const RunResult csv = run_in_namespace(
        "mount --bind \"$dir\" \"$dir\" && mount -o remount,bind,ro \"$dir\" && "
        "! touch \"$dir/probe\" 2>/dev/null",
        folder(), {folder()});
    SKIP_WITHOUT_NAMESPACES(csv);
    EXPECT_EQ(csv.status, 0) << csv.errors;
    // The file name after the rows is the listing of the folder from run_in_namespace. A temporary
    // file left there would add a line; there is no "out", so cat adds nothing.
    EXPECT_EQ(csv.output, reference + "VEXFILIX.DAT\n");

    const std::string database = world_.path("out.sqlite");
    // The database goes to the world's root, outside the mount, so it can be written while its
    // source cannot, and it is still there to query once the namespace has ended.
    const RunResult sqlite =
        run_in_namespace("mount --bind \"$dir\" \"$dir\" && mount -o remount,bind,ro \"$dir\"",
                         folder(), {"--format", "sqlite", "--output", database, folder()});
    // No skip is needed here: the first run has already shown that namespaces and mounts work, so
    // a 99 now counts as a failure.
    EXPECT_EQ(sqlite.status, 0) << sqlite.errors;
    EXPECT_EQ(support::sqlite_query(database, "SELECT count(*) FROM files;"), "3\n");
}

// A folder that another user can reach, not under a temporary folder of the owner alone,
// with a copy of the program, which may lie where only its owner may go.
class ReachableFolder {
  public:
    // mkdtemp writes the final name into the array it is given, hence a local array and not a
    // pointer to a literal. It makes the folder with mode 0700, which the chmod opens to other
    // users.
    ReachableFolder() {
        char name[] = "/tmp/quorvel-export-test-XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
        // program() builds its result from path_, so this must be set before the copy below.
        path_ = name;
        chmod(path_.c_str(), 0755);
        std::filesystem::copy_file(QUORVEL_EXPORT_BIN, program());
        // copy_file carries the source's permissions over, and those may shut other users out; the
        // mode is therefore set outright.
        chmod(program().c_str(), 0755);
    }
    // The test leaves VEX without write permission, and its owner could not unlink the file in it,
    // so the mode is put back first. Files go before their folders because rmdir takes only empty
    // ones. Results are ignored, as a test that stops early may not have made them all.
    ~ReachableFolder() {
        chmod((path_ + "/VEX").c_str(), 0755);
        unlink((path_ + "/VEX/VEXFILIX.DAT").c_str());
        rmdir((path_ + "/VEX").c_str());
        unlink(program().c_str());
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string program() const { return path_ + "/quorvel-export"; }

  private:
    std::string path_;
};

TEST_F(ExportHost, ExportsAsAUserWhoMayOnlyRead) {
    std::vector<std::string> as_reader;
    // Root reads files whatever their mode, so the refusal below would never come. Run as root,
    // the test starts the program as nobody with no supplementary groups; any other user is bound
    // by the modes even as the owner, and the prefix stays empty.
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root";
        as_reader = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    ReachableFolder reachable;
    const std::string vex = reachable.path() + "/VEX";
    const std::string index = vex + "/VEXFILIX.DAT";
    mkdir(vex.c_str(), 0755);
    {
        // The inner block closes the stream, so all bytes are in the file before another process
        // reads it.
        std::ofstream out(index, std::ios::binary);
        out << support::file_index(sample_records());
    }
    chmod(index.c_str(), 0444);
    // Set after the file is written: without write permission on the folder, an owner who is not
    // root could not create the file in it.
    chmod(vex.c_str(), 0555);
    auto run_as_reader = [&]() {
        std::vector<std::string> argv = as_reader;
        argv.insert(argv.end(), {reachable.program(), "--format", "jsonl", vex});
        return support::run_program(argv, support::kExportEnvironment, "", RunOptions{});
    };
    const RunResult read = run_as_reader();
    EXPECT_EQ(read.status, 0) << read.errors;
    // The fixture's folder holds the same records, so the two outputs must be equal byte for byte
    // although their paths differ.
    EXPECT_EQ(read.output, run_export({"--format", "jsonl", folder()}).output);

    // The folder can still be searched, so the failure comes from opening the file itself and the
    // message names that file, not the folder.
    chmod(index.c_str(), 0);
    const RunResult refused = run_as_reader();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "quorvel-export: " + index + ": Permission denied\n");
    EXPECT_EQ(refused.output, "");
}

TEST_F(ExportHost, LeavesTheFolderAsItWasWithOnlyTheFileIndexInIt) {
    // Taken once, before the first run, and compared after each one, so a change made by an early
    // format cannot become the baseline for a later one.
    const std::string before = folder_state(folder(), world_, "VEX");
    // The format stands at index 1 in each list because the trace below prints that element.
    // Output files go to the world's root: inside VEX they would change the very state under test.
    const std::vector<std::vector<std::string>> runs = {
        {"--format", "csv"},
        {"--format", "tsv"},
        {"--format", "jsonl"},
        {"--format", "json", "--raw"},
        {"--format", "csv", "--output", world_.path("out.csv")},
        {"--format", "sqlite", "--output", world_.path("out.sqlite")},
    };
    // Copied, not referenced, because the folder is appended to the arguments.
    for (std::vector<std::string> arguments : runs) {
        SCOPED_TRACE(arguments[1]);
        arguments.push_back(folder());
        const RunResult result = run_export(arguments);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(folder_state(folder(), world_, "VEX"), before);
    }
}

// One command line with its expected outcome. The last two members have defaults, so a case that
// names neither writes to the usual pipe; `errors` is the full text of standard error, not a part
// of it.
struct StatusCase {
    const char* what;
    std::vector<std::string> arguments;  // {F} and {R} filled in
    int status;
    std::string errors;
    const char* standard_output = nullptr;  // a file instead of the pipe
    bool output_closed = false;             // standard output closed instead
};

TEST_F(ExportHost, ExitStatusesAndMessages) {
    // CSV is the format when none is asked for, and its header ends with description: the raw
    // column is there only with --raw.
    const std::string header =
        "record,directory,name,path,status,deleted,file_size,compressed_size,file_time,"
        "file_stamp,archive_time,archive_stamp,expiry_date,expiry_stamp,description\r\n";
    // Status 0 covers a selection that matches nothing, 1 a failure met while reading or writing,
    // and 2 a command line that is refused. Arguments and messages both pass through fill, so
    // "{R}/EMPTY" names the same folder in both. Option names in a message follow what was typed:
    // --su=yes is reported as '--su', although it is short for --subtree.
    const StatusCase cases[] = {
        {"no row selected", {"--pattern", "NOSUCH.TXT", "{F}"}, 0, ""},
        {"no file index",
         {"{R}/EMPTY"},
         1,
         "quorvel-export: {R}/EMPTY/VEXFILIX.DAT: No such file or directory\n"},
        {"no index set of that ID",
         {"--id", "abc", "{F}"},
         1,
         "quorvel-export: {F}/ABCFILIX.DAT: No such file or directory\n"},
        {"no such folder",
         {"{R}/GONE"},
         1,
         "quorvel-export: {R}/GONE/VEXFILIX.DAT: No such file or directory\n"},
        {"output into a missing folder",
         {"--output", "{R}/GONE/out.csv", "{F}"},
         1,
         "quorvel-export: {R}/GONE/out.csv: No such file or directory\n"},
        {"standard output full",
         {"{F}"},
         1,
         "quorvel-export: standard output: No space left on device\n",
         "/dev/full"},
        {"standard output closed",
         {"{F}"},
         1,
         "quorvel-export: standard output: Bad file descriptor\n",
         nullptr,
         true},
        {"the help onto a full device",
         {"--help"},
         1,
         "quorvel-export: standard output: No space left on device\n",
         "/dev/full"},
        {"the version onto a full device",
         {"--version"},
         1,
         "quorvel-export: standard output: No space left on device\n",
         "/dev/full"},
        {"the version onto standard output closed",
         {"--version"},
         1,
         "quorvel-export: standard output: Bad file descriptor\n",
         nullptr,
         true},
        {"an unknown option", {"--bogus", "{F}"}, 2, usage("unrecognized option '--bogus'")},
        {"an unknown short option", {"-y", "{F}"}, 2, usage("invalid option -- 'y'")},
        {"an option without its value",
         {"{F}", "--format"},
         2,
         usage("option '--format' requires an argument")},
        {"a short option without its value", {"{F}", "-qf"}, 2,
         usage("option requires an argument -- 'f'")},
        // A value given to a long option that takes none names the option as it was typed.
        {"a value for --raw", {"--raw=1", "{F}"}, 2,
         usage("option '--raw' doesn't allow an argument")},
        {"a value for --subtree", {"--subtree=yes", "{F}"}, 2,
         usage("option '--subtree' doesn't allow an argument")},
        {"a value for --help", {"--help=x", "{F}"}, 2,
         usage("option '--help' doesn't allow an argument")},
        {"a value for --su", {"--su=yes", "{F}"}, 2,
         usage("option '--su' doesn't allow an argument")},
        {"an ambiguous option", {"--s", "{F}"}, 2,
         usage("option '--s' is ambiguous; possibilities: '--subtree' '--status' "
               "'--spreadsheet'")},
        // An empty value would select every record, or name no file.
        {"an empty directory", {"--directory=", "{F}"}, 2,
         usage("option '--directory' takes no empty value")},
        {"an empty -d", {"-d", "", "{F}"}, 2, usage("option '-d' takes no empty value")},
        {"an empty pattern", {"--pattern", "", "{F}"}, 2,
         usage("option '--pattern' takes no empty value")},
        {"an empty day", {"--today=", "{F}"}, 2, usage("option '--today' takes no empty value")},
        {"an empty code page", {"--codepage=", "{F}"}, 2,
         usage("option '--codepage' takes no empty value")},
        {"an empty output", {"-qo", "", "{F}"}, 2, usage("option '-o' takes no empty value")},
        {"an unknown format",
         {"--format", "xml", "{F}"},
         2,
         usage("'xml' names no format: csv, tsv, jsonl, json, sqlite or "
               "html")},
        {"an unknown status",
         {"--status", "active,gone", "{F}"},
         2,
         usage("'gone' names no status: active, deleted or expired")},
        {"an empty status", {"--status", "", "{F}"}, 2,
         usage("option '--status' takes no empty value")},
        {"an empty status in the list",
         {"--status", "active,", "{F}"},
         2,
         usage("'' names no status: active, deleted or expired")},
        {"a second source without an index set",
         {"{F}", "{R}/EMPTY"},
         1,
         "quorvel-export: {R}/EMPTY/VEXFILIX.DAT: No such file or directory\n"},
        {"sqlite to standard output",
         {"--format", "sqlite", "{F}"},
         2,
         usage("the sqlite format is written to a file: give --output "
               "FILE")},
        {"html to standard output",
         {"-f", "html", "{F}"},
         2,
         usage("the html format is written to a file: give --output FILE")},
        {"a short ID",
         {"--id", "AB", "{F}"},
         2,
         usage("'AB' is no index-set ID: three characters, none of \\ / : "
               ".")},
        {"an ID with a dot",
         {"--id", "A.B", "{F}"},
         2,
         usage("'A.B' is no index-set ID: three characters, none of \\ / "
               ": .")},
        {"a directory without its drive",
         {"--directory", "WP", "{F}"},
         2,
         usage("'WP' is no DOS directory: a drive letter, a colon and a "
               "path from the root (C:\\WP)")},
        {"a directory not from the root",
         {"--directory", "C:WP", "{F}"},
         2,
         usage("'C:WP' is no DOS directory: a drive letter, a colon and a "
               "path from the root (C:\\WP)")},
        // 577 characters: one past the longest a record can hold.
        {"a directory longer than any record's",
         {"--directory", "C:\\" + std::string(574, 'D'), "{F}"},
         2,
         usage("'C:\\" + std::string(574, 'D') +
               "' is no DOS directory: a drive letter, a colon and a path from the root "
               "(C:\\WP)")},
        {"a character the code page lacks",
         {"--directory", "C:\\Ø", "{F}"},
         2,
         usage("'C:\\Ø' holds a character that code page 437 lacks")},
        {"a subtree of no directory",
         {"--subtree", "{F}"},
         2,
         usage("--subtree needs --directory")},
        {"a pattern too long",
         {"--pattern", "ABCDEFGHIJKLM", "{F}"},
         2,
         usage("'ABCDEFGHIJKLM' is no name pattern: at most 12 "
               "characters")},
        {"no such day",
         {"--today", "2024-02-30", "{F}"},
         2,
         usage("'2024-02-30' is no date from 1980-01-01 to 2107-12-31 "
               "(YYYY-MM-DD)")},
        {"a day before 1980",
         {"--today", "1979-12-31", "{F}"},
         2,
         usage("'1979-12-31' is no date from 1980-01-01 to 2107-12-31 "
               "(YYYY-MM-DD)")},
        {"a day in another form",
         {"--today", "2024-1-01", "{F}"},
         2,
         usage("'2024-1-01' is no date from 1980-01-01 to 2107-12-31 "
               "(YYYY-MM-DD)")},
        {"a day of three digits",
         {"--today", "2024-01-015", "{F}"},
         2,
         usage("'2024-01-015' is no date from 1980-01-01 to 2107-12-31 (YYYY-MM-DD)")},
        {"a sign in the day",
         {"--today", "2024-01-+1", "{F}"},
         2,
         usage("'2024-01-+1' is no date from 1980-01-01 to 2107-12-31 (YYYY-MM-DD)")},
        {"a blank in the year",
         {"--today", " 2024-01-1", "{F}"},
         2,
         usage("' 2024-01-1' is no date from 1980-01-01 to 2107-12-31 (YYYY-MM-DD)")},
        {"an unknown code page",
         {"--codepage", "1252", "{F}"},
         2,
         usage("'1252' names no code page: 437, 850, 852, 858, 866 or none")},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(fill(argument));
        RunOptions options;
        // The two members exclude each other in the table: a case either sends standard output to
        // a device such as /dev/full or runs with descriptor 1 closed.
        if (c.standard_output) options.output_file = c.standard_output;
        if (c.output_closed) options.closed = {1};
        const RunResult result = run_export(arguments, support::kExportEnvironment, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, fill(c.errors));
        // A refused command line must write nothing to standard output, so a reader at the other
        // end of a pipe never takes part of a table for a result. For status 1 only the message
        // and the status are checked here.
        if (c.status == 2) {
            EXPECT_EQ(result.output, "");
        } else if (c.status == 0) {
            // The one case with status 0 selects no row, and CSV then still has its header line.
            EXPECT_EQ(result.output, header);
        }
    }
    // With no rows, JSON must still be a document that parses, so the brackets are written, while
    // JSON Lines without rows is simply empty.
    EXPECT_EQ(run_export({"--format", "json", "--pattern", "NOSUCH.TXT", folder()}).output,
              "[\n]\n");
    EXPECT_EQ(run_export({"--format", "jsonl", "--pattern", "NOSUCH.TXT", folder()}).output, "");
    // No case may leave a file behind, whether it was refused, failed or wrote to standard output.
    EXPECT_EQ(names(world_.snapshot("")), (std::vector<std::string>{"EMPTY", "VEX"}));
}

// "-" is standard output, as in every GNU tool; "none" is the code page that the listing
// takes from QUORVEL_CODEPAGE too.
TEST_F(ExportHost, ADashIsStandardOutputAndNoneIsACodePage) {
    const std::string csv = run_export({folder()}).output;
    // A file literally named "-" in the world's root would show in the snapshot below.
    const RunResult dash = support::run_program({QUORVEL_EXPORT_BIN, "-o", "-", folder()},
                                                support::kExportEnvironment, world_.root());
    EXPECT_EQ(dash.status, 0) << dash.errors;
    EXPECT_EQ(dash.output, csv);
    EXPECT_EQ(names(world_.snapshot("")), (std::vector<std::string>{"EMPTY", "VEX"}));
    // The dash counts as standard output before the format is checked, so a database is refused
    // just as it is without --output.
    EXPECT_EQ(run_export({"-f", "sqlite", "-o", "-", folder()}).errors,
              usage("the sqlite format is written to a file: give --output FILE"));

    support::Environment none = support::kExportEnvironment;
    none.emplace_back("QUORVEL_CODEPAGE", "none");
    // The variable and the option must lead to the same result. Both can be compared with the
    // default page's rows because the sample texts are plain ASCII, which these code pages leave
    // alone.
    for (const RunResult& result :
         {run_export({folder()}, none), run_export({"--codepage", "none", folder()})}) {
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, csv);
    }
    support::Environment unknown = support::kExportEnvironment;
    unknown.emplace_back("QUORVEL_CODEPAGE", "1252");
    // The message quotes the variable with its value, so the user can tell that the environment is
    // at fault and not an option.
    EXPECT_EQ(run_export({folder()}, unknown).errors,
              usage("QUORVEL_CODEPAGE='1252' names no code page: 437, 850, 852, 858, 866 or none"));
}

// The first day a packed date holds is a day like any other: a file expires on the day after
// its expiry date.
TEST_F(ExportHost, TheFirstPackedDayIsTakenAsToday) {
    ExportRecord record;
    // A stamp of zero means no expiry date, and the earliest real date must not be mistaken for
    // it.
    record.expiry_date = index_set::make_packed_date(1980, 1, 1);
    world_.write_file("VEX/VEXFILIX.DAT", support::file_index({record}));
    // With an expiry date of 1980-01-01, the record is still active when today is that same day
    // and expired when today is 1980-01-02: the comparison is strict.
    for (const auto& [today, status] : {std::make_pair("1980-01-01", "Active"),
                                        std::make_pair("1980-01-02", "Expired")}) {
        SCOPED_TRACE(today);
        const RunResult result =
            run_export({"-f", "jsonl", "--columns", "expiry_date,status", "--today", today,
                        folder()});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output,
                  std::string(R"({"expiry_date":"1980-01-01","status":")") + status + "\"}\n");
    }
}

// A name or a value from outside reaches standard error as the listing shows it on a terminal:
// each control byte (ESC, BEL, the C1 controls as bytes or as characters) as '?', so that no
// message can move the cursor or retitle the window; letters above ASCII stay.
TEST_F(ExportHost, ControlBytesInMessagesShowAsQuestionMarks) {
    // The literal is broken after \x9B because a hexadecimal escape swallows each hex digit that
    // follows, and the 1 of "1m" would be taken as one.
    const std::string hostile = "M\xC3\x9C" "LLER\x1B[2J\x9B" "1m\xC2\x9B\x1B]0;title\x07";
    // One mark stands for each byte, not each character: the two bytes C2 9B and the ESC after
    // them give the three marks in a row. The bytes C3 9C, the letter Ü, stay, as does the
    // printable rest of each escape sequence.
    const std::string shown = "M\xC3\x9C" "LLER?[2J?1m???]0;title?";
    // The folder really exists. The first case thus fails on the index missing inside it, and the
    // last is refused because its output path is a folder.
    world_.make_dir(hostile);
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{world_.path(hostile)},
         "quorvel-export: " + world_.path(shown) + "/VEXFILIX.DAT: No such file or directory\n"},
        {{"--pattern", "\x1B[31mABCDEFGHIJ", "{F}"},
         usage("'?[31mABCDEFGHIJ' is no name pattern: at most 12 characters")},
        {{"--\x1B]0;x\x07", "{F}"}, usage("unrecognized option '--?]0;x?'")},
        {{"--output", world_.path(hostile), "{F}"},
         usage("'" + world_.path(shown) + "' is no regular file: the export cannot take its place")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(fill(argument));
        const RunResult result = run_export(arguments);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST_F(ExportHost, ADamagedFileIndexKeepsTheRowsBeforeTheDamage) {
    const std::string good = support::file_index(sample_records());
    // The damage follows the last good record directly, so it starts at the file's old size and is
    // record 3, counting from 0.
    const std::string offset = std::to_string(good.size());
    // A record begins with a length word of two bytes. Its first byte alone is half a length word;
    // its first 40 bytes are the word and 38 bytes of body, while the word still promises size() -
    // 2.
    const std::string cut = support::record_bytes(sample_records()[2]);
    // The length word is stored low byte first: 58 02 is 0x0258, or 600. All 600 bytes do follow,
    // so the limit of 576 is what fails and not the end of the file.
    const std::string over_long = std::string("\x58\x02", 2) + std::string(600, 'x');
    struct Damage {
        const char* what;
        std::string tail;
        std::string message;
    };
    const Damage damages[] = {
        {"the file ends in a length word", cut.substr(0, 1),
         "record 3 at byte " + offset + ": the file ends 1 byte(s) into its length word"},
        {"the file ends in a body", cut.substr(0, 40),
         "record 3 at byte " + offset + ": cut short: length " + std::to_string(cut.size() - 2) +
             ", but 38 byte(s) follow"},
        {"a length over 576", over_long, "record 3 at byte " + offset + ": length 600 is over 576"},
    };
    // Read while the file is still whole, so these are exactly the rows that must survive each
    // kind of damage.
    const std::string rows = run_export({"--format", "jsonl", folder()}).output;
    const std::string output = world_.path("out.jsonl");
    const std::string database = world_.path("out.sqlite");
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        world_.write_file("VEX/VEXFILIX.DAT", good + damage.tail);
        const std::string message =
            "quorvel-export: " + folder() + "/VEXFILIX.DAT: " + damage.message + "\n";
        const RunResult piped = run_export({"--format", "jsonl", folder()});
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.errors, message);
        EXPECT_EQ(piped.output, rows);
        // Status 1 does not mean that there is no output: the rows before the damage are still put
        // in place, and the message tells the user that the file is incomplete.
        const RunResult written = run_export({"--format", "jsonl", "-o", output, folder()});
        EXPECT_EQ(written.status, 1);
        EXPECT_EQ(written.errors, message);
        EXPECT_EQ(world_.read_file("out.jsonl"), rows);
        const RunResult stored = run_export({"--format", "sqlite", "-o", database, folder()});
        EXPECT_EQ(stored.status, 1);
        EXPECT_EQ(stored.errors, message);
        // The same database path is used for each kind of damage, so a count of 3 also shows that
        // rows from the round before were not kept.
        EXPECT_EQ(support::sqlite_query(database, "SELECT count(*) FROM files;"), "3\n");
    }
    // Nothing but what was asked for beside the outputs.
    EXPECT_EQ(names(world_.snapshot("")),
              (std::vector<std::string>{"EMPTY", "VEX", "out.jsonl", "out.sqlite"}));
}

TEST_F(ExportHost, ARecordTooShortForItsFieldsIsLeftOutWithANotice) {
    const std::vector<ExportRecord> records = sample_records();
    const std::string first = support::record_bytes(records[0]);
    // The short record in the middle has a proper length word, so the reader can step over its 30
    // bytes and find the next record. That makes it a notice and not damage that ends the reading.
    world_.write_file("VEX/VEXFILIX.DAT",
                      first + support::record_bytes(30, 'S') + support::record_bytes(records[2]));
    const RunResult result = run_export({"--format", "jsonl", folder()});
    EXPECT_EQ(result.status, 0);
    // The byte offset is the size of the first record with its length word, and the count covers
    // all the records left out while only the first is located.
    EXPECT_EQ(result.errors, "quorvel-export: " + folder() +
                                 "/VEXFILIX.DAT: 1 record(s) too short to hold a file's fields "
                                 "left out, the first: record 1 at byte " +
                                 std::to_string(first.size()) + "\n");
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2);
    // Record numbers are positions in the file. The record left out keeps its number 1, so the
    // second row is record 2 and still points at the right bytes.
    EXPECT_NE(result.output.find("{\"record\":2,"), std::string::npos) << result.output;
}

// 74 bytes after the length word hold every fixed field and no text: a row like any other.
TEST_F(ExportHost, ARecordOfItsFieldsAloneIsARow) {
    // Three zero-filled records in a row also check that each length is stepped over correctly. An
    // empty name and directory give an empty path, not a lone root or backslash.
    const std::string record = support::record_bytes(74, '\0');
    world_.write_file("VEX/VEXFILIX.DAT", record + record + record);
    const RunResult rows = run_export({"-f", "jsonl", "--columns", "record,path", folder()});
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(rows.errors, "");
    EXPECT_EQ(rows.output, "{\"record\":0,\"path\":\"\"}\n{\"record\":1,\"path\":\"\"}\n"
                           "{\"record\":2,\"path\":\"\"}\n");
    // Every record read is counted, also where none is chosen.
    const std::string database = world_.path("out.sqlite");
    // The records have no directory, so C:\WP selects none of them. The files table is then empty,
    // while the records column of index_set still says 3.
    const RunResult none =
        run_export({"-f", "sqlite", "--directory", "C:\\WP", "-o", database, folder()});
    EXPECT_EQ(none.status, 0) << none.errors;
    EXPECT_EQ(support::sqlite_query(database,
                                    "SELECT records, (SELECT count(*) FROM files) FROM index_set;"),
              "3|0\n");
}

TEST_F(ExportHost, AnExistingOutputIsReplacedWhole) {
    const std::string csv = world_.path("out.csv");
    // Much longer than the export of three records, so writing over it without cutting it short
    // would leave a tail of x in the result.
    world_.write_file("out.csv", std::string(100000, 'x'));
    const RunResult replaced = run_export({"--output", csv, folder()});
    EXPECT_EQ(replaced.status, 0) << replaced.errors;
    EXPECT_EQ(world_.read_file("out.csv"), run_export({folder()}).output);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(csv.c_str(), &info), 0);
    // The result must have the mode of a file created in the ordinary way: a mask of 022 gives
    // 0644. The 0600 that private temporary files usually have would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    // A second database over the first is a new one, not the first with more rows.
    const std::string database = world_.path("out.sqlite");
    // The first run stores three rows and the second only README, so a single name and a single
    // index_set row afterwards mean that the second database replaced the first.
    for (const char* pattern : {"*.*", "README"}) {
        const RunResult stored = run_export(
            {"--format", "sqlite", "--pattern", pattern, "--output", database, folder()});
        EXPECT_EQ(stored.status, 0) << stored.errors;
    }
    EXPECT_EQ(support::sqlite_query(database, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(support::sqlite_query(database, "SELECT name FROM files;"), "README\n");
    EXPECT_EQ(support::sqlite_query(database, "SELECT count(*) FROM index_set;"), "1\n");
    EXPECT_EQ(names(world_.snapshot("")),
              (std::vector<std::string>{"EMPTY", "VEX", "out.csv", "out.sqlite"}));
}

TEST_F(ExportHost, ADatabaseWithAJournalBesideItIsNotReplaced) {
    // A database in WAL mode whose log was never written back, as a program that crashed or
    // that still has it open leaves it: SQLite would read that log into the new file.
    const std::string old = world_.path("old.db");
    // When the last connection closes, SQLite normally writes the log back and deletes it. The
    // .dbconfig setting stops that, so the -wal file stays behind with the two rows.
    const RunResult made = support::run_program(
        {SQLITE3_BIN, old, ".dbconfig no_ckpt_on_close on", "PRAGMA journal_mode = WAL;",
         "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"},
        support::kExportEnvironment, "");
    ASSERT_EQ(made.status, 0) << made.errors;
    // Without the log the refusal below would have no cause, so the test stops here if the sqlite3
    // command did not leave one.
    ASSERT_TRUE(world_.exists("old.db-wal"));
    // There is no new.db at all: a leftover journal alone must be enough for a refusal, as SQLite
    // would pair it by name with a database created there.
    world_.write_file("new.db-journal", "a journal left without its database");
    const std::string refusal =
        "' has a journal beside it, {R}/{J}, which would apply to the new database: the export "
        "cannot take its place";
    for (const auto& [database, journal] :
         {std::make_pair("old.db", "old.db-wal"), std::make_pair("new.db", "new.db-journal")}) {
        SCOPED_TRACE(database);
        const auto before = world_.snapshot("");
        const std::string target = world_.path(database);
        const RunResult result = run_export({"--format", "sqlite", "-o", target, folder()});
        EXPECT_EQ(result.status, 2);
        std::string message = fill(refusal);
        // fill knows only {F} and {R}, so the journal's name is put in by hand, over the three
        // characters of {J}.
        message.replace(message.find("{J}"), 3, journal);
        EXPECT_EQ(result.errors, usage("'" + target + message));
        EXPECT_EQ(world_.snapshot(""), before);
    }
    // The refused run must have left both the database and its log usable, so the two rows can
    // still be read.
    EXPECT_EQ(support::sqlite_query(old, "SELECT count(*) FROM t;"), "2\n");

    // Opened once, the database takes its log in and drops it: then it can be replaced.
    support::run_program({SQLITE3_BIN, old, "SELECT count(*) FROM t;"},
                         support::kExportEnvironment, "");
    ASSERT_FALSE(world_.exists("old.db-wal"));
    const RunResult replaced = run_export({"--format", "sqlite", "-o", old, folder()});
    EXPECT_EQ(replaced.status, 0) << replaced.errors;
    EXPECT_EQ(support::sqlite_query(old, "SELECT count(*) FROM files;"), "3\n");
}

// Names of 255 bytes, the most a name may have on the file systems of Linux.
TEST_F(ExportHost, AnOutputOfTheLongestNameIsWritten) {
    for (const char* format : {"csv", "sqlite"}) {
        SCOPED_TRACE(format);
        // 251 letters and the 4 characters of ".out" make 255. A temporary name formed by adding
        // anything to the output's name would be too long for the file system to create.
        const std::string name = std::string(251, format[0]) + ".out";
        const RunResult result =
            run_export({"--format", format, "-o", world_.path(name), folder()});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_TRUE(world_.exists(name));
    }
    EXPECT_EQ(world_.read_file(std::string(251, 'c') + ".out"), run_export({folder()}).output);
    // The four entries are EMPTY, VEX and the two outputs, so no temporary file is left.
    EXPECT_EQ(world_.snapshot("").size(), 4u);
}

TEST_F(ExportHost, AReplacedFileKeepsItsModeAndOwner) {
    // Only root may give a file to another user, so the owner is set and checked in that case
    // alone. The mode is checked for everyone.
    const bool root = geteuid() == 0;
    for (const char* format : {"csv", "sqlite"}) {
        SCOPED_TRACE(format);
        const std::string target = world_.path(std::string("kept.") + format);
        world_.write_file(std::string("kept.") + format, "old");
        // Unlike the mode that a new file gets under a common mask such as 022, which would be
        // 0644, so a replacement that forgot the old mode is noticed.
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        // Another user's file, where the test may give one away.
        if (root) {
            ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        }
        const RunResult result = run_export({"--format", format, "-o", target, folder()});
        EXPECT_EQ(result.status, 0) << result.errors;
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, so none of them
        // may appear on the new file.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // The old content is the three bytes of "old"; a larger size shows that the file was
        // really replaced and not just left alone with its mode and owner.
        EXPECT_GT(info.st_size, 3);
        if (root) {
            EXPECT_EQ(info.st_uid, 65534u);
            EXPECT_EQ(info.st_gid, 65534u);
        }
    }
}

TEST_F(ExportHost, AnOutputInThePlaceOfAFileOfAnIndexSetIsRefused) {
    for (const char* name : {"VEXMARLO.DAT", "VEXVOLIX.DAT", "VEXGRPIX.DAT", "DISK.FIL",
                             "ABCFILIX.DAT"}) {
        world_.write_file(std::string("VEX/") + name, name);
    }
    world_.make_dir("VEX/inner");
    world_.make_dir("out");
    std::filesystem::create_symlink(folder() + "/VEXFILIX.DAT", world_.path("link.csv"));
    std::filesystem::create_symlink(folder() + "/VEXMARLO.DAT", world_.path("marlo-link"));
    std::filesystem::create_symlink(folder(), world_.path("to-vex"));
    // jump/.. is VEX to the host, though the text folds to out.
    std::filesystem::create_symlink(folder() + "/inner", world_.path("out/jump"));
    // A hard link shares the index's inode under another name and is no symbolic link to follow,
    // so its path gives no hint of what it is.
    std::filesystem::create_hard_link(folder() + "/VEXFILIX.DAT", world_.path("hard.csv"));
    const std::string itself = "' is the file index itself: the export cannot take its place";
    const std::string of_a_set = "' is a file of an index set: the export cannot take its place";
    struct Output {
        std::vector<std::string> arguments;  // the output last
        std::string message;                 // after the output; empty: written
    };
    // Names are matched without regard to case, and a name is enough: XYZmarlo.dat is refused
    // although it does not exist. With --id ABC the export reads ABCFILIX.DAT, so VEXFILIX.DAT is
    // then merely a file of an index set. Where the path given leads to an existing file under
    // another spelling or through a link, the message also names that file.
    const Output outputs[] = {
        {{"--output", "{F}/VEXFILIX.DAT"}, itself},
        {{"--format", "sqlite", "--output", "{F}/../VEX/VEXFILIX.DAT"}, itself},
        {{"--output", "{F}/vexfilix.dat"}, itself},
        {{"--output", "{R}/out/jump/../VEXFILIX.DAT"}, itself},
        {{"--output", "{R}/link.csv"}, itself},
        {{"--format", "sqlite", "--output", "{R}/hard.csv"}, itself},
        {{"--output", "{F}/VEXMARLO.DAT"}, of_a_set},
        {{"--format", "sqlite", "--output", "{F}/VEXVOLIX.DAT"}, of_a_set},
        {{"--output", "{F}/DISK.FIL"}, of_a_set},
        {{"--output", "{F}/ABCFILIX.DAT"}, of_a_set},
        {{"--id", "ABC", "--output", "{F}/VEXFILIX.DAT"}, of_a_set},
        {{"--output", "{F}/XYZmarlo.dat"}, of_a_set},
        {{"--output", "{F}/vexgrpix.dat"},
         "' is {F}/VEXGRPIX.DAT, a file of an index set: the export cannot take its place"},
        {{"--output", "{R}/to-vex/Disk.Fil"},
         "' is {F}/DISK.FIL, a file of an index set: the export cannot take its place"},
        {{"--output", "{R}/out/jump/../VEXVOLIX.DAT"},
         "' is {F}/VEXVOLIX.DAT, a file of an index set: the export cannot take its place"},
        {{"--output", "{R}/marlo-link"},
         "' is {F}/VEXMARLO.DAT, a file of an index set: the export cannot take its place"},
        // An index set's name in another folder is only a name.
        {{"--output", "{R}/out/VEXMARLO.DAT"}, ""},
    };
    for (const Output& output : outputs) {
        std::vector<std::string> arguments;
        for (const std::string& argument : output.arguments) arguments.push_back(fill(argument));
        SCOPED_TRACE(arguments.back());
        // Kept before the source folder is appended, since back() would then give the folder
        // instead of the output.
        const std::string asked = arguments.back();
        arguments.push_back(folder());
        const std::string before = folder_state(folder(), world_, "VEX");
        const auto around = world_.snapshot("");
        const RunResult result = run_export(arguments);
        if (output.message.empty()) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(world_.read_file("out/VEXMARLO.DAT"), run_export({folder()}).output);
        } else {
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.errors, usage("'" + asked + fill(output.message)));
            // A refusal must come before anything is created, so the world's root must look the
            // same, with no temporary file in it.
            EXPECT_EQ(world_.snapshot(""), around);
        }
        // Checked after refusals and after the one export that is written, so neither may touch
        // the source folder.
        EXPECT_EQ(folder_state(folder(), world_, "VEX"), before);
    }
}

TEST_F(ExportHost, AnOutputThatIsNoRegularFileIsLeftAsItIs) {
    // As /dev/null is: a file that the finished export must not take the place of.
    ASSERT_EQ(mkfifo(world_.path("pipe").c_str(), 0644), 0);
    // The link is judged by what it leads to, while the message shows the path that the user gave.
    std::filesystem::create_symlink(world_.path("pipe"), world_.path("link"));
    const auto before = world_.snapshot("");
    for (const char* output : {"pipe", "link", "EMPTY"}) {
        SCOPED_TRACE(output);
        const RunResult result = run_export({"--output", world_.path(output), folder()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors, usage("'" + world_.path(output) +
                                       "' is no regular file: the export cannot take its place"));
        EXPECT_EQ(world_.snapshot(""), before);
    }
}

TEST_F(ExportHost, AFullFileSystemLeavesTheOldFileAndNoTemporary) {
    // The descriptions alone come to 200 times 400, or 80,000 bytes, far more than the 16 KiB file
    // system made below; --raw adds still more to each row.
    std::vector<ExportRecord> records(200);
    for (ExportRecord& record : records) record.description = std::string(400, 'd');
    world_.write_file("VEX/VEXFILIX.DAT", support::file_index(records));
    const std::string full = world_.make_dir("full");
    for (const char* format : {"csv", "sqlite"}) {
        SCOPED_TRACE(format);
        // The small file system is mounted over the folder and given an old "out" of four bytes,
        // which the export is then asked to replace. The index lies outside it and stays readable.
        const RunResult result = run_in_namespace(
            "mount -t tmpfs -o size=16k tmpfs \"$dir\" && printf kept > \"$dir/out\"", full,
            {"--format", format, "--raw", "--output", full + "/out", folder()});
        SKIP_WITHOUT_NAMESPACES(result);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors.rfind("quorvel-export: " + full + "/out: ", 0), 0u)
            << result.errors;
        // The two formats fail in different words: the CSV error is the system's text, while the
        // database error is SQLite's own.
        EXPECT_NE(result.errors.find(std::string(format) == "csv" ? "No space left on device"
                                                                  : "disk is full"),
                  std::string::npos)
            << result.errors;
        // The listing shows "out" alone, so the unfinished file was removed, and its contents are
        // still "kept", so the old file was not touched. The export itself printed nothing before
        // them.
        EXPECT_EQ(result.output, "out\nkept");
    }
}

TEST_F(ExportHost, HelpAndVersionInTheHostsForm) {
    const RunResult help = run_export({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the help begins with the usage line.
    EXPECT_EQ(help.output.rfind("Usage: quorvel-export [OPTION]... [SOURCE]...\n", 0), 0u);
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;  // a terminal of 80 columns wraps none
        // Every option that the help names is one the program takes.
        const std::size_t at = line.find("--");
        // Only lines whose first character after the blanks is a dash describe an option; prose
        // that mentions one is passed over. On an empty line both searches find nothing and
        // compare equal, and the second condition skips it.
        if (line.find_first_not_of(' ') != line.find('-') || at == std::string::npos) continue;
        // The option runs from the two dashes to the next blank, or to the end of the line: "  -f,
        // --format FORMAT" yields "--format".
        const std::string option = line.substr(at, line.find(' ', at) - at);
        // An option that needs a value takes the folder's path for it and may fail for that
        // reason. This is why just the words "unrecognized option" are looked for and the status
        // is left unchecked.
        const RunResult tried = run_export({option, world_.path("EMPTY")});
        EXPECT_EQ(tried.errors.find("unrecognized option"), std::string::npos) << option;
    }
    const RunResult version = run_export({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.errors, "");
    // The number comes from the same constant that the test is built with, so a new version needs
    // no change here.
    EXPECT_EQ(version.output.rfind(std::string("quorvel-export (Quorvel) ") +
                                       identity::kVersion + "\nCopyright ",
                                   0),
              0u)
        << version.output;
    EXPECT_NE(version.output.find("\nThere is NO WARRANTY, to the extent permitted by law.\n"),
              std::string::npos);
}

}  // namespace
