// Archives where they really lie: index sets the user may only read, on a read-only medium,
// and in a folder that several people list at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::RunOptions;
using support::RunResult;

namespace fs = std::filesystem;

namespace {

const std::string kIndex = "[record]\nname = ONE.TXT\nsize = 5\ndirectory = C:\\WP\\\n";
const std::string kListing = banner("C:\\WP\\") +
                             "ONE      TXT         5 03-15-94 10:30a   Active C:\\WP\\\n"
                             "     1 file(s)        5 bytes\n";
const char* const kIndexFiles[] = {"VEXMARLO.DAT", "VEXVOLIX.DAT", "VEXFILIX.DAT", "VEXGRPIX.DAT"};
constexpr char kWorkFile[] = "DISK.FIL";
constexpr char kUnprivilegedUser[] = "nobody";
constexpr char kUnprivilegedGroup[] = "nogroup";

std::string stamp_text(const timespec& time) {
    return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

// Every entry of the folder and the folder itself: bytes, size, mode, links and the times
// that a write, a truncation or a new entry would move.
std::map<std::string, std::string> state_of(QuorvelWorld& world, const std::string& folder) {
    std::map<std::string, std::string> state = world.snapshot(folder);
    std::vector<std::string> names = {"."};
    for (const auto& entry : state) names.push_back(entry.first);
    for (const std::string& name : names) {
        struct stat info;
        const std::string path = world.files().path(folder + "/" + name);
        if (lstat(path.c_str(), &info) != 0) continue;
        state[name + " (stat)"] = "size " + std::to_string(info.st_size) + " mode " +
                                  std::to_string(info.st_mode) + " links " +
                                  std::to_string(info.st_nlink) + " modified " +
                                  stamp_text(info.st_mtim) + " changed " + stamp_text(info.st_ctim);
    }
    return state;
}

// A user without privileges must reach the program and the world: the program is copied in
// (the build folder may lie where that user cannot go) and every folder made enterable.
bool open_world_to_everyone(QuorvelWorld& world, std::string* why_not) {
    const fs::path program = world.files().path("c/VEX/quorvel");
    std::error_code error;
    fs::remove(program, error);
    fs::copy_file(QUORVEL_BIN, program, error);
    if (error) {
        *why_not = "cannot copy the program: " + error.message();
        return false;
    }
    chmod(program.c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(world.files().root())) {
        if (entry.is_directory()) chmod(entry.path().c_str(), 0755);
    }
    chmod(world.files().root().c_str(), 0755);
    for (fs::path folder = fs::path(world.files().root()).parent_path();;
         folder = folder.parent_path()) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) {
            *why_not = "the test's temporary folder lies in " + folder.string() +
                       ", which other users cannot enter; set TMPDIR to a folder they can";
            return false;
        }
        if (folder == folder.parent_path()) return true;
    }
}

// Runs the program as the unprivileged user where this process may become one; a process
// without root privileges is such a user already.
bool unprivileged_command(std::vector<std::string>* prefix, std::string* why_not) {
    prefix->clear();
    if (geteuid() != 0) return true;
    const std::vector<std::string> setpriv = {
        "/usr/bin/setpriv", std::string("--reuid=") + kUnprivilegedUser,
        std::string("--regid=") + kUnprivilegedGroup, "--clear-groups"};
    std::vector<std::string> probe_command = setpriv;
    probe_command.push_back("/bin/true");
    RunResult probe = support::run_program(probe_command, {}, "/");
    if (probe.status != 0) {
        *why_not = "running as root, and setpriv cannot become " + std::string(kUnprivilegedUser) +
                   ": " + probe.errors;
        return false;
    }
    *prefix = setpriv;
    return true;
}

// `mode` as the unprivileged user meets it: its bits for others, which are also the owner's
// where that user is this process, the files' owner.
void set_mode(QuorvelWorld& world, const std::string& relative, mode_t mode) {
    if (geteuid() != 0) mode = (mode & ~static_cast<mode_t>(0700)) | ((mode & 07) << 6);
    ASSERT_EQ(chmod(world.files().path(relative).c_str(), mode), 0) << relative;
}

TEST(ReadOnlyIndexSet, ListsForAUserWhoMayOnlyReadItAndChangesNothing) {
    struct Case {
        const char* what;
        mode_t folder_mode;  // of C:\VEX, which the tester owns
        mode_t file_mode;    // of each index file
        mode_t file_index_mode;
        const char* work_file;  // its content; nullptr: there is none
        mode_t work_file_mode;
        const char* missing;  // an index file removed first
        std::string output;
        int status;
        bool work_file_emptied;  // the user may write it, so it is emptied as always
    } cases[] = {
        {"files the user may only read", 0755, 0644, 0644, "old", 0644, nullptr, kListing, 0,
         false},
        {"no work file, in a folder the user may not write", 0755, 0644, 0644, nullptr, 0, nullptr,
         kListing, 0, false},
        {"writable files in a folder the user may not write", 0755, 0666, 0666, nullptr, 0, nullptr,
         kListing, 0, false},
        {"a work file the user may not write, in a folder they may", 0777, 0666, 0666, "old", 0644,
         nullptr, kListing, 0, false},
        {"only the file index read-only", 0777, 0666, 0644, "old", 0666, nullptr, kListing, 0,
         true},
        // What the user may not make is not made: the archive is then incomplete.
        {"a missing index file in a folder the user may not write", 0755, 0644, 0644, nullptr, 0,
         "VEXGRPIX.DAT", "Error creating group index file...", 8, false},
        {"an options file the user may not read", 0755, 0600, 0644, nullptr, 0, nullptr,
         "Error opening options/status file", 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(kIndex);
        std::string why_not;
        RunOptions options;
        if (!open_world_to_everyone(world, &why_not) ||
            !unprivileged_command(&options.started_through, &why_not)) {
            GTEST_SKIP() << why_not;
        }
        if (c.work_file) {
            world.files().write_file(std::string("c/VEX/") + kWorkFile, c.work_file);
            set_mode(world, std::string("c/VEX/") + kWorkFile, c.work_file_mode);
        }
        if (c.missing) std::remove(world.files().path(std::string("c/VEX/") + c.missing).c_str());
        for (const char* file : kIndexFiles) {
            if (c.missing && std::string(file) == c.missing) continue;
            set_mode(world, std::string("c/VEX/") + file, c.file_mode);
        }
        set_mode(world, "c/VEX/VEXFILIX.DAT", c.file_index_mode);
        set_mode(world, "c/VEX", c.folder_mode);
        auto before = state_of(world, "c/VEX");
        RunResult result = world.run_with({}, "c/WP", {}, options);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, "");
        auto after = state_of(world, "c/VEX");
        if (c.work_file_emptied) {
            EXPECT_EQ(after[kWorkFile], "");
            for (auto* state : {&before, &after}) {
                state->erase(kWorkFile);
                state->erase(std::string(kWorkFile) + " (stat)");
            }
        }
        EXPECT_EQ(after, before);
        chmod(world.files().path("c/VEX").c_str(), 0755);
    }
}

// A read-only bind mount of C:\VEX in a user namespace of its own, made by unshare; the
// program runs in it.
std::vector<std::string> read_only_mount_command(const std::string& folder) {
    return {"/usr/bin/unshare",
            "-rm",
            "/bin/sh",
            "-c",
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
            folder};
}

TEST(ReadOnlyIndexSet, ListsFromAReadOnlyMediumAndChangesNothing) {
    struct Case {
        const char* what;
        const char* work_file;
        const char* missing;
        std::string output;
        int status;
    } cases[] = {
        {"a work file with content", "old", nullptr, kListing, 0},
        {"no work file", nullptr, nullptr, kListing, 0},
        {"a missing index file", "old", "VEXVOLIX.DAT", "Error creating volume index file...", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(kIndex);
        RunOptions options;
        options.started_through = read_only_mount_command(world.files().path("c/VEX"));
        std::vector<std::string> probe = options.started_through;
        probe.push_back("/bin/true");
        RunResult probed = support::run_program(probe, {}, "/");
        if (probed.status != 0) {
            GTEST_SKIP() << "this machine allows no read-only bind mount in a user namespace: "
                         << probed.errors;
        }
        if (c.work_file) world.files().write_file(std::string("c/VEX/") + kWorkFile, c.work_file);
        if (c.missing) std::remove(world.files().path(std::string("c/VEX/") + c.missing).c_str());
        const auto before = state_of(world, "c/VEX");
        RunResult result = world.run_with({}, "c/WP", {}, options);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(state_of(world, "c/VEX"), before);
    }
}

struct StartedRun {
    pid_t pid = -1;
    int output = -1;  // the reading end of its standard output and error
};

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// `count` runs of `argv`, held at the start line until all are forked, then let go at once.
std::vector<RunResult> run_at_once(int count, const std::vector<std::string>& argv,
                                   const support::Environment& environment,
                                   const std::string& folder) {
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : environment) env_texts.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& text : env_texts) envp.push_back(&text[0]);
    envp.push_back(nullptr);
    std::vector<std::string> arg_texts = argv;
    for (auto& text : arg_texts) args.push_back(&text[0]);
    args.push_back(nullptr);
    int start_line[2];
    if (pipe(start_line) != 0) return {};
    std::vector<StartedRun> runs(static_cast<std::size_t>(count));
    for (StartedRun& run : runs) {
        int out[2];
        if (pipe(out) != 0) break;
        run.pid = fork();
        if (run.pid == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            close(start_line[1]);
            char go = 0;
            while (read(start_line[0], &go, 1) < 0 && errno == EINTR) {
            }
            if (chdir(folder.c_str()) != 0) _exit(126);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        run.output = out[0];
    }
    close(start_line[0]);
    close(start_line[1]);  // the start: every waiting read ends now
    std::vector<RunResult> results;
    for (StartedRun& run : runs) {
        if (run.pid <= 0) continue;
        RunResult result;
        result.output = read_all(run.output);
        int wait_status = 0;
        while (waitpid(run.pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
        result.status =
            WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        results.push_back(result);
    }
    return results;
}

TEST(SharedFolder, RunsStartedAtOnceOnMissingIndexFilesAllList) {
    // The race is lost a few times in a hundred; under a checker (valgrind) each run takes a
    // second of processor time, and a few rounds show that the runs are sound.
    const int rounds = std::getenv("QUORVEL_TEST_WRAPPER") ? 2 : 40;
    constexpr int kRunsAtOnce = 12;
    QuorvelWorld world;
    world.make_index_set(kIndex);
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char* file : {"VEXVOLIX.DAT", "VEXGRPIX.DAT"}) {
            std::remove(world.files().path(std::string("c/VEX/") + file).c_str());
        }
        const std::vector<RunResult> results = run_at_once(
            kRunsAtOnce, world.command({}), world.environment(), world.files().path("c/WP"));
        ASSERT_EQ(results.size(), static_cast<std::size_t>(kRunsAtOnce));
        for (const RunResult& result : results) {
            if (result.output == kListing && result.status == 0) continue;
            if (++failed > 3) continue;
            ADD_FAILURE() << "round " << round << ", status " << result.status << ":\n"
                          << result.output;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << rounds * kRunsAtOnce << " runs";
    EXPECT_EQ(world.files().read_file("c/VEX/VEXVOLIX.DAT"), "");
}

}  // namespace
