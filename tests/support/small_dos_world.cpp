/*
 * Makes the folders and files once, maps the drives onto them, and only then starts the DOS model
 * through reset, which can be called again to restore the current directories without rebuilding
 * the tree.
 */
#include "tests/support/small_dos_world.h"

#include "dos/dos.h"

namespace support {

SmallDosWorld::SmallDosWorld() {
    for (const char* folder : {"c/WP", "c/Work/Sub", "c/Work/PROJECTS", "c/Work/PROJECTSLONGER",
                               "c/Work/V1.OLD", "c/letters", "d/Data/In", "d/X", "outside"}) {
        files().make_dir(folder);
    }
    files().write_file("c/FILE.TXT", "");
    files().write_file("c/Work/NOTES.TXT", "");
    set_drive('C', "c");
    set_drive('D', "d");
    set_drive('E', "e-missing");
    reset();
}

void SmallDosWorld::reset() {
    start("c/Work");
    dos::change_directory("D:\\DATA");
}

}  // namespace support
