#include "fuzz/disk_world.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/checks.h"
#include "dos/dos.h"
#include "tests/support/temp_world.h"

namespace fuzz {
namespace {

using support::TempWorld;

// "C:\DEEP" and ten levels of "\LEVEL_NN": 97 characters.
constexpr const char* kDeep =
    "c/DEEP/LEVEL_01/LEVEL_02/LEVEL_03/LEVEL_04/LEVEL_05/LEVEL_06/LEVEL_07/LEVEL_08/LEVEL_09/"
    "LEVEL_10";

// Host folders below the world's root.
const std::string kStarts[] = {
    "c/WORK",
    "c",
    "d/DATA",
    "c/WORK/SUB",
    "c/lower",
    "c/A B",
    "c/\xFFNAME",
    kDeep,
    std::string(kDeep) + "/A",
    std::string(kDeep) + "/AB",
    "c/X*Y",
    "c/A\\B",
};
constexpr unsigned kStartCount = sizeof kStarts / sizeof kStarts[0];

TempWorld* world = nullptr;
std::string fuzzer_folder;

void make_link(const char* target, const char* relative) {
    require(symlink(target, world->path(relative).c_str()) == 0, "the world's links are made");
}

// Made once per process, before the first input.
void make_world() {
    // Removed when the process exits; what a crash leaves, fuzz/run removes with its TMPDIR.
    static TempWorld the_world;
    world = &the_world;
    for (const char* folder : {"c/WP", "c/WORK/SUB", "c/VEX", "c/lower", "c/A B", "c/\xFFNAME",
                               "c/X*Y", "c/A\\B", "d/DATA", "d/X"}) {
        world->make_dir(folder);
    }
    const std::string deep = kDeep;
    for (const char* last : {"A", "AB", "ABCDEFGH"}) world->make_dir(deep + "/" + last);
    world->write_file("c/WP/LETTER.DOC", "");
    world->write_file("c/WORK/NOTES.TXT", "");
    world->write_file(deep + "/FILE.TXT", "");
    make_link("WP", "c/LINK");
    make_link("LOOPB", "c/LOOPA");
    make_link("LOOPA", "c/LOOPB");
    make_link("..", "c/WORK/BACK");
    setenv("QUORVEL_DRIVE_C", world->path("c").c_str(), 1);
    setenv("QUORVEL_DRIVE_D", world->path("d").c_str(), 1);
    setenv("QUORVEL_DRIVE_E", world->path("e-missing").c_str(), 1);
    // The world's names are bytes, each one typeable as DOS text: so the texts cross the
    // host's edge unchanged, as in the C locale. fuzz_code_page fuzzes the conversions.
    setenv("QUORVEL_CODEPAGE", "none", 1);
    char folder[4096];
    require(getcwd(folder, sizeof folder) != nullptr, "the fuzzer's folder is known");
    fuzzer_folder = folder;
}

}  // namespace

// Started as the program starts, from a host folder; the host folder is put back at once, so
// that libFuzzer's relative corpus and artifact paths keep working.
void start_at(unsigned choice) {
    const std::string start = world->path(kStarts[choice % kStartCount]);
    require(chdir(start.c_str()) == 0, "every start folder exists");
    dos::startup();
    require(chdir(fuzzer_folder.c_str()) == 0, "the fuzzer's folder is put back");
}

DosState current_dos_state() {
    char directory[1024];
    require(dos::get_current_directory(directory, sizeof directory), "the directory fits 1 KiB");
    return {dos::get_current_drive(), directory};
}

void require_put_back(const DosState& before) {
    const DosState after = current_dos_state();
    if (after.drive == before.drive && after.directory == before.directory) return;
    std::fprintf(stderr, "current directory before: %s, after: %s\n", before.directory.c_str(),
                 after.directory.c_str());
    require(false, "the current drive and its directory are put back");
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_world();
    return 0;
}
