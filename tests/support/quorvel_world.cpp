/*
 * Sets up a folder tree with the program linked into c/VEX and runs it there as a child process.
 * `run` goes through `run_with`, which compares c/VEX before and after the child, and adds the
 * check that standard error is empty; `run_as` checks standard error but makes no comparison. All
 * three build the drive variables with `environment`, so the child finds its drives inside the
 * temporary tree.
 */
#include "tests/support/quorvel_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace support {

namespace fs = std::filesystem;

namespace {

// The program as it lies in C:\VEX\, and the name by which it is run (Windows finds the
// program file by adding the suffix).
constexpr char kProgramFile[] = "quorvel" QUORVEL_EXE_SUFFIX;
constexpr char kProgramRun[] = "c/VEX/quorvel";

}  // namespace

// A link on POSIX, where argv[0] is the link; a hard link (else a copy) on Windows, where the
// program knows only the file it was loaded from.
QuorvelWorld::QuorvelWorld() {
    // The run helpers start in one of these folders by default or by name, so they must exist
    // before the first run.
    for (const char* folder : {"c/VEX", "c/WP/SUB", "c/WPX", "d/DATA"}) world_.make_dir(folder);
    const fs::path program = fs::u8path(world_.path(std::string("c/VEX/") + kProgramFile));
    std::error_code error;
    // An empty suffix is taken to mean a POSIX host.
    if (QUORVEL_EXE_SUFFIX[0] == '\0') {
        fs::create_symlink(QUORVEL_BIN, program, error);
    } else {
        fs::create_hard_link(QUORVEL_BIN, program, error);
        // A hard link cannot cross volumes, so a copy is tried next. It overwrites `error`, and
        // the check below then judges the last attempt alone.
        if (error) fs::copy_file(QUORVEL_BIN, program, error);
    }
    if (error) throw std::runtime_error("cannot link the program");
}

void QuorvelWorld::make_index_set(const std::string& description, const std::string& folder) {
    world_.write_file("index.txt", description);
    RunResult made =
        run_program({MAKE_INDEX_SET_BIN, world_.path("index.txt"), world_.path(folder)}, {}, "");
    // ASSERT leaves only this function; the calling test goes on unless it checks for the failure
    // itself.
    ASSERT_EQ(made.status, 0) << made.errors;
}

Environment QuorvelWorld::environment(const Environment& extra) const {
    Environment environment = {{"QUORVEL_DRIVE_C", world_.path("c")},
                               {"QUORVEL_DRIVE_D", world_.path("d")}};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

namespace {

// Walks both snapshots, because each direction shows something different: from `after` come new
// and changed files, from `before` the removed ones.
void expect_index_set_kept(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    for (const auto& [name, content] : after) {
        const auto was = before.find(name);
        // A new file must be empty. DISK.FIL may be empty whatever it held before, but if it has
        // content it goes to the other branch and must be unchanged. Another file that went from
        // 10 bytes to 0 fails there.
        if (was == before.end() || (name == "DISK.FIL" && content.empty())) {
            EXPECT_EQ(content, "") << name << " was made with content";
        } else {
            EXPECT_TRUE(content == was->second) << name << " changed";
        }
    }
    for (const auto& [name, content] : before) {
        EXPECT_EQ(after.count(name), 1u) << name << " was removed";
    }
}

}  // namespace

RunResult QuorvelWorld::run(const std::vector<std::string>& arguments, const std::string& folder,
                            const Environment& extra, const std::string& input) {
    RunOptions options;
    options.input = input;
    RunResult result = run_with(arguments, folder, extra, options);
    EXPECT_EQ(result.errors, "");
    return result;
}

RunResult QuorvelWorld::run_with(const std::vector<std::string>& arguments,
                                 const std::string& folder, const Environment& extra,
                                 const RunOptions& options) {
    // The starting command, if there is one, goes in front and receives the program's whole
    // command line as its arguments.
    std::vector<std::string> argv = options.started_through;
    const std::vector<std::string> program = command(arguments);
    argv.insert(argv.end(), program.begin(), program.end());
    // Must be taken before the child starts, or its changes would be in both snapshots.
    const auto before = snapshot();
    RunResult result = run_program(argv, environment(extra), world_.path(folder), options);
    expect_index_set_kept(before, snapshot());
    return result;
}

std::vector<std::string> QuorvelWorld::command(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = program_command(world_.path(kProgramRun));
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

RunResult QuorvelWorld::run_as(const std::string& argv0, const std::vector<std::string>& arguments,
                               const std::string& folder, const Environment& extra) {
    std::vector<std::string> argv = program_command(argv0);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult result = run_program(argv, environment(extra), world_.path(folder));
    EXPECT_EQ(result.errors, "");
    return result;
}

std::map<std::string, std::string> QuorvelWorld::snapshot(const std::string& folder) const {
    std::map<std::string, std::string> files = world_.snapshot(folder);
    // The program's own entry is dropped, so the snapshot compares data files and not the
    // executable.
    files.erase(kProgramFile);
    return files;
}

// The text must match the program's output byte for byte, including the leading newline and the
// blank line after the directory.
std::string banner(const std::string& directory) {
    return "\nQuorvel Copyright 2026 the Quorvel developers.  Enter Quorvel /H for help\n"
           "Directory of archived files in " +
           directory + "\n\n";
}

}  // namespace support
