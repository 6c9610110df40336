/*
 * Runs the DOS-style path, file, date and key services and the console output against real host
 * folders, pipes and pseudo-terminals. The path and file tests lay out folders, bind drive letters
 * to them and start the world before they call the services, then compare the answers with
 * DOS-form texts and with what lies on the host disk. Environment variables, the current drive,
 * standard input, the terminal flag and the code page belong to the whole process, so tests
 * rebuild them or put them back. Tests that need a terminal, or an output pipe of their own, fork
 * a child and keep in step with it through pipes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/code_page.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "tests/support/dos_world.h"
#include "tests/support/small_dos_world.h"

using support::DosWorld;
using support::SmallDosWorld;
using support::TempWorld;

namespace {

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure the
// caller still gets a text to compare, so its own check fails as well.
std::string current_directory() {
    char text[dos::kDosPathSize];
    EXPECT_TRUE(dos::get_current_directory(text, sizeof text));
    return text;
}

// The current directory of another drive, leaving the current drive as it was.
std::string directory_of(char letter) {
    int saved = dos::get_current_drive();
    dos::select_drive(letter - 'A');
    // select_drive reports nothing and ignores a drive that doesn't exist. Without this check the
    // text below would quietly be the directory of the drive that was current before.
    EXPECT_EQ(dos::get_current_drive(), letter - 'A');
    std::string text = current_directory();
    dos::select_drive(saved);
    return text;
}

// Changes a to z alone and asks no locale, so the bytes of an accented letter in a host path stay
// as they are.
std::string upper(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

// "/a/b" as drive C sees it when C is the host's root: "C:\A\B".
std::string dos_form_on_root(const std::string& host_path) {
    std::string text = "C:" + upper(host_path);
    for (char& c : text) c = c == '/' ? '\\' : c;
    return text;
}

// Resolves links, so that a temporary folder reached through one still compares equal to the
// directory the process really stands in. A path that can't be resolved comes back unchanged.
std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// Sets an environment variable for one scope (DosWorld restores only QUORVEL_*).
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Kept as a pointer, so the name must outlive this object; the one use here passes a literal.
    const char* name_;
    // Empty when the variable did not exist, which is different from holding an empty text: the
    // first is removed again at the end, the second set back to "".
    std::optional<std::string> old_;
};

// Reads from the present position of the handle to the end of the file and leaves the handle open.
// A failing read gives a negative count, which ends the loop and then fails the check for 0.
std::string read_all(int handle) {
    std::string text;
    char buffer[256];
    int error = 0;
    long got;
    while ((got = dos::read_file(handle, buffer, sizeof buffer, &error)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(got, 0) << "error " << error;
    return text;
}

// ---------------------------------------------------------------------------------------------
// Drives, the current drive and the current directory at start

struct StartCase {
    const char* title;
    std::vector<std::pair<char, const char*>> drives;  // letter, folder below the world's root
    const char* start;                                 // the host folder at start
    // Its first letter also serves as the letter of the drive that should be current.
    const char* expected;                              // the current directory
};

// The start folder is matched against the drive folders and the rest of its path becomes the
// directory. With C on c and D on c/Work, a start in c/Work/Sub lies under both; D is deeper and
// leaves "Sub", so the result is D:\SUB. Where no drive holds the start folder, as with E on
// c/Work, D on d and a start in c, the lower letter D is taken at its root.
TEST(DriveStart, TheHostFolderGivesTheCurrentDriveAndDirectory) {
    const StartCase cases[] = {
        {"mixed-case host names are reported upper-cased",
         {{'C', "c"}},
         "c/Work/Sub",
         "C:\\WORK\\SUB"},
        {"the deepest drive folder wins", {{'C', "c"}, {'D', "c/Work"}}, "c/Work/Sub", "D:\\SUB"},
        {"deepest, whatever the letters", {{'C', "c/Work"}, {'D', "c"}}, "c/Work/Sub", "C:\\SUB"},
        {"the drive folder itself is the root", {{'C', "c"}}, "c", "C:\\"},
        {"under no drive: the lowest drive, at its root",
         {{'E', "c/Work"}, {'D', "d"}},
         "c",
         "D:\\"},
        {"a missing drive folder is no drive",
         {{'C', "missing"}, {'D', "c"}},
         "c/Work",
         "D:\\WORK"},
        {"a drive folder that is a file is no drive",
         {{'C', "c/file"}, {'D', "c"}},
         "c/Work",
         "D:\\WORK"},
        {"a drive folder given through a link",
         {{'C', "link-to-c"}},
         "c/Work/Sub",
         "C:\\WORK\\SUB"},
    };
    for (const StartCase& test : cases) {
        SCOPED_TRACE(test.title);
        DosWorld world;
        world.files().make_dir("c/Work/Sub");
        world.files().make_dir("d");
        world.files().write_file("c/file", "");
        ASSERT_EQ(symlink(world.files().path("c").c_str(), world.files().path("link-to-c").c_str()),
                  0);
        for (const auto& [letter, folder] : test.drives) world.set_drive(letter, folder);
        world.start(test.start);

        EXPECT_EQ(current_directory(), test.expected);
        for (const auto& [letter, folder] : test.drives) {
            // Worked out from the disk instead of being listed in the table: "missing" is not
            // there, and c/file is there but is no folder, so it is ruled out by name.
            bool usable = world.files().exists(folder) && folder != std::string("c/file");
            EXPECT_EQ(dos::drive_exists(letter - 'A'), usable) << letter;
            // A drive that is not current begins at its root. The current one is left out because
            // its directory was compared above and may lie deeper.
            if (usable && letter != test.expected[0]) {
                EXPECT_EQ(directory_of(letter), std::string(1, letter) + ":\\");
            }
        }
        EXPECT_FALSE(dos::drive_exists('Q' - 'A'));
    }
}

TEST(DriveStart, WithoutDriveVariablesDriveCIsTheHostRoot) {
    DosWorld world;
    world.files().make_dir("c/Work");
    world.start("c/Work");
    EXPECT_EQ(current_directory(), dos_form_on_root(real(world.files().path("c/Work"))));
    for (int drive = 0; drive < dos::kDriveCount; ++drive) {
        EXPECT_EQ(dos::drive_exists(drive), drive == 'C' - 'A') << drive;
    }

    setenv("QUORVEL_DRIVE_C", "", 1);  // empty: as if not set
    world.start("c/Work");
    EXPECT_EQ(current_directory(), dos_form_on_root(real(world.files().path("c/Work"))));
}

TEST(DriveStart, RelativeDriveFoldersAreTakenAgainstTheStartingFolder) {
    DosWorld world;
    world.files().make_dir("c/Work");
    world.files().make_dir("d/Data");
    // Both values are set before start and taken from the start folder c. "./x/../../d" folds to
    // c/x/../../d, then c/../d, then d. There is no folder x, so this works by folding the text;
    // the host itself would stop at the missing x.
    setenv("QUORVEL_DRIVE_C", ".", 1);
    setenv("QUORVEL_DRIVE_D", "./x/../../d", 1);
    world.start("c");
    EXPECT_EQ(current_directory(), "C:\\");
    // Naming a drive in the path moves that drive's own directory and leaves C current, which is
    // why the bare "WORK" below is still looked up on C.
    ASSERT_EQ(dos::change_directory("D:\\DATA"), 0);
    EXPECT_EQ(directory_of('D'), "D:\\DATA");
    ASSERT_EQ(dos::change_directory("WORK"), 0);
    EXPECT_EQ(current_directory(), "C:\\WORK");
}

// ---------------------------------------------------------------------------------------------
// Name lookup and change directory

TEST(NameLookup, IgnoresCasePreferringTheExactNameThenByteOrder) {
    DosWorld world;
    // Work and work are two folders, so the host's file system must tell case apart. Capital lies
    // in one and lower in the other, and whether the next step succeeds shows which of the two was
    // entered. Work comes first in byte order because 'W' is 0x57 and 'w' is 0x77.
    world.files().make_dir("c/Work/Capital");
    world.files().make_dir("c/work/lower");
    world.files().make_dir("c/letters/Memo");
    world.set_drive('C', "c");
    world.start("c");

    ASSERT_EQ(dos::change_directory("\\LETTERS\\MEMO"), 0);
    EXPECT_EQ(current_directory(), "C:\\LETTERS\\MEMO");
    // No "WORK": of "Work" and "work", the first in byte order.
    ASSERT_EQ(dos::change_directory("\\WORK"), 0);
    EXPECT_EQ(dos::change_directory("CAPITAL"), 0);
    EXPECT_EQ(current_directory(), "C:\\WORK\\CAPITAL");
    EXPECT_EQ(dos::change_directory("\\WORK\\LOWER"), -1);
    // The exact name comes first, although "Work" sorts before it.
    ASSERT_EQ(dos::change_directory("\\work"), 0);
    // LOWER exists just in the host folder work, so the relative lookup has to go on from the very
    // folder that was entered, not from the first one that matches WORK.
    EXPECT_EQ(dos::change_directory("LOWER"), 0);
}

// The cases start with C current in C:\WORK and with D in D:\DATA, and reset brings that state
// back between them.
class ChangeDirectoryTest : public ::testing::Test {
  protected:
    void reset() { world_.reset(); }

    SmallDosWorld world_;
};

struct ChangeCase {
    const char* path;
    int result;
    // Both drives are compared after each case, so a path that moves the wrong drive, or a failure
    // that moves one halfway, is noticed.
    const char* c_after;  // drive C's directory afterwards
    const char* d_after;  // drive D's
};

// ".." at the root stays there, so "\..\..\WP" is C:\WP. "D:IN" continues from D's own directory
// and gives D:\DATA\IN. "\FILE.TXT\.." folds to the root and succeeds, while "\FILE.TXT\." folds
// to the file itself and fails. "\LINK\..\WP" stays on C, although the host would step from the
// link's target into D's folder. A doubled backslash counts as one, a slash is no separator, and a
// wildcard is refused even where it would match.
TEST_F(ChangeDirectoryTest, FollowsDosRulesAndChangesNothingOnFailure) {
    const ChangeCase cases[] = {
        {"\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"C:\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"c:\\wp", 0, "C:\\WP", "D:\\DATA"},
        {"C:\\WP\\", 0, "C:\\WP", "D:\\DATA"},
        {"SUB", 0, "C:\\WORK\\SUB", "D:\\DATA"},
        {"SUB\\", 0, "C:\\WORK\\SUB", "D:\\DATA"},
        {".\\SUB\\.", 0, "C:\\WORK\\SUB", "D:\\DATA"},
        {"..", 0, "C:\\", "D:\\DATA"},
        {"..\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"\\WORK\\SUB\\..\\..\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"\\..\\..\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"..\\..\\..", 0, "C:\\", "D:\\DATA"},
        {"\\..\\OUTSIDE", -1, "C:\\WORK", "D:\\DATA"},
        {"\\", 0, "C:\\", "D:\\DATA"},
        {".", 0, "C:\\WORK", "D:\\DATA"},
        {"C:", 0, "C:\\WORK", "D:\\DATA"},
        {"D:\\X", 0, "C:\\WORK", "D:\\X"},
        {"D:IN", 0, "C:\\WORK", "D:\\DATA\\IN"},
        {"D:..", 0, "C:\\WORK", "D:\\"},
        {"D:\\", 0, "C:\\WORK", "D:\\"},
        {"\\W*", -1, "C:\\WORK", "D:\\DATA"},
        {"\\WP\\?", -1, "C:\\WORK", "D:\\DATA"},
        {"D:\\X*", -1, "C:\\WORK", "D:\\DATA"},
        {"\\NOSUCH", -1, "C:\\WORK", "D:\\DATA"},
        {"SUB\\NOSUCH", -1, "C:\\WORK", "D:\\DATA"},
        // Folded as text before anything is looked for, as DOS does.
        {"\\NOSUCH\\..\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"C:\\WP\\NOSUCH\\..", 0, "C:\\WP", "D:\\DATA"},
        {"C:\\\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"\\LINK\\..\\WP", 0, "C:\\WP", "D:\\DATA"},
        {"\\LINK\\..\\..", 0, "C:\\", "D:\\DATA"},
        {"\\NOSUCH\\.\\..\\..\\NOSUCH", -1, "C:\\WORK", "D:\\DATA"},
        {"D:NOSUCH", -1, "C:\\WORK", "D:\\DATA"},
        {"\\FILE.TXT", -1, "C:\\WORK", "D:\\DATA"},
        {"\\FILE.TXT\\..", 0, "C:\\", "D:\\DATA"},
        {"\\FILE.TXT\\.", -1, "C:\\WORK", "D:\\DATA"},
        {"\\WORK\\\\SUB", 0, "C:\\WORK\\SUB", "D:\\DATA"},
        {"\\WP\\\\", 0, "C:\\WP", "D:\\DATA"},
        {"\\WORK/SUB", -1, "C:\\WORK", "D:\\DATA"},
        {"Q:\\", -1, "C:\\WORK", "D:\\DATA"},
        {"E:\\", -1, "C:\\WORK", "D:\\DATA"},
        {"1:\\", -1, "C:\\WORK", "D:\\DATA"},
    };
    // A host link inside drive C that leads to drive D's folder.
    ASSERT_EQ(symlink(world_.files().path("d/DATA").c_str(), world_.files().path("c/LINK").c_str()),
              0);
    for (const ChangeCase& test : cases) {
        SCOPED_TRACE(test.path);
        // A successful case moves a directory, and the relative paths of the next one would
        // otherwise start from there.
        reset();
        EXPECT_EQ(dos::change_directory(test.path), test.result);
        EXPECT_EQ(dos::get_current_drive(), 'C' - 'A');
        EXPECT_EQ(current_directory(), test.c_after);
        EXPECT_EQ(directory_of('D'), test.d_after);
    }
}

TEST_F(ChangeDirectoryTest, SelectDriveIgnoresDrivesThatDoNotExist) {
    // Covers a value below the range, a letter without a usable folder, a letter not in use, the
    // first index past the end and the largest int. The call returns nothing, so the proof is that
    // C stays current.
    for (int drive : {-1, 'E' - 'A', 'Q' - 'A', dos::kDriveCount, INT_MAX}) {
        dos::select_drive(drive);
        EXPECT_EQ(dos::get_current_drive(), 'C' - 'A') << drive;
    }
    dos::select_drive('D' - 'A');
    EXPECT_EQ(current_directory(), "D:\\DATA");
}

TEST_F(ChangeDirectoryTest, CurrentDirectoryThatDoesNotFitIsAnEmptyText) {
    char text[16];
    // The filler makes stray writes visible: after a failure with room for 7 bytes, text[1] must
    // still be 'x', so just the terminator was written.
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(dos::get_current_directory(text, 8));  // "C:\WORK" and the terminator
    EXPECT_STREQ(text, "C:\\WORK");
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(dos::get_current_directory(text, 7));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text[1], 'x');
    // With a size of 0 there is no room even for the terminator, so the first byte has to survive
    // too.
    text[0] = 'x';
    EXPECT_FALSE(dos::get_current_directory(text, 0));
    EXPECT_EQ(text[0], 'x');
}

// ---------------------------------------------------------------------------------------------
// The invocation path

TEST(InvocationPath, IsTheDosFormOfThePathTheProgramWasStartedBy) {
    DosWorld world;
    const TempWorld& files = world.files();
    for (const char* folder : {"c/Vex", "c/Set", "c/bin", "c/noexec", "c/deep/Prog", "outside"}) {
        files.make_dir(folder);
    }
    for (const char* file : {"c/Vex/quorvel", "c/deep/Prog/quorvel", "outside/quorvel"}) {
        files.write_file(file, "");
    }
    files.write_file("c/bin/quorvel", "");
    files.write_file("c/noexec/quorvel", "");
    ASSERT_EQ(chmod(files.path("c/bin/quorvel").c_str(), 0755), 0);
    ASSERT_EQ(chmod(files.path("c/noexec/quorvel").c_str(), 0644), 0);
    // The link's target lies under no drive. Were the link resolved, the result would be the bare
    // QUORVEL and not C:\SET\QUORVEL.
    ASSERT_EQ(symlink(files.path("outside/quorvel").c_str(), files.path("c/Set/quorvel").c_str()),
              0);
    world.set_drive('C', "c");
    world.set_drive('D', "c/deep");
    world.start("c/Vex");
    // The folder with the file of mode 0644 comes first, so the search has to pass over a match
    // that can't be run and go on to c/bin.
    ScopedVariable path("PATH", files.path("c/noexec") + ":" + files.path("c/bin"));

    const std::string root = files.root();
    // readlink writes no terminator. The zeroed array and the one byte held back from the size
    // provide it.
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // When the program name can't be found at all, the running test program stands in for it, so
    // the expected name is taken from its own executable.
    const std::string self_name = upper(std::strrchr(self, '/') + 1);
    const struct {
        const char* title;
        std::string argv0;
        std::string expected;
    } cases[] = {
        {"an absolute path", root + "/c/Vex/quorvel", "C:\\VEX\\QUORVEL"},
        {"a relative path, folded", "./x/../quorvel", "C:\\VEX\\QUORVEL"},
        {"a link keeps its own folder", root + "/c/Set/quorvel", "C:\\SET\\QUORVEL"},
        {"a bare name found on PATH (executable only)", "quorvel", "C:\\BIN\\QUORVEL"},
        {"the deepest drive", root + "/c/deep/Prog/quorvel", "D:\\PROG\\QUORVEL"},
        {"under no drive: the bare file name", root + "/outside/quorvel", "QUORVEL"},
        {"not found: the running program", "no-such-program", self_name},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        char text[dos::kDosPathSize];
        ASSERT_TRUE(dos::get_invocation_path(test.argv0.c_str(), text, sizeof text));
        EXPECT_EQ(std::string(text), test.expected);
    }

    // C:\VEX\QUORVEL has 14 characters and needs 15 bytes with its terminator, so 10 are too few.
    // The result is then an empty text, not a cut path.
    char small[10];
    EXPECT_FALSE(dos::get_invocation_path((root + "/c/Vex/quorvel").c_str(), small, sizeof small));
    EXPECT_STREQ(small, "");

    // This variable wins over the name passed in, which leads to no file here. Its text is used as
    // it stands but must fit as well: its 18 characters fail in the small buffer below.
    setenv("QUORVEL_EXE", "C:\\VEX\\QUORVEL.EXE", 1);
    char text[dos::kDosPathSize];
    ASSERT_TRUE(dos::get_invocation_path("/elsewhere/quorvel", text, sizeof text));
    EXPECT_STREQ(text, "C:\\VEX\\QUORVEL.EXE");
    EXPECT_FALSE(dos::get_invocation_path("/elsewhere/quorvel", small, sizeof small));
}

// ---------------------------------------------------------------------------------------------
// File services

class FileServicesTest : public ::testing::Test {
  protected:
    // SECRET.TXT lies beside the drive folders, outside both, so a path that climbs out of a drive
    // would reach it. E is bound to a folder that doesn't exist. The last call puts D in D:\DATA
    // while C stays current in C:\WORK.
    void SetUp() override {
        for (const char* folder : {"c/WP", "c/Work", "d/Data"}) world_.files().make_dir(folder);
        world_.files().write_file("c/Work/Notes.txt", "abcdef");
        world_.files().write_file("c/FILE.TXT", "");
        world_.files().write_file("d/Data/In.dat", "in");
        world_.files().write_file("SECRET.TXT", "secret");
        world_.set_drive('C', "c");
        world_.set_drive('D', "d");
        world_.set_drive('E', "e-missing");
        world_.start("c/Work");
        ASSERT_EQ(dos::change_directory("D:\\DATA"), 0);
    }

    DosWorld world_;
};

TEST_F(FileServicesTest, MissingFilesFoldersAndDrivesAreError2) {
    // Unlike a change of directory, opening a file does not accept a doubled backslash. ".." stops
    // at the drive's root, where there is no SECRET.TXT, and a slash must not reach the host as a
    // separator, or "/../.." would leave the drive. "*.TXT" is not matched against Notes.txt.
    for (const char* path : {"NOSUCH.DAT", "\\NOSUCH.DAT", "\\NOSUCH\\X.DAT", "\\FILE.TXT\\X.DAT",
                             "\\WORK\\\\NOTES.TXT", "\\WORK\\", "C:", "Q:\\X.DAT", "E:\\X.DAT",
                             "\\..\\..\\SECRET.TXT", "\\WORK/../../SECRET.TXT", "*.TXT"}) {
        SCOPED_TRACE(path);
        // Starts at 0, a valid descriptor, so the -1 checked below must have been written by the
        // failing call.
        int handle = 0;
        EXPECT_EQ(dos::open_existing(path, &handle), dos::kErrorFileNotFound);
        EXPECT_EQ(handle, -1);
    }
    for (const char* path :
         {"\\NOSUCH\\X.DAT", "\\FILE.TXT\\X.DAT", "Q:X.DAT", "\\..\\../SECRET.TXT", "\\WP\\"}) {
        SCOPED_TRACE(path);
        int handle = 0;
        EXPECT_EQ(dos::create_new_file(path, &handle), dos::kErrorFileNotFound);
        EXPECT_EQ(dos::open_work_file(path), dos::kErrorFileNotFound);
    }
    // The paths above that aim at this file were given to calls that create or empty files, so its
    // content is compared as well as their result.
    EXPECT_EQ(world_.files().read_file("SECRET.TXT"), "secret");
}

TEST_F(FileServicesTest, OpensWithoutRegardToCaseAndReadsAndSeeks) {
    for (const char* path :
         {"NOTES.TXT", "C:NOTES.TXT", "\\WORK\\NOTES.TXT", "..\\work\\notes.txt"}) {
        SCOPED_TRACE(path);
        int handle = -1;
        ASSERT_EQ(dos::open_existing(path, &handle), 0);
        char buffer[4];
        int error = 0;
        EXPECT_EQ(dos::read_file(handle, buffer, sizeof buffer, &error), 4);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
        // The position counts from the start of the file: after 4 of the 6 bytes of "abcdef" were
        // read, seeking to 1 leaves "bcdef".
        EXPECT_EQ(dos::seek_file(handle, 1), 0);
        EXPECT_EQ(read_all(handle), "bcdef");
    }
    int handle = -1;
    ASSERT_EQ(dos::open_existing("D:IN.DAT", &handle), 0);  // D's own current directory
    EXPECT_EQ(read_all(handle), "in");

    int error = 0;
    char byte;
    // The two calls report failure differently: read_file returns -1 and puts the code in its last
    // argument, while seek_file returns the code itself.
    EXPECT_EQ(dos::read_file(-1, &byte, 1, &error), -1);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(dos::seek_file(-1, 0), EBADF);
    EXPECT_EQ(dos::open_existing("\\WORK", &handle), EISDIR);  // the host's own error
}

TEST_F(FileServicesTest, CreatesNewFilesAndTruncatesTheWorkFileFoundWithoutCase) {
    // A fixed mask makes the mode predictable: 0666 without 022 is 0644. The mask holds for the
    // whole process, so it is put back.
    const mode_t saved_mask = umask(022);
    int handle = -1;
    ASSERT_EQ(dos::create_new_file("\\WP\\NEW.DAT", &handle), 0);
    EXPECT_EQ(read_all(handle), "");
    struct stat info;
    ASSERT_EQ(stat(world_.files().path("c/WP/NEW.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    umask(saved_mask);

    // Only a missing file is created; one found without regard to case is left alone. Made
    // there since it was found missing (by another run), it is opened as it is.
    world_.files().write_file("c/WP/Old.dat", "old content");
    ASSERT_EQ(dos::create_new_file("C:\\WP\\OLD.DAT", &handle), 0);
    EXPECT_EQ(read_all(handle), "old content");
    EXPECT_EQ(world_.files().read_file("c/WP/Old.dat"), "old content");
    EXPECT_FALSE(world_.files().exists("c/WP/OLD.DAT"));

    ASSERT_EQ(dos::open_work_file("DISK.FIL"), 0);
    EXPECT_TRUE(world_.files().exists("c/Work/DISK.FIL"));
    world_.files().write_file("c/WP/Disk.fil", "old content");
    // The same kind of match that create_new_file leaves alone is emptied here. The call hands out
    // no handle, so the result is read from the host: Disk.fil is empty and no second file in
    // capitals stands beside it.
    ASSERT_EQ(dos::open_work_file("\\WP\\DISK.FIL"), 0);
    EXPECT_EQ(world_.files().read_file("c/WP/Disk.fil"), "");
    EXPECT_FALSE(world_.files().exists("c/WP/DISK.FIL"));
}

TEST_F(FileServicesTest, CreatingNeverFollowsALinkAndOnlyRegularFilesOpen) {
    const TempWorld& files = world_.files();
    files.write_file("OUTSIDE.TXT", "keep");
    ASSERT_EQ(symlink(files.path("OUTSIDE.TXT").c_str(), files.path("c/WP/DISK.FIL").c_str()), 0);
    // The target MADE.TXT does not exist. A create that followed the link would make it outside
    // the drive; an exclusive create fails with EEXIST on the link itself.
    ASSERT_EQ(symlink(files.path("MADE.TXT").c_str(), files.path("c/WP/NEWIX.DAT").c_str()), 0);
    int handle = -1;
    EXPECT_EQ(dos::open_work_file("\\WP\\DISK.FIL"), ELOOP);
    EXPECT_EQ(files.read_file("OUTSIDE.TXT"), "keep");
    EXPECT_EQ(dos::create_new_file("\\WP\\NEWIX.DAT", &handle), EEXIST);
    EXPECT_FALSE(files.exists("MADE.TXT"));

    // An existing file may be a link to a regular file; a FIFO or a device is refused at
    // once, without waiting on it.
    ASSERT_EQ(symlink(files.path("OUTSIDE.TXT").c_str(), files.path("c/WP/LINKED.DAT").c_str()), 0);
    // A plain open for reading would wait here until some writer came, and the test would hang.
    // /dev/zero opens at once but has no end, so read_all could not finish on it.
    ASSERT_EQ(mkfifo(files.path("c/WP/FIFO.DAT").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", files.path("c/WP/ZERO.DAT").c_str()), 0);
    ASSERT_EQ(dos::open_existing("\\WP\\LINKED.DAT", &handle), 0);
    EXPECT_EQ(read_all(handle), "keep");
    for (const char* path : {"\\WP\\FIFO.DAT", "\\WP\\ZERO.DAT"}) {
        SCOPED_TRACE(path);
        const int error = dos::open_existing(path, &handle);
        EXPECT_NE(error, 0);
        // The exact code is left open, but it must not be the one for a missing file, because the
        // name does exist.
        EXPECT_NE(error, dos::kErrorFileNotFound);
        EXPECT_EQ(handle, -1);
    }
}

// ---------------------------------------------------------------------------------------------
// Date, keys, console

TEST(Date, IsTheHostsLocalDate) {
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    int year = 0, month = 0, day = 0;
    dos::get_date(&year, &month, &day);
    // The C library counts years from 1900 and months from 0, while get_date gives the calendar
    // numbers.
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_EQ(month, local.tm_mon + 1);
    EXPECT_EQ(day, local.tm_mday);
}

// Collects a value that may arrive in pieces. Each wait is limited to 5 seconds, so a stuck child
// fails the test instead of blocking it; a timeout, an error and the end of the stream all give
// false.
bool read_exactly(int fd, void* buffer, std::size_t size) {
    char* at = static_cast<char*>(buffer);
    while (size > 0) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) return false;
        ssize_t got = read(fd, at, size);
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Waits until the child has put the terminal into its key-read mode. A pty master reports the
// mode of its terminal.
bool wait_for_key_read(int master) {
    for (int i = 0; i < 5000; ++i) {
        termios mode;
        if (tcgetattr(master, &mode) == 0 && !(mode.c_lflag & ECHO)) return true;
        usleep(1000);
    }
    return false;
}

// Compared field by field, because padding between the fields may differ without meaning anything.
// Line speeds are not compared.
bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Kills the child if the test leaves early.
struct Child {
    pid_t pid;
    bool reaped = false;
    ~Child() {
        // After waitpid has collected the child, the system may give its pid to another process,
        // so no signal may be sent to it then.
        if (reaped) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// A short write counts as a failure. ASSERT leaves just this function, so the caller goes on after
// it. The length comes from strlen, so a zero byte can't be sent.
void send(int fd, const char* bytes) {
    ASSERT_EQ(write(fd, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
}

// The child sits on a pseudo-terminal and sends what read_key returns through a pipe, apart from
// the terminal's own output. The parent types one step at a time and expects the first byte of it:
// ESC [ A gives 0x1B, and the next step must not find "[" or "A" left over.
TEST(KeyRead, OnATerminalReadsOneKeyRawAndPutsTheModeBack) {
    // Each key is taken whole: were any byte of it left, the next read would return it.
    const struct {
        const char* typed;
        int key;
    } steps[] = {{"x", 'x'},
                 {"\x03", 3},
                 {"\x1b[A", 0x1b},
                 {"\xc3\xa9", 0xc3},          // a UTF-8 character of 2 bytes
                 {"\xe2\x82\xac", 0xe2},      // of 3
                 {"\xf0\x9f\x98\x80", 0xf0},  // of 4
                 {"\x1bOP", 0x1b},            // ESC O x
                 {"\x1b[[A", 0x1b},           // ESC [ [ x, the Linux console's
                 {"b", 'b'}};
    constexpr int kSteps = sizeof steps / sizeof steps[0];
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    // Text still held in stdio buffers would be copied into the child by fork and could come out
    // twice.
    std::fflush(nullptr);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(results[0]);
        termios before, after;
        tcgetattr(STDIN_FILENO, &before);
        for (int i = 0; i < kSteps; ++i) {
            int key = dos::read_key();
            // The child leaves through _exit, so it runs none of the exit handlers and destructors
            // it inherited from the test program.
            if (write(results[1], &key, sizeof key) != sizeof key) _exit(1);
        }
        tcgetattr(STDIN_FILENO, &after);
        int same = same_mode(before, after);
        if (write(results[1], &same, sizeof same) != sizeof same) _exit(1);
        dos::read_key();  // ended by SIGTERM
        _exit(0);
    }
    Child child{pid};
    // With the parent's copy of the write end closed, a child that dies shows up as the end of the
    // pipe and not as a 5 second wait.
    close(results[1]);

    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        // The previous key has been received by now, and read_key puts the mode back before it
        // returns. ECHO found off here therefore belongs to the next read and is not left from the
        // last one.
        ASSERT_TRUE(wait_for_key_read(master));
        send(master, step.typed);
        int key = -1;
        ASSERT_TRUE(read_exactly(results[0], &key, sizeof key)) << "no key: SIGINT?";
        EXPECT_EQ(key, step.key);
    }
    int same = 0;
    ASSERT_TRUE(read_exactly(results[0], &same, sizeof same));
    EXPECT_TRUE(same);

    // Ended while it waits for a key: the mode is put back and the signal still ends it.
    ASSERT_TRUE(wait_for_key_read(master));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Set as soon as waitpid has succeeded, before the checks below, so the destructor leaves the
    // pid alone.
    child.reaped = true;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    termios mode;
    ASSERT_EQ(tcgetattr(master, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ISIG);

    // Nothing was echoed.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[64];
    EXPECT_LE(read(master, echoed, sizeof echoed), 0);
    close(master);
    close(results[0]);
}

TEST(KeyRead, WithoutATerminalReadsOneByteAndTheEndIsNotCtrlC) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    // Off a terminal an escape sequence is not taken as one key, so ESC and "[" come back
    // separately. The 4 bytes serve four reads; the other two meet the end of the input and give
    // '\r', not 3.
    send(input[1], "a\x03\x1b[");
    close(input[1]);
    // Standard input belongs to the whole test program, so it is kept aside and put back before
    // the result is checked.
    int saved_stdin = dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin, 0);
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    std::vector<int> keys;
    for (int i = 0; i < 6; ++i) keys.push_back(dos::read_key());
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    EXPECT_EQ(keys, (std::vector<int>{'a', 3, 0x1b, '[', '\r', '\r'}));
}

TEST(Console, CapturesPrintedText) {
    const std::string long_text(3000, 'z');
    console::begin_capture();
    console::print("%s|%5d|%c", "abc", 42, 'q');
    console::print("%s", long_text.c_str());
    EXPECT_EQ(console::end_capture(), "abc|   42|q" + long_text);
    // A new capture starts empty; nothing of the first may carry over.
    console::begin_capture();
    EXPECT_EQ(console::end_capture(), "");
}

// The child prints, reports through one pipe and waits on another before it flushes. This lets the
// parent look at the output pipe at a moment when the text has been printed but not yet flushed.
TEST(Console, OutputIsHeldInALargeBufferWhenNotATerminal) {
    int output[2], printed[2], go[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(printed), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        // Called once standard output is the pipe, so it meets an output that is not a terminal.
        console::setup();
        console::print("%s", std::string(20000, 'o').c_str());
        char signal_byte = 'p';
        if (write(printed[1], &signal_byte, 1) != 1) _exit(1);
        if (read(go[0], &signal_byte, 1) != 1) _exit(1);
        console::flush();
        _exit(0);
    }
    // The pid is not collected in this test, so the destructor does it on the way out, after
    // success too.
    Child child{pid};
    // The loop that reads to the end below would not finish while the parent itself held a write
    // end open.
    close(output[1]);
    char byte;
    ASSERT_TRUE(read_exactly(printed[0], &byte, 1));
    pollfd ready = {output[0], POLLIN, 0};
    // A result of 0 means that nothing arrived within 100 ms. Checked before the child's report,
    // it would prove nothing, since the child might not have printed yet.
    EXPECT_EQ(poll(&ready, 1, 100), 0) << "output left before the flush";
    send(go[1], "g");
    std::string received;
    char buffer[4096];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(received, std::string(20000, 'o'));
    for (int fd : {output[0], printed[0], printed[1], go[0], go[1]}) close(fd);
}

// A text longer than the room for it is cut to size - 1 bytes and its terminator, and not one
// byte after them is written, on a terminal or off it.
TEST(Console, ThePrintableCopyNeverWritesPastItsRoom) {
    // A size of 4 holds 3 characters and the terminator, so "abcd" becomes "abc", and a size of 1
    // leaves an empty text. Of the 7 bytes in "abc\0def" the copy ends at the zero byte, although
    // the length given goes past it.
    const struct {
        std::string text;
        std::size_t size;
        const char* on_terminal;
        std::string elsewhere;
    } cases[] = {
        {"abcdef", 4, "abc", "abc"},     {"abcd", 4, "abc", "abc"},
        {"abc", 4, "abc", "abc"},        {"ab", 1, "", ""},
        {"a\x1f\x7f", 3, "a?", "a\x1f"}, {std::string("abc\0def", 7), 8, "abc", "abc"},
    };
    for (bool terminal : {true, false}) {
        console::set_terminal(terminal);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text + " in " + std::to_string(c.size) + (terminal ? ", terminal" : ""));
            char out[16];
            std::memset(out, '#', sizeof out);
            console::printable_copy(c.text.data(), c.text.size(), out, c.size);
            EXPECT_EQ(std::string(out), terminal ? c.on_terminal : c.elsewhere);
            // Compares everything from the given size to the end of the array with the filler. For
            // a size of 4 those are the last 12 of the 16 bytes.
            EXPECT_EQ(std::string(out + c.size, sizeof out - c.size),
                      std::string(sizeof out - c.size, '#'));
        }
    }
    console::set_terminal(false);
}

// Each byte of a control becomes its own question mark, so U+0080 to U+009F, two bytes in UTF-8,
// show as two and the length stays the same. In E0 82 9B the second byte is too low for a valid
// character: E0 stays, and the other two count as stray bytes of the control range. Lone E9 and C2
// lie outside that range and stay.
TEST(Console, ControlsOfTextsFromOutsideShowAsQuestionMarksAsTheTerminalWouldTakeThem) {
    struct Case {
        const char* code_page;
        bool host_is_utf8;
        // Some literals are split after a hex escape, because "\x9b2" would be read as one longer
        // number.
        std::string text;
        std::string shown;
    } cases[] = {
        // Converted, the code page's characters hold no control: 0x9B is 437's cent sign.
        {"437", true, "A\x1b[2J\x9b\x7f", "A?[2J\x9b?"},
        // Bytes as stored to a host of 8-bit characters: 0x80-0x9F are its C1 controls.
        {"none", false, "\x9b" "2J\x80\x9f\xa0\xe9\x1b", "?2J??\xa0\xe9?"},
        {"437", false, "\x9b" "2J", "?2J"},
        // UTF-8 as stored: the characters U+0080-U+009F, and a stray byte of that range, while
        // every other character stays whole, continuation bytes of 0x80-0x9F included.
        {"none", true, "\xc2\x9b" "2J", "??2J"},
        {"none", true, "\xc2\x80\xc2\x9f\xc2\xa0", "????\xc2\xa0"},
        {"none", true, "\xd0\x90\xd0\x9f \xe2\x80\x9c", "\xd0\x90\xd0\x9f \xe2\x80\x9c"},
        {"none", true, "\x9b" "2J \xe9 \xc2", "?2J \xe9 \xc2"},
        {"none", true, "\xe0\x82\x9b", "\xe0??"},  // an overlong form is no character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code_page) + (c.host_is_utf8 ? ", UTF-8: " : ", bytes: ") +
                     c.text);
        // What counts as a control depends on the code page and the host's encoding, so both are
        // chosen before the copy is made.
        ASSERT_TRUE(code_page::choose(c.code_page, c.host_is_utf8));
        char shown[64];
        console::set_terminal(true);
        console::printable_copy(c.text.c_str(), c.text.size(), shown, sizeof shown);
        EXPECT_EQ(std::string(shown), c.shown);
        // To a file or a pipe every byte stays as stored.
        console::set_terminal(false);
        console::printable_copy(c.text.c_str(), c.text.size(), shown, sizeof shown);
        EXPECT_EQ(std::string(shown), c.text);
    }
    // The choice holds for the whole process, so tests that run later get the state without a code
    // page.
    code_page::choose(code_page::kNone, false);
}

}  // namespace
