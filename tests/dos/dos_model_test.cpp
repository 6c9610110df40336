// The DOS model over the host: drives and the current directory at start, change directory,
// the invocation path, the file services.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_limits.h"
#include "tests/support/dos_world.h"
#include "tests/support/small_dos_world.h"

using support::DosWorld;
using support::SmallDosWorld;
using support::TempWorld;

namespace {

// Uses EXPECT because ASSERT macros compile only in functions returning void. A failed call is
// reported, and the caller still gets whatever text the call left.
std::string current_directory() {
    char text[dos::kDosPathSize];
    EXPECT_TRUE(dos::get_current_directory(text, sizeof text));
    return text;
}

// The current directory of another drive, leaving the current drive as it was.
std::string directory_of(char letter) {
    // Drives are numbered from 0, so 'D' becomes 3. The check after the switch matters:
    // select_drive ignores a drive that does not exist, and the text read next would then be the
    // old drive's directory under the wrong letter.
    int saved = dos::get_current_drive();
    dos::select_drive(letter - 'A');
    EXPECT_EQ(dos::get_current_drive(), letter - 'A');
    std::string text = current_directory();
    dos::select_drive(saved);
    return text;
}

std::string upper(std::string text) {
    // Changes only a to z, so the result does not depend on the locale and other bytes pass
    // through unchanged.
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

// "/a/b" as drive C sees it when C is the host's root: "C:\A\B".
std::string dos_form_on_root(const std::string& host_path) {
    // Needs an absolute path: its leading slash becomes the backslash after "C:". Each folder name
    // is kept whole, with no shortening to 8.3 form.
    std::string text = "C:" + upper(host_path);
    for (char& c : text) c = c == '/' ? '\\' : c;
    return text;
}

std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath gives null when the path cannot be resolved, and the path then comes back as given.
    // Resolving keeps the comparison valid when the temporary folder is itself reached through a
    // link.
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
        // An empty optional means the variable was not set at all, which differs from set but
        // empty. The first case needs unsetenv to bring the old state back.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

std::string read_all(int handle) {
    std::string text;
    char buffer[256];
    int error = 0;
    long got;
    // Reads from the handle's present position, not from the start of the file, so after a seek to
    // 1 in "abcdef" the result is "bcdef". The loop ends on 0, the end of the file, or on a
    // negative count, an error.
    while ((got = dos::read_file(handle, buffer, sizeof buffer, &error)) > 0) {
        // The count is passed because read_file fills raw bytes and the buffer has no terminator
        // to stop at.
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
    // Its first character also serves as the letter of the drive expected to be current.
    const char* expected;                              // the current directory
};

// The drive whose folder lies deepest above the host folder becomes current, and the rest of the
// host path becomes its directory. With C on c and D on c/Work, starting in c/Work/Sub matches
// both; D is deeper and leaves "Sub", so the result is D:\SUB. The case with the letters exchanged
// shows that depth decides, not the alphabet. When no drive contains the folder, D is taken before
// E although E is set first.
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
        // A new world for each case keeps the drives of one case from being seen by the next.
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
            // The file c/file exists on the host too, so existence alone would count it as a
            // drive; it is excluded by name. Building a std::string makes this a comparison of
            // text, not of pointers.
            bool usable = world.files().exists(folder) && folder != std::string("c/file");
            EXPECT_EQ(dos::drive_exists(letter - 'A'), usable) << letter;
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
    // The whole host path shows up below C. A world at /tmp/w, for example, would give
    // C:\TMP\W\C\WORK.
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
    setenv("QUORVEL_DRIVE_C", ".", 1);
    // Starting from c, "./x/.." leads back to c and "../d" then reaches d. No folder x is ever
    // made, so the path has to be folded as text and not walked on the host.
    setenv("QUORVEL_DRIVE_D", "./x/../../d", 1);
    world.start("c");
    EXPECT_EQ(current_directory(), "C:\\");
    // Sets the directory of D without making D current. The plain "WORK" below is therefore still
    // looked up on C.
    ASSERT_EQ(dos::change_directory("D:\\DATA"), 0);
    EXPECT_EQ(directory_of('D'), "D:\\DATA");
    ASSERT_EQ(dos::change_directory("WORK"), 0);
    EXPECT_EQ(current_directory(), "C:\\WORK");
}

// ---------------------------------------------------------------------------------------------
// Name lookup and change directory

TEST(NameLookup, IgnoresCasePreferringTheExactNameThenByteOrder) {
    DosWorld world;
    // These two folders differ only in case, so the test needs a host file system that tells them
    // apart. Each holds a different child, because the reported directory is C:\WORK for both and
    // cannot show which one was chosen.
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
    // "lower" lies only in "work", while "WORK" leads to "Work", so this fails.
    EXPECT_EQ(dos::change_directory("\\WORK\\LOWER"), -1);
    // The exact name comes first, although "Work" sorts before it.
    ASSERT_EQ(dos::change_directory("\\work"), 0);
    // Works only if the exact folder chosen above is remembered. Looking up the reported text
    // C:\WORK again would lead to "Work", which has no such child.
    EXPECT_EQ(dos::change_directory("LOWER"), 0);
}

class ChangeDirectoryTest : public ::testing::Test {
  protected:
    void reset() { world_.reset(); }

    SmallDosWorld world_;
};

struct ChangeCase {
    const char* path;
    int result;
    // Both drives are checked in every row, since a path with a drive letter must change that
    // drive alone and a failure must change neither.
    const char* c_after;  // drive C's directory afterwards
    const char* d_after;  // drive D's
};

TEST_F(ChangeDirectoryTest, FollowsDosRulesAndChangesNothingOnFailure) {
    // Rows start from C:\WORK and D:\DATA. A ".." at the root stays there, so \..\..\WP is \WP. A
    // path without a leading backslash starts from its own drive's directory, so D:IN is
    // D:\DATA\IN. Folding explains the FILE.TXT pair: with "\.." the file's name is gone before
    // any lookup and the root remains, while with "\." the path still names a file and fails. A
    // forward slash does not separate names.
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
        // Puts the starting directories back, so a row does not depend on what the rows before it
        // changed.
        reset();
        EXPECT_EQ(dos::change_directory(test.path), test.result);
        // Holds for the D: rows too: changing a directory never changes the current drive.
        EXPECT_EQ(dos::get_current_drive(), 'C' - 'A');
        EXPECT_EQ(current_directory(), test.c_after);
        EXPECT_EQ(directory_of('D'), test.d_after);
    }
}

TEST_F(ChangeDirectoryTest, SelectDriveIgnoresDrivesThatDoNotExist) {
    // Covers a number below the range, two letters without a drive, the first number past the end
    // and the largest int. Each must leave C current.
    for (int drive : {-1, 'E' - 'A', 'Q' - 'A', dos::kDriveCount, INT_MAX}) {
        dos::select_drive(drive);
        EXPECT_EQ(dos::get_current_drive(), 'C' - 'A') << drive;
    }
    dos::select_drive('D' - 'A');
    EXPECT_EQ(current_directory(), "D:\\DATA");
}

TEST_F(ChangeDirectoryTest, CurrentDirectoryThatDoesNotFitIsAnEmptyText) {
    char text[16];
    // The filler makes it visible which bytes a call has written.
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(dos::get_current_directory(text, 8));  // "C:\WORK" and the terminator
    EXPECT_STREQ(text, "C:\\WORK");
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(dos::get_current_directory(text, 7));
    EXPECT_STREQ(text, "");
    // On failure only the terminator is written; the rest of the buffer keeps its filler.
    EXPECT_EQ(text[1], 'x');
    text[0] = 'x';
    // With size 0 there is no room even for the terminator, so the buffer must stay untouched.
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
    // The modes are set explicitly because the PATH search depends on them: the file in noexec
    // must be passed over and the one in bin taken.
    ASSERT_EQ(chmod(files.path("c/bin/quorvel").c_str(), 0755), 0);
    ASSERT_EQ(chmod(files.path("c/noexec/quorvel").c_str(), 0644), 0);
    // The link's target lies outside both drives. If the link were resolved, the result would be
    // the bare QUORVEL and not C:\SET\QUORVEL.
    ASSERT_EQ(symlink(files.path("outside/quorvel").c_str(), files.path("c/Set/quorvel").c_str()),
              0);
    world.set_drive('C', "c");
    // D lies inside C's folder, so c/deep/Prog could be named through either drive. The deeper one
    // wins, giving D:\PROG and not C:\DEEP\PROG.
    world.set_drive('D', "c/deep");
    world.start("c/Vex");
    // The folder with the file that cannot be executed comes first, so a search that took the
    // first matching name would give the wrong answer.
    ScopedVariable path("PATH", files.path("c/noexec") + ":" + files.path("c/bin"));

    const std::string root = files.root();
    char self[PATH_MAX] = {};
    // readlink adds no terminator. The zeroed array and the byte held back from the size supply
    // it, which strrchr below relies on.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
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

    // C:\VEX\QUORVEL has 14 characters and needs 15 bytes, so 10 are too few. As with the current
    // directory, the text is then empty and not cut short.
    char small[10];
    EXPECT_FALSE(dos::get_invocation_path((root + "/c/Vex/quorvel").c_str(), small, sizeof small));
    EXPECT_STREQ(small, "");

    // When this variable is set, its text is the answer and the path passed in no longer counts.
    // The size limit still applies, as the last check shows.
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
    void SetUp() override {
        for (const char* folder : {"c/WP", "c/Work", "d/Data"}) world_.files().make_dir(folder);
        world_.files().write_file("c/Work/Notes.txt", "abcdef");
        world_.files().write_file("c/FILE.TXT", "");
        world_.files().write_file("d/Data/In.dat", "in");
        // Lies beside the drive folders, not in them, so no DOS path may reach it.
        world_.files().write_file("SECRET.TXT", "secret");
        world_.set_drive('C', "c");
        world_.set_drive('D', "d");
        world_.set_drive('E', "e-missing");
        world_.start("c/Work");
        // Gives D a directory other than its root while C stays current, so that D:IN.DAT can be
        // told from D:\IN.DAT.
        ASSERT_EQ(dos::change_directory("D:\\DATA"), 0);
    }

    DosWorld world_;
};

TEST_F(FileServicesTest, MissingFilesFoldersAndDrivesAreError2) {
    // A doubled or trailing backslash is refused here, although change_directory accepts both. The
    // paths to SECRET.TXT try two ways out of the drive: ".." stops at the root, and a path with
    // forward slashes, which the host itself would follow upwards, must not be passed on to it.
    for (const char* path : {"NOSUCH.DAT", "\\NOSUCH.DAT", "\\NOSUCH\\X.DAT", "\\FILE.TXT\\X.DAT",
                             "\\WORK\\\\NOTES.TXT", "\\WORK\\", "C:", "Q:\\X.DAT", "E:\\X.DAT",
                             "\\..\\..\\SECRET.TXT", "\\WORK/../../SECRET.TXT", "*.TXT"}) {
        SCOPED_TRACE(path);
        // Starts at 0 so that the -1 expected below proves the failed call wrote the handle.
        int handle = 0;
        EXPECT_EQ(dos::open_existing(path, &handle), dos::kErrorFileNotFound);
        EXPECT_EQ(handle, -1);
    }
    for (const char* path :
         {"\\NOSUCH\\X.DAT", "\\FILE.TXT\\X.DAT", "Q:X.DAT", "\\..\\../SECRET.TXT", "\\WP\\"}) {
        SCOPED_TRACE(path);
        int handle = 0;
        EXPECT_EQ(dos::create_new_file(path, &handle), dos::kErrorFileNotFound);
        // This call empties the file it opens, so a path that got out of the drive would show in
        // the final check on SECRET.TXT.
        EXPECT_EQ(dos::open_work_file(path), dos::kErrorFileNotFound);
    }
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
        // The buffer is shorter than the six bytes of the file, so one read fills it and leaves
        // "ef" unread.
        EXPECT_EQ(dos::read_file(handle, buffer, sizeof buffer, &error), 4);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
        // The offset counts from the start of the file, not from the present position 4.
        EXPECT_EQ(dos::seek_file(handle, 1), 0);
        EXPECT_EQ(read_all(handle), "bcdef");
    }
    int handle = -1;
    ASSERT_EQ(dos::open_existing("D:IN.DAT", &handle), 0);  // D's own current directory
    EXPECT_EQ(read_all(handle), "in");

    int error = 0;
    char byte;
    // read_file returns -1 and gives the reason through its last argument, while seek_file returns
    // the error itself.
    EXPECT_EQ(dos::read_file(-1, &byte, 1, &error), -1);
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(dos::seek_file(-1, 0), EBADF);
    EXPECT_EQ(dos::open_existing("\\WORK", &handle), EISDIR);  // the host's own error
}

TEST_F(FileServicesTest, CreatesNewFilesAndTruncatesTheWorkFileFoundWithoutCase) {
    // Fixes the process-wide mask so that the mode checked below does not depend on who runs the
    // test: 0666 less 022, for instance, is 0644.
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
    // A second file differing only in case would make later lookups depend on the order of names.
    EXPECT_FALSE(world_.files().exists("c/WP/OLD.DAT"));

    ASSERT_EQ(dos::open_work_file("DISK.FIL"), 0);
    EXPECT_TRUE(world_.files().exists("c/Work/DISK.FIL"));
    world_.files().write_file("c/WP/Disk.fil", "old content");
    // Unlike create_new_file, this empties the file it finds. Disk.fil keeps its host name and no
    // DISK.FIL appears beside it.
    ASSERT_EQ(dos::open_work_file("\\WP\\DISK.FIL"), 0);
    EXPECT_EQ(world_.files().read_file("c/WP/Disk.fil"), "");
    EXPECT_FALSE(world_.files().exists("c/WP/DISK.FIL"));
}

TEST_F(FileServicesTest, CreatingNeverFollowsALinkAndOnlyRegularFilesOpen) {
    const TempWorld& files = world_.files();
    files.write_file("OUTSIDE.TXT", "keep");
    // One link leads to a file that exists and the other to one that does not. The first would
    // show a file emptied through a link, the second a file created through one.
    ASSERT_EQ(symlink(files.path("OUTSIDE.TXT").c_str(), files.path("c/WP/DISK.FIL").c_str()), 0);
    ASSERT_EQ(symlink(files.path("MADE.TXT").c_str(), files.path("c/WP/NEWIX.DAT").c_str()), 0);
    int handle = -1;
    EXPECT_EQ(dos::open_work_file("\\WP\\DISK.FIL"), ELOOP);
    EXPECT_EQ(files.read_file("OUTSIDE.TXT"), "keep");
    EXPECT_EQ(dos::create_new_file("\\WP\\NEWIX.DAT", &handle), EEXIST);
    EXPECT_FALSE(files.exists("MADE.TXT"));

    // An existing file may be a link to a regular file; a FIFO or a device is refused at
    // once, without waiting on it.
    ASSERT_EQ(symlink(files.path("OUTSIDE.TXT").c_str(), files.path("c/WP/LINKED.DAT").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so an open
    // that waits would hang the test.
    ASSERT_EQ(mkfifo(files.path("c/WP/FIFO.DAT").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", files.path("c/WP/ZERO.DAT").c_str()), 0);
    ASSERT_EQ(dos::open_existing("\\WP\\LINKED.DAT", &handle), 0);
    EXPECT_EQ(read_all(handle), "keep");
    for (const char* path : {"\\WP\\FIFO.DAT", "\\WP\\ZERO.DAT"}) {
        SCOPED_TRACE(path);
        const int error = dos::open_existing(path, &handle);
        // The exact error is left open, but it must not be the one for a missing file, since both
        // names exist.
        EXPECT_NE(error, 0);
        EXPECT_NE(error, dos::kErrorFileNotFound);
        // The handle still held the number from LINKED.DAT, so -1 shows that a refused open
        // overwrites it.
        EXPECT_EQ(handle, -1);
    }
}

}  // namespace
