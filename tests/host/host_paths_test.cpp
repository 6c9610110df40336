// The host path texts of both styles, tried on whichever host the tests run on: the Windows
// rules of drives, shares and either slash are checked on Linux as well as under wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

using host::PathStyle;

namespace {

constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr PathStyle kWindows = PathStyle::kWindows;

// The root of C:\WP is 3 long: letter, colon and slash. That of \\srv\share\WP is 2 + 3 + 1 + 5 +
// 1 = 12, or 11 where no slash follows the share. Zero means the path is not absolute: C:WP and
// \WP still depend on a current folder or drive, and a share needs both its server and its own
// name.
TEST(HostPaths, TheRootOfAPathInEitherStyle) {
    const struct {
        PathStyle style;
        const char* path;
        std::size_t root;
    } cases[] = {
        {kPosix, "/", 1},           {kPosix, "/srv/arch", 1},  {kPosix, "srv/arch", 0},
        {kPosix, "C:\\WP", 0},      {kPosix, "", 0},           {kWindows, "C:\\WP", 3},
        {kWindows, "c:/wp", 3},     {kWindows, "Z:\\", 3},     {kWindows, "C:WP", 0},
        {kWindows, "\\WP", 0},      {kWindows, "1:\\WP", 0},   {kWindows, "\\\\srv\\share\\WP", 12},
        {kWindows, "//srv/share", 11}, {kWindows, "\\\\srv\\", 0}, {kWindows, "\\\\\\share", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.style == kWindows ? " (Windows)" : " (POSIX)"));
        EXPECT_EQ(host::root_length(c.path, c.style), c.root);
    }
}

TEST(HostPaths, FoldingJoiningAndTheLastName) {
    // Absolute paths need no current folder, so the host's own is never asked for.
    EXPECT_EQ(host::make_absolute("/a/./b/../c//d/", kPosix), "/a/c/d");
    EXPECT_EQ(host::make_absolute("/../..", kPosix), "/");
    // Either slash parts names in the Windows style and comes out as a backslash; the drive letter
    // keeps its case.
    EXPECT_EQ(host::make_absolute("c:/a\\.\\b/..\\c", kWindows), "c:\\a\\c");
    EXPECT_EQ(host::make_absolute("C:\\..", kWindows), "C:\\");
    EXPECT_EQ(host::make_absolute("\\\\srv\\share\\x\\..\\y", kWindows), "\\\\srv\\share\\y");
    EXPECT_EQ(host::join("/a", "b", kPosix), "/a/b");
    EXPECT_EQ(host::join("/", "b", kPosix), "/b");
    EXPECT_EQ(host::join("C:\\", "b", kWindows), "C:\\b");
    EXPECT_EQ(host::join("C:\\a", "b", kWindows), "C:\\a\\b");
    // A folder that already ends in a separator gets no second one, and the slash it has is not
    // turned round.
    EXPECT_EQ(host::join("C:\\a/", "b", kWindows), "C:\\a/b");
    EXPECT_EQ(host::file_name("/a/b.txt", kPosix), "b.txt");
    // On POSIX a backslash is an ordinary character, so this whole text is one name.
    EXPECT_EQ(host::file_name("a\\b.txt", kPosix), "a\\b.txt");
    EXPECT_EQ(host::file_name("C:\\a/b.txt", kWindows), "b.txt");
    EXPECT_TRUE(host::is_plain_name("a\\b", kPosix));
    EXPECT_FALSE(host::is_plain_name("a\\b", kWindows));
    EXPECT_FALSE(host::is_plain_name("..", kPosix));
}

// Names are compared whole, so /dos/cd is not below /dos/c although the text starts alike. A
// folder counts as below itself, with no names left over.
TEST(HostPaths, NamesBelowAFolderWithTheHostsOwnRuleOfCase) {
    const struct {
        PathStyle style;
        const char* folder;
        const char* path;
        bool below;
        std::vector<std::string> names;
    } cases[] = {
        {kPosix, "/dos/c", "/dos/c/WP/Sub", true, {"WP", "Sub"}},
        {kPosix, "/dos/c", "/dos/c", true, {}},
        {kPosix, "/dos/c", "/dos/C/WP", false, {}},
        {kPosix, "/dos/c", "/dos/cd/WP", false, {}},
        {kPosix, "/dos/c", "dos/c/WP", false, {}},
        {kWindows, "C:\\Dos\\C", "c:/dos/c/WP", true, {"WP"}},
        {kWindows, "C:\\Dos", "D:\\Dos\\WP", false, {}},
        // A share's root is the same with or without its closing backslash.
        {kWindows, "\\\\srv\\share", "\\\\SRV\\Share\\a\\b", true, {"a", "b"}},
        {kWindows, "\\\\srv\\share\\", "\\\\srv\\share", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " over " + c.path);
        std::vector<std::string> names;
        EXPECT_EQ(host::names_below(c.folder, c.path, &names, c.style), c.below);
        // What names holds after a false answer is not fixed by this test.
        if (c.below) {
            EXPECT_EQ(names, c.names);
        }
    }
}

TEST(HostPaths, DrivesOfTheirOwnOnWindowsOnly) {
    EXPECT_EQ(host::root_folder(kPosix), "/");
    EXPECT_EQ(host::root_folder(kWindows), "C:\\");
    // Drives count from zero at A, so D is 3 and Z is 25.
    EXPECT_EQ(host::native_drive_folder(3, kWindows), "D:\\");
    EXPECT_EQ(host::native_drive_folder(25, kWindows), "Z:\\");
    EXPECT_EQ(host::native_drive_folder(3, kPosix), "");
    EXPECT_TRUE(host::same_name("Work", "WORK", kWindows));
    EXPECT_FALSE(host::same_name("Work", "WORK", kPosix));
}

}  // namespace
