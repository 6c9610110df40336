#include "fuzz/disk_world.h"

#include <unistd.h>

#include <cstdlib>

#include "fuzz/checks.h"
#include "platform/dos.h"
#include "tests/support/temp_world.h"

namespace {

// "C:\DEEP" and ten levels of "\LEVEL_NN": 97 characters.
constexpr const char* kDeep =
    "c/DEEP/LEVEL_01/LEVEL_02/LEVEL_03/LEVEL_04/LEVEL_05/LEVEL_06/LEVEL_07/LEVEL_08/LEVEL_09/"
    "LEVEL_10";
constexpr const char* kDeepDos =
    "C:\\DEEP\\LEVEL_01\\LEVEL_02\\LEVEL_03\\LEVEL_04\\LEVEL_05\\LEVEL_06\\LEVEL_07\\LEVEL_08\\"
    "LEVEL_09\\LEVEL_10";

const std::string kStarts[] = {
    "C:\\WORK",
    "C:\\",
    "D:\\DATA",
    "C:\\WORK\\SUB",
    "C:\\LINK",
    "C:\\A B",
    "C:\\\xFFNAME",
    "C:\\LOWER",
    "C:\\WORK\\BACK\\WORK",
    kDeepDos,
    std::string(kDeepDos) + "\\A",
    std::string(kDeepDos) + "\\AB",
};
constexpr unsigned kStartCount = sizeof kStarts / sizeof kStarts[0];

TempWorld* world = nullptr;

void make_link(const char* target, const char* relative) {
    require(symlink(target, world->path(relative).c_str()) == 0, "the world's links are made");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Removed when the process exits; what a crash leaves, fuzz/run removes with its TMPDIR.
    static TempWorld the_world;
    world = &the_world;
    for (const char* folder :
         {"c/WP", "c/WORK/SUB", "c/VEX", "c/A B", "c/\xFFNAME", "c/lower", "d/DATA", "d/X"}) {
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
    return 0;
}

// The host folder stays where libFuzzer was started, so that relative corpus and artifact
// paths keep working; the start lies under no drive and is set through the DOS layer instead.
void start_at(unsigned choice) {
    dos::startup();
    const std::string& start = kStarts[choice % kStartCount];
    require(dos::change_directory(start.c_str()) == 0, "every start directory exists");
    dos::select_drive(start[0] - 'A');
}

DosState current_dos_state() {
    char directory[1024];
    require(dos::get_current_directory(directory, sizeof directory), "the directory fits 1 KiB");
    return {dos::get_current_drive(), directory};
}
