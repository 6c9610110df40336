#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmdline/path_resolution.h"
#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "tests/support/small_dos_world.h"

using cmdline::resolve_filespec;
using dos::kDosNameSize;
using dos::kDosPathSize;
using support::SmallDosWorld;

namespace resolve = cmdline::resolve;

namespace {

constexpr const char* kUnwritten = "(unwritten)";

class ResolveTest : public ::testing::Test {
  protected:

    std::string current_directory() {
        char text[kDosPathSize];
        EXPECT_TRUE(dos::get_current_directory(text, sizeof text));
        return text;
    }

    SmallDosWorld world_;
};

struct ResolveCase {
    const char* input;
    const char* directory;  // kUnwritten: the output is left as it was
    const char* pattern;
    int result;
    const char* d_afterwards;  // drive D's directory after the call
};

TEST_F(ResolveTest, ResolvesAsDosDoesAndPutsTheStartingStateBack) {
    const ResolveCase cases[] = {
        {"", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        {"C:\\WP", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"\\WP", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\WP\\", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\WP\\*.DOC", "C:\\WP", "*.DOC", 0, "D:\\DATA"},
        {"*.DOC", "C:\\WORK", "*.DOC", 0, "D:\\DATA"},
        {"SUB", "C:\\WORK\\SUB", "*.*", 0, "D:\\DATA"},
        {"SUB\\", "C:\\WORK\\SUB", "*.*", 0, "D:\\DATA"},
        {"WP", "C:\\WORK", "WP", 0, "D:\\DATA"},
        {"C:\\OLD", "C:\\", "OLD", 0, "D:\\DATA"},
        {"C:\\", "C:\\", "*.*", 0, "D:\\DATA"},
        {"\\", "C:\\", "*.*", 0, "D:\\DATA"},
        {".", "C:\\", "*.*", 0, "D:\\DATA"},
        {"..", "C:\\", "*.*", 0, "D:\\DATA"},
        {"..\\*.C", "C:\\", "*.C", 0, "D:\\DATA"},
        {"C:.", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        {"D:", "D:\\DATA", "*.*", 0, "D:\\DATA"},
        {"D:*.TXT", "D:\\DATA", "*.TXT", 0, "D:\\DATA"},
        {"D:\\X\\*.*", "D:\\X", "*.*", 0, "D:\\X"},
        {"D:\\", "D:\\", "*.*", 0, "D:\\"},
        {"C:\\NOSUCH\\X.TXT", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"C:\\OLD\\", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"C:\\WP\\ABCDEFGHIJ.TXT", "C:\\WP", kUnwritten, -1, "D:\\DATA"},
        {"Q:*.*", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        {"Q:\\X", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        // Beyond the table: a lower-case host folder, ".." inside a path, a file named as the
        // last component, a drive whose folder is missing, wildcards in a directory part.
        {"C:\\LETTERS\\*.DOC", "C:\\LETTERS", "*.DOC", 0, "D:\\DATA"},
        {"LETTERS", "C:\\WORK", "LETTERS", 0, "D:\\DATA"},
        {"C:\\WORK\\SUB\\..\\..\\WP\\*.DOC", "C:\\WP", "*.DOC", 0, "D:\\DATA"},
        {"SUB\\..\\..\\..\\WP", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"NOTES.TXT", "C:\\WORK", "NOTES.TXT", 0, "D:\\DATA"},
        {"D:..", "D:\\", "*.*", 0, "D:\\"},
        {"E:\\X", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"E:*.*", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        {"C:\\W*\\X.DOC", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"C:\\WP?\\", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        // Change directory folds the text first, as DOS does.
        {"C:\\NOSUCH\\..\\WP", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\WP\\NOSUCH\\..", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\\\WP", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\NOSUCH\\..\\WP\\*.DOC", "C:\\WP", "*.DOC", 0, "D:\\DATA"},
        {"C:\\WORK\\SUB\\..", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        // An entry that only begins with the name is not the name.
        {"C:\\WPX", "C:\\", "WPX", 0, "D:\\DATA"},
        {"C:\\WPX\\*.*", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        // A name that names no folder as typed is cut to 8.3, as DOS cuts it; the host's own
        // long name still comes first.
        {"C:\\WORK\\PROJECTSXYZ", "C:\\WORK\\PROJECTS", "*.*", 0, "D:\\DATA"},
        {"C:\\WORK\\PROJECTSXYZ\\*.DOC", "C:\\WORK\\PROJECTS", "*.DOC", 0, "D:\\DATA"},
        {"PROJECTSXYZ\\", "C:\\WORK\\PROJECTS", "*.*", 0, "D:\\DATA"},
        {"C:\\WORK\\PROJECTSLONGER", "C:\\WORK\\PROJECTSLONGER", "*.*", 0, "D:\\DATA"},
        {"C:\\WORK\\V1.OLDER", "C:\\WORK\\V1.OLD", "*.*", 0, "D:\\DATA"},
        {"C:\\WORK\\V1.OLDER\\..\\SUB", "C:\\WORK\\SUB", "*.*", 0, "D:\\DATA"},
        {"C:\\WP.", "C:\\WP", "*.*", 0, "D:\\DATA"},
        {"C:\\WP.\\*.DOC", "C:\\WP", "*.DOC", 0, "D:\\DATA"},
        {"SUB.", "C:\\WORK\\SUB", "*.*", 0, "D:\\DATA"},
        {"D:\\DATA.\\X.TXT", "D:\\DATA", "X.TXT", 0, "D:\\DATA"},
        // Cut, a name that is still not there is not there; a second dot is no 8.3 name.
        {"C:\\WORK\\PROJECTXYZ", "C:\\WORK", "PROJECTXYZ", 0, "D:\\DATA"},
        {"C:\\WORK\\V1.OLD.X", "C:\\WORK", "V1.OLD.X", 0, "D:\\DATA"},
        {"C:\\WORK\\V1.OLD.X\\*.*", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        // A drive that is no letter is a drive that does not exist.
        {"1:\\", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"?:\\X", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"@:\\X", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"{:\\", kUnwritten, kUnwritten, -1, "D:\\DATA"},
        {"1:*.*", "C:\\WORK", "*.*", 0, "D:\\DATA"},
        {"@:", "C:\\WORK", "*.*", 0, "D:\\DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("input: ") + c.input);
        ASSERT_EQ(dos::change_directory("D:\\DATA"), 0);
        char directory[kDosPathSize] = "(unwritten)";
        char pattern[kDosNameSize] = "(unwritten)";
        EXPECT_EQ(resolve_filespec(c.input, directory, pattern), c.result);
        EXPECT_STREQ(directory, c.directory);
        EXPECT_STREQ(pattern, c.pattern);
        EXPECT_EQ(dos::get_current_drive(), 'C' - 'A');
        EXPECT_EQ(current_directory(), "C:\\WORK");
        dos::select_drive('D' - 'A');
        EXPECT_EQ(current_directory(), c.d_afterwards);
        dos::select_drive('C' - 'A');
    }
}

TEST_F(ResolveTest, TheInputAndTheDirectoryMayShareABuffer) {
    char text[kDosPathSize] = "SUB";
    char pattern[kDosNameSize];
    EXPECT_EQ(resolve_filespec(text, text, pattern), 0);
    EXPECT_STREQ(text, "C:\\WORK\\SUB");
}

TEST_F(ResolveTest, InputBeyondTheBuffersFailsCleanly) {
    char directory[kDosPathSize] = "(unwritten)";
    char pattern[kDosNameSize] = "(unwritten)";
    // 95 characters: no room for a drive prefix and "*.*".
    const std::string too_long = "\\WP\\" + std::string(91, 'A');
    EXPECT_EQ(resolve_filespec(too_long.c_str(), directory, pattern), resolve::kTooLong);
    EXPECT_STREQ(directory, kUnwritten);
    // 94 characters still fit: C:\WP exists, so the name is only a (too long) pattern.
    const std::string longest = "\\WP\\" + std::string(90, 'A');
    EXPECT_EQ(resolve_filespec(longest.c_str(), directory, pattern), -1);
    EXPECT_STREQ(directory, "C:\\WP");
    EXPECT_STREQ(pattern, kUnwritten);
    EXPECT_EQ(current_directory(), "C:\\WORK");
}

TEST_F(ResolveTest, ADirectoryThatDoesNotFitIsTooLongNeverAnotherDirectory) {
    // C:\ and three folders make a current directory of 98 characters.
    std::string deep = "c";
    std::string dos_deep = "C:";
    for (int i = 0; i < 3; ++i) {
        const std::string name(31, static_cast<char>('K' + i));
        deep += "/" + name;
        dos_deep += "\\" + name;
    }
    world_.files().make_dir(deep + "/SUBDIRNAME");
    world_.start(deep);
    ASSERT_EQ(dos_deep.size(), 98u);
    char directory[kDosPathSize] = "(unwritten)";
    char pattern[kDosNameSize] = "(unwritten)";
    // A bare drive: the current directory, though "\*.*" behind it would not fit 99.
    EXPECT_EQ(resolve_filespec("C:", directory, pattern), 0);
    EXPECT_EQ(directory, dos_deep);
    EXPECT_STREQ(pattern, "*.*");
    for (const char* input : {"SUBDIRNAME", "SUBDIRNAME\\*.TXT", "SUBDIRNAME\\"}) {
        SCOPED_TRACE(input);
        std::strcpy(directory, kUnwritten);
        std::strcpy(pattern, kUnwritten);
        EXPECT_EQ(resolve_filespec(input, directory, pattern), resolve::kTooLong);
        EXPECT_STREQ(directory, kUnwritten);
        EXPECT_STREQ(pattern, kUnwritten);
        EXPECT_EQ(current_directory(), dos_deep);
    }
}

TEST_F(ResolveTest, AHostFolderNamedAsNoDosPathCanBeIsStillPutBack) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows folder names hold no wildcard or backslash";
#endif
    // Host names may hold what a DOS path cannot: wildcards, a backslash.
    for (const char* folder : {"c/X*Y", "c/A\\B", "c/Q?"}) {
        SCOPED_TRACE(folder);
        world_.files().make_dir(folder);
        world_.start(folder);
        const std::string here = current_directory();
        for (const char* input : {"..", "..\\*.*", "\\WP", "", "NOTES.TXT", "D:\\X"}) {
            SCOPED_TRACE(input);
            char directory[kDosPathSize];
            char pattern[kDosNameSize];
            resolve_filespec(input, directory, pattern);
            EXPECT_EQ(dos::get_current_drive(), 'C' - 'A');
            EXPECT_EQ(current_directory(), here);
            // Still the same folder on the host, not only the same text.
            EXPECT_EQ(dos::change_directory(".."), 0);
            EXPECT_EQ(current_directory(), "C:\\");
            world_.start(folder);
        }
    }
}

TEST_F(ResolveTest, ACurrentDirectoryTooLongForTheBuffersFailsCleanly) {
    // Host folders deep enough that C's current directory needs more than 99 characters.
    std::string deep = "c/WORK";
    for (int i = 0; i < 5; ++i) deep += "/" + std::string(20, static_cast<char>('K' + i));
    world_.files().make_dir(deep);
    world_.start(deep);
    char directory[kDosPathSize] = "(unwritten)";
    char pattern[kDosNameSize] = "(unwritten)";
    EXPECT_EQ(resolve_filespec("", directory, pattern), resolve::kTooLong);
    EXPECT_EQ(resolve_filespec("..", directory, pattern), resolve::kTooLong);
    EXPECT_STREQ(directory, kUnwritten);
    EXPECT_EQ(dos::change_directory("\\WP"), 0);  // the layer still works from there
}

}  // namespace
