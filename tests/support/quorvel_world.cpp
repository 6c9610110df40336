#include "tests/support/quorvel_world.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

QuorvelWorld::QuorvelWorld() {
    for (const char* folder : {"c/VEX", "c/WP/SUB", "c/WPX", "d/DATA"}) world_.make_dir(folder);
    if (symlink(QUORVEL_BIN, world_.path("c/VEX/quorvel").c_str()) != 0) {
        throw std::runtime_error("cannot link the program");
    }
}

void QuorvelWorld::make_index_set(const std::string& description, const std::string& folder) {
    world_.write_file("index.txt", description);
    RunResult made =
        run_program({MAKE_INDEX_SET_BIN, world_.path("index.txt"), world_.path(folder)}, {}, "");
    ASSERT_EQ(made.status, 0) << made.output;
}

Environment QuorvelWorld::environment(const Environment& extra) const {
    Environment environment = {{"QUORVEL_DRIVE_C", world_.path("c")},
                               {"QUORVEL_DRIVE_D", world_.path("d")}};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

RunResult QuorvelWorld::run(const std::vector<std::string>& arguments, const std::string& folder,
                            const Environment& extra, const std::string& input) {
    std::vector<std::string> argv{world_.path("c/VEX/quorvel")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult result = run_program(argv, environment(extra), world_.path(folder), input);
    EXPECT_EQ(result.errors, "");
    return result;
}

RunResult QuorvelWorld::run_as(const std::string& argv0, const std::vector<std::string>& arguments,
                               const std::string& folder, const Environment& extra) {
    std::vector<std::string> argv{argv0};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult result = run_program(argv, environment(extra), world_.path(folder));
    EXPECT_EQ(result.errors, "");
    return result;
}

std::map<std::string, std::string> QuorvelWorld::snapshot(const std::string& folder) const {
    std::map<std::string, std::string> files;
    DIR* dir = opendir(world_.path(folder).c_str());
    if (!dir) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "quorvel") continue;
        files[name] = world_.read_file(folder + "/" + name);
    }
    closedir(dir);
    return files;
}

std::string banner(const std::string& directory) {
    return "\nQuorvel Copyright 2026 the Quorvel developers.  Enter Quorvel /H for help\n"
           "Directory of archived files in " +
           directory + "\n\n";
}
