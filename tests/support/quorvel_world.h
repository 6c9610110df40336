// A temporary DOS world for running the built program end to end: drive C is root/c and
// drive D root/d; the index set lies in C:\VEX\ beside a link to the program, as a user would
// install it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_world.h"

namespace support {

class QuorvelWorld {
  public:
    QuorvelWorld();

    TempWorld& files() { return world_; }
    // Writes the index set from a make_index_set description into root/<folder>.
    void make_index_set(const std::string& description, const std::string& folder = "c/VEX");
    // Runs the link c/VEX/quorvel from the host folder root/<folder>. Checks that nothing went
    // to standard error and that no file of the index set in c/VEX changed: the work file may
    // only be emptied, and a file that was not there may only be created empty.
    RunResult run(const std::vector<std::string>& arguments, const std::string& folder = "c/WP",
                  const Environment& extra = {}, const std::string& input = "");
    // The same with the standard streams set up as `options` say; standard error is the
    // caller's to check.
    RunResult run_with(const std::vector<std::string>& arguments, const std::string& folder,
                       const Environment& extra, const RunOptions& options);
    // Runs with argv[0] as given instead of the link.
    RunResult run_as(const std::string& argv0, const std::vector<std::string>& arguments,
                     const std::string& folder, const Environment& extra = {});
    Environment environment(const Environment& extra = {}) const;
    // The command line that runs the program with `arguments`, through the test wrapper if one
    // is set.
    std::vector<std::string> command(const std::vector<std::string>& arguments) const;

    // The bytes of every file in root/<folder>, to show that a run changed none of them.
    std::map<std::string, std::string> snapshot(const std::string& folder = "c/VEX") const;

  private:
    TempWorld world_;
};

// What the program prints before the first record line.
std::string banner(const std::string& directory);

}  // namespace support
