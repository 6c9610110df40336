/*
 * Gives a test a process cleared of QUORVEL variables and afterwards returns the process to its
 * earlier state. The constructor saves the folder and the variables; set_drive adds drive
 * variables, and start enters the world's folder before starting the DOS layer. The destructor
 * undoes both and starts the layer again on the restored state.
 */
#include "tests/support/dos_world.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "dos/dos.h"

namespace support {
namespace {

bool is_quorvel_variable(const std::string& entry) {
    return entry.rfind("QUORVEL", 0) == 0;
}

}  // namespace

DosWorld::DosWorld() {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) throw std::runtime_error("getcwd");
    saved_folder_ = folder;
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!is_quorvel_variable(text)) continue;
        std::size_t equals = text.find('=');
        saved_variables_.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        names.push_back(text.substr(0, equals));
    }
    // Unsetting waits until the walk is over, because unsetenv may move the entries of environ.
    for (const auto& name : names) unsetenv(name.c_str());
}

DosWorld::~DosWorld() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (is_quorvel_variable(text)) names.push_back(text.substr(0, text.find('=')));
    }
    for (const auto& name : names) unsetenv(name.c_str());
    for (const auto& [name, value] : saved_variables_) setenv(name.c_str(), value.c_str(), 1);
    // A destructor must not throw, so failure aborts. The process leaves the folder before world_,
    // a member, is destroyed.
    if (chdir(saved_folder_.c_str()) != 0) std::abort();
    dos::startup();
}

void DosWorld::set_drive(char letter, const std::string& folder) {
    std::string name = std::string("QUORVEL_DRIVE_") + letter;
    setenv(name.c_str(), world_.path(folder).c_str(), 1);
}

void DosWorld::start(const std::string& folder) {
    if (chdir(world_.path(folder).c_str()) != 0) throw std::runtime_error("chdir " + folder);
    dos::startup();
}

}  // namespace support
