/*
 * Checks, over a table of program paths, that find_program_dir writes the directory part with its
 * closing backslash, or an empty string where no backslash counts.
 */
#include "index_set/index_set.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_limits.h"

using index_set::find_program_dir;

namespace {

TEST(FindProgramDir, UpToTheLastBackslashAfterTheFirstCharacter) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"C:\\TOOLS\\QUORVEL.EXE", "C:\\TOOLS\\"},
        {"C:\\QUORVEL.EXE", "C:\\"},
        {"C:\\A\\B\\C\\Q", "C:\\A\\B\\C\\"},
        {"QUORVEL.EXE", ""},
        {"\\QUORVEL.EXE", ""},  // the first character is never examined
        {"C:QUORVEL.EXE", ""},  // nor does the colon separate
        {"C:/TOOLS/QUORVEL", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Filled beforehand so that the cases expecting an empty result fail if the call leaves
        // the buffer untouched.
        char dir[dos::kDosPathSize] = "stale";
        find_program_dir(c.path, dir);
        EXPECT_STREQ(dir, c.dir);
    }
}

}  // namespace
