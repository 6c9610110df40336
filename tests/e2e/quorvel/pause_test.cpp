// The pause of /P end to end: where the prompts fall, what a key does there, and the key read
// on a real terminal (no echo, one key per cursor key, Ctrl-C without a signal, mode put back,
// also across a stop). And texts from outside on a terminal: their control bytes shown as '?'.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/quorvel_world.h"

using support::banner;
using support::QuorvelWorld;
using support::RunResult;

namespace {

const std::string kPrompt = "Press any key to continue...";
// Every wait on the program is bounded; a loaded machine is slow, never this slow.
constexpr int kWaitMs = 5000;
// What the key read turns off and must put back.
constexpr tcflag_t kCooked = ICANON | ECHO | ISIG;

std::string continuing(const std::string& directory) {
    return "\n\n(Continuing " + directory + ")\n";
}

std::string three_digits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

// A 7-byte file for make_index_set; name and texts go in byte for byte, control bytes too.
std::string record(const std::string& name, const std::string& directory,
                   const std::string& description = "") {
    return "[record]\nname = " + name + "\nsize = 7\ndirectory = " + directory +
           (description.empty() ? "" : "\ndescription = " + description) + "\n";
}

// Files F001.TXT, F002.TXT, ... of 7 bytes each in `directory`.
std::string records(int count, const std::string& directory = "C:\\WP\\") {
    std::string description;
    for (int i = 1; i <= count; ++i)
        description += record("F" + three_digits(i) + ".TXT", directory);
    return description;
}

// The line of a 7-byte file as record() makes it: name column (12 wide) and last column as shown.
std::string listed(const std::string& name_column, const std::string& last_column) {
    return name_column + "         7 03-15-94 10:30a   Active " + last_column + "\n";
}

// The plain lines of files first..last (numbered from 1), directory column as shown.
std::string plain_lines(int first, int last, const std::string& shown = "C:\\WP\\") {
    std::string lines;
    for (int i = first; i <= last; ++i) lines += listed("F" + three_digits(i) + "     TXT", shown);
    return lines;
}

std::string totals(int count) {
    char text[64];
    std::snprintf(text, sizeof text, "     %d file(s) %8d bytes\n", count, count * 7);
    return text;
}

TEST(Pause, PromptsAfterEachScreenfulAndTheKeyDecides) {
    const std::string top = banner("C:\\WP\\");
    const std::string two_screens = top + plain_lines(1, 19) + kPrompt + continuing("C:\\WP\\") +
                                    plain_lines(20, 42) + kPrompt + continuing("C:\\WP\\") +
                                    plain_lines(43, 47) + totals(47);
    struct Case {
        const char* what;
        int files;
        std::vector<std::string> arguments;
        std::string input;
        std::string output;
    } cases[] = {
        {"18 files fit one screen", 18, {"/P"}, "k", top + plain_lines(1, 18) + totals(18)},
        {"the prompt comes right before the totals",
         19,
         {"/P"},
         "k",
         top + plain_lines(1, 19) + kPrompt + continuing("C:\\WP\\") + totals(19)},
        {"after 19 files and then after 23", 47, {"/P"}, "ab", two_screens},
        {"the end of input is a key", 47, {"/P"}, "", two_screens},
        {"Ctrl-C at the first prompt", 47, {"/P"}, "\x03", top + plain_lines(1, 19) + kPrompt},
        {"Ctrl-C at the second prompt",
         47,
         {"/P"},
         "a\x03",
         top + plain_lines(1, 19) + kPrompt + continuing("C:\\WP\\") + plain_lines(20, 42) +
             kPrompt},
        {"no prompt without /P", 47, {}, "\x03", top + plain_lines(1, 47) + totals(47)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(records(c.files));
        RunResult result = world.run(c.arguments, "c/WP", {}, c.input);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 0);
    }
}

TEST(Pause, ContinuationNamesTheWholeDirectoryOfTheRecordJustListed) {
    QuorvelWorld world;
    const std::string deep = "C:\\WP\\SUB\\QUARTERLY\\REPORTS\\1993\\";
    world.make_index_set(records(18) + record("DEEP.TXT", deep) + record("LAST.TXT", "C:\\WP\\"));
    RunResult result = world.run({"/S/P"}, "c/WP", {}, "k");
    EXPECT_EQ(result.output, banner("C:\\WP\\") + plain_lines(1, 18) +
                                 listed("DEEP     TXT", "C:\\WP\\SUB\\QUARTERLY\\REPORTS\\19") +
                                 kPrompt + continuing(deep) + listed("LAST     TXT", "C:\\WP\\") +
                                 totals(20));
    EXPECT_EQ(result.status, 0);
}

TEST(Pause, TheArchiveHeaderIsNotCounted) {
    QuorvelWorld world;
    world.make_index_set(records(20));
    std::string lines;
    for (int i = 1; i <= 20; ++i) {
        lines += "F" + three_digits(i) + "     TXT         7 01-02-95  9:00a   Active\n";
        if (i == 19) lines += kPrompt + continuing("C:\\WP\\");
    }
    RunResult result = world.run({"/A/P"}, "c/WP", {}, "k");
    EXPECT_EQ(result.output, banner("C:\\WP\\") +
                                 "Name             CSize ArcDate  ArcTime  Status\n" + lines +
                                 totals(20));
    EXPECT_EQ(result.status, 0);
}

// A listing that passes the output buffer twice, to a pipe: every line once and in order,
// and with /P each prompt after its screenful, wherever the buffer fills or a screenful ends.
TEST(Pause, ALongListingKeepsEveryLineInOrderWithOrWithoutPrompts) {
    constexpr int kFiles = 10000;
    std::string description;
    for (int i = 1; i <= kFiles; ++i)
        description += record("F" + std::to_string(i) + ".TXT", "C:\\WP\\");
    QuorvelWorld world;
    world.make_index_set(description);
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "/P" : "no /P");
        std::string expected = banner("C:\\WP\\");
        for (int i = 1; i <= kFiles; ++i) {
            const std::string base = "F" + std::to_string(i);
            expected += listed(base + std::string(9 - base.size(), ' ') + "TXT", "C:\\WP\\");
            if (pause && i >= 19 && (i - 19) % 23 == 0)
                expected += kPrompt + continuing("C:\\WP\\");
        }
        expected += totals(kFiles);
        const RunResult result =
            world.run(pause ? std::vector<std::string>{"/P"} : std::vector<std::string>{}, "c/WP");
        EXPECT_TRUE(result.output == expected) << result.output.size() << " bytes came";
        EXPECT_EQ(result.status, 0);
    }
}

// The program's exit status, or 128 + the signal that ended it, as run_program gives it.
int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// The program started on a pseudo-terminal; the test plays the user at the master side.
class TerminalRun {
  public:
    TerminalRun(QuorvelWorld& world, const std::vector<std::string>& arguments,
                const std::string& folder = "c/WP", const support::Environment& extra = {})
        : folder_(world.files().path(folder)) {
        args_text_.push_back(world.files().path("c/VEX/quorvel"));
        args_text_.insert(args_text_.end(), arguments.begin(), arguments.end());
        for (const auto& [name, value] : world.environment(extra))
            env_text_.push_back(name + "=" + value);
        for (auto& text : args_text_) args_.push_back(&text[0]);
        args_.push_back(nullptr);
        for (auto& text : env_text_) env_.push_back(&text[0]);
        env_.push_back(nullptr);
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        tcgetattr(slave_, &mode_before_);
    }
    ~TerminalRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // In a session of its own with the terminal as its controlling terminal, as at a login.
    bool start() { return launch(true); }
    // As a shell starts a job: a process group of its own in this process's session, the
    // terminal only its standard streams. Linux ignores the stop of SIGTSTP in an orphaned
    // group, and a session leader's group is always one; a job's group, whose parent shares
    // its session, is not.
    bool start_as_job() { return launch(false); }

    // The terminal left in O_NONBLOCK, as another program may leave it: the flag belongs to
    // the open terminal, which the program's streams share with this process.
    void leave_non_blocking() { fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK); }

    const termios& mode_before() const { return mode_before_; }
    termios mode_now() const {
        termios mode{};
        tcgetattr(slave_, &mode);
        return mode;
    }

    // Everything the program wrote so far, with the terminal's "\r\n" made "\n".
    std::string output() const {
        std::string text;
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            if (raw_[i] == '\r' && i + 1 < raw_.size() && raw_[i + 1] == '\n') continue;
            text += raw_[i];
        }
        return text;
    }

    // Reads until the output ends with `text` (true) or `wait_ms` pass (false).
    bool read_until_ends_with(const std::string& text, int wait_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
            const std::string now = output();
            if (now.size() >= text.size() &&
                now.compare(now.size() - text.size(), text.size(), text) == 0)
                return true;
            if (!read_some(remaining_ms(deadline))) return false;
        }
    }

    // Reads for `wait_ms`; true when the program wrote nothing in that time.
    bool stays_quiet(int wait_ms) {
        const std::size_t size = raw_.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (remaining_ms(deadline) > 0) read_some(remaining_ms(deadline));
        return raw_.size() == size;
    }

    // Waits until the program has the terminal in its key-read mode, so that a key written
    // now cannot meet the line discipline's echo or signal keys.
    bool wait_for_key_read(int wait_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (mode_now().c_lflag & ICANON) {
            if (remaining_ms(deadline) <= 0) return false;
            usleep(2000);
        }
        return true;
    }

    void type(const std::string& keys) {
        ssize_t written = write(master_, keys.data(), keys.size());
        EXPECT_EQ(written, static_cast<ssize_t>(keys.size()));
    }

    bool running() { return !ended(); }

    void send(int signal_number) {
        if (pid_ > 0) kill(pid_, signal_number);
    }

    // Waits until the program is stopped, reading what it writes meanwhile; false on timeout or
    // when it ended instead.
    bool wait_for_stop(int wait_ms, int* wait_status) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (pid_ > 0) {
            const pid_t changed = waitpid(pid_, wait_status, WUNTRACED | WNOHANG);
            if (changed == pid_ && WIFSTOPPED(*wait_status)) return true;
            if (changed == pid_) {
                wait_status_ = *wait_status;
                pid_ = -1;
                return false;
            }
            if (remaining_ms(deadline) <= 0) return false;
            read_some(std::min(20, remaining_ms(deadline)));
        }
        return false;
    }

    // Waits for the end of the program, reading what it still writes; false on timeout.
    bool wait_for_end(int wait_ms, int* wait_status) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (!ended()) {
            if (remaining_ms(deadline) <= 0) return false;
            read_some(std::min(20, remaining_ms(deadline)));
        }
        while (read_some(50)) {
        }
        *wait_status = wait_status_;
        return true;
    }

  private:
    bool launch(bool own_session) {
        if (master_ < 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            // The slave stays open in the parent too, so its mode can be read after the run.
            if (own_session) {
                if (login_tty(dup(slave_)) != 0) _exit(126);
            } else {
                if (setpgid(0, 0) != 0) _exit(126);
                for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(slave_, fd);
            }
            if (chdir(folder_.c_str()) != 0) _exit(126);
            close(slave_);
            execve(args_[0], args_.data(), env_.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // Collects the program's status once it has ended.
    bool ended() {
        if (pid_ > 0 && waitpid(pid_, &wait_status_, WNOHANG) == pid_) pid_ = -1;
        return pid_ <= 0;
    }

    static int remaining_ms(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

    // One read of what is there within `wait_ms`; false when nothing came.
    bool read_some(int wait_ms) {
        pollfd ready = {master_, POLLIN, 0};
        if (poll(&ready, 1, wait_ms) <= 0 || !(ready.revents & POLLIN)) return false;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        raw_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    std::vector<std::string> args_text_, env_text_;
    std::vector<char*> args_, env_;
    std::string folder_;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    int wait_status_ = 0;
    termios mode_before_{};
    std::string raw_;
};

TEST(PauseOnATerminal, KeysAreReadRawOneAtATimeAndTheModeIsPutBack) {
    QuorvelWorld world;
    world.make_index_set(records(70));
    TerminalRun run(world, {"/P"});
    ASSERT_EQ(run.mode_before().c_lflag & kCooked, kCooked);
    ASSERT_TRUE(run.start());

    const std::string first_screen = banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(first_screen, kWaitMs)) << run.output();
    ASSERT_EQ(run.output(), first_screen);
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    // A plain key is not echoed: the continuation follows the prompt directly.
    run.type("x");
    const std::string second_screen =
        first_screen + continuing("C:\\WP\\") + plain_lines(20, 42) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(second_screen, kWaitMs)) << run.output();
    EXPECT_EQ(run.output(), second_screen);

    // A cursor key is one key: its "[A" must not answer the next prompt.
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    run.type("\x1b[A");
    const std::string third_screen =
        second_screen + continuing("C:\\WP\\") + plain_lines(43, 65) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(third_screen, kWaitMs)) << run.output();
    EXPECT_TRUE(run.stays_quiet(300)) << run.output();
    EXPECT_EQ(run.output(), third_screen);
    EXPECT_TRUE(run.running());

    // Ctrl-C at the prompt ends the program normally, with nothing more printed.
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    run.type("\x03");
    int wait_status = 0;
    ASSERT_TRUE(run.wait_for_end(kWaitMs, &wait_status)) << run.output();
    EXPECT_EQ(exit_status(wait_status), 0);
    EXPECT_EQ(run.output(), third_screen);
    EXPECT_EQ(run.mode_now().c_lflag, run.mode_before().c_lflag);
}

TEST(PauseOnATerminal, AStopAtThePausePutsTheModeBackAndTheReadGoesOnRawAfterIt) {
    QuorvelWorld world;
    world.make_index_set(records(30));
    TerminalRun run(world, {"/P"});
    ASSERT_EQ(run.mode_before().c_lflag & kCooked, kCooked);
    ASSERT_TRUE(run.start_as_job());
    const std::string first_screen = banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(first_screen, kWaitMs)) << run.output();
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    ASSERT_EQ(run.mode_now().c_lflag & kCooked, 0u);

    // Stopped, the program leaves the terminal to the shell in the mode it found.
    run.send(SIGTSTP);
    int wait_status = 0;
    ASSERT_TRUE(run.wait_for_stop(kWaitMs, &wait_status)) << run.output();
    EXPECT_EQ(WSTOPSIG(wait_status), SIGTSTP);
    EXPECT_EQ(run.mode_now().c_lflag, run.mode_before().c_lflag);
    EXPECT_EQ(run.mode_now().c_iflag, run.mode_before().c_iflag);

    // Continued, it is back in the key read: the key is neither echoed nor lost.
    run.send(SIGCONT);
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    EXPECT_EQ(run.mode_now().c_lflag & kCooked, 0u);
    run.type("x");
    ASSERT_TRUE(run.wait_for_end(kWaitMs, &wait_status)) << run.output();
    EXPECT_EQ(exit_status(wait_status), 0);
    EXPECT_EQ(run.output(),
              first_screen + continuing("C:\\WP\\") + plain_lines(20, 30) + totals(30));
    EXPECT_EQ(run.mode_now().c_lflag, run.mode_before().c_lflag);
}

TEST(PauseOnATerminal, WaitsForAKeyOnATerminalLeftNonBlocking) {
    QuorvelWorld world;
    world.make_index_set(records(30));
    TerminalRun run(world, {"/P"});
    run.leave_non_blocking();
    ASSERT_TRUE(run.start());
    const std::string first_screen = banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(first_screen, kWaitMs)) << run.output();
    // No key yet: the program waits at the prompt.
    EXPECT_TRUE(run.stays_quiet(300)) << run.output();
    EXPECT_TRUE(run.running());
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    run.type("x");
    int wait_status = 0;
    ASSERT_TRUE(run.wait_for_end(kWaitMs, &wait_status)) << run.output();
    EXPECT_EQ(exit_status(wait_status), 0);
    EXPECT_EQ(run.output(),
              first_screen + continuing("C:\\WP\\") + plain_lines(20, 30) + totals(30));
}

// Runs the program on a terminal, typing `key` at its first pause if there is a key.
RunResult run_on_terminal(QuorvelWorld& world, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::string& key,
                          const support::Environment& extra) {
    RunResult result;
    TerminalRun run(world, arguments, folder, extra);
    if (!run.start()) {
        ADD_FAILURE() << "cannot start the program on a terminal";
        return result;
    }
    if (!key.empty()) {
        if (!run.read_until_ends_with(kPrompt, kWaitMs) || !run.wait_for_key_read(kWaitMs)) {
            ADD_FAILURE() << "no pause: " << run.output();
            return result;
        }
        run.type(key);
    }
    int wait_status = 0;
    if (!run.wait_for_end(kWaitMs, &wait_status)) {
        ADD_FAILURE() << "no end: " << run.output();
        return result;
    }
    result.output = run.output();
    result.status = exit_status(wait_status);
    return result;
}

TEST(TextsFromOutside, ControlBytesShowAsQuestionMarksOnATerminalOnly) {
    const std::string clear = "\x1b[2J";           // clears the screen
    const std::string title = "\x1b]0;TITLE\x07";  // retitles the window
    const std::string index = record(clear + "A.B\x7f", "C:\\WP\\", title + " set\rback\bone\x7f") +
                              record("R\rS\b.TXT", "C:\\WP\\" + clear + "X\\") +
                              record("BELL.TXT", "C:\\WP\\" + title + "\\");
    const std::string pausing = records(18) + record("F019.TXT", "C:\\WP\\" + clear + "\\") +
                                record("F020.TXT", "C:\\WP\\");
    const std::string shown_name = "?[2JA    B? ";
    const std::string c1 = "\xc2\x9b" "2J";  // CSI as UTF-8, then "2J"
    const std::string c1_index = record(c1 + ".TXT", "C:\\WP\\", c1 + " \xd0\x90 \x9b" "2J");
    const std::string c1_folder_index = record("R.TXT", "C:\\WP\\" + c1 + "\\");
    const support::Environment kUtf8AsStored = {{"LANG", "C.UTF-8"}, {"QUORVEL_CODEPAGE", "none"}};
    struct Case {
        const char* what;
        bool on_terminal;
        const std::string& index;
        std::string folder;
        std::vector<std::string> arguments;
        std::string key;
        std::string output;
        int status;
        support::Environment extra = {};
    } cases[] = {
        {"the name",
         true,
         index,
         "c/WP",
         {},
         "",
         banner("C:\\WP\\") + listed(shown_name, "C:\\WP\\") + totals(1),
         0},
        {"the description",
         true,
         index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") + listed(shown_name, " ?]0;TITLE? set?back?one?") + totals(1),
         0},
        {"the directories",
         true,
         index,
         "c/WP",
         {"/S"},
         "",
         banner("C:\\WP\\") + listed(shown_name, "C:\\WP\\") +
             listed("R?S?     TXT", "C:\\WP\\?[2JX\\") +
             listed("BELL     TXT", "C:\\WP\\?]0;TITLE?\\") + totals(3),
         0},
        {"the host folder started in",
         true,
         index,
         "c/WP/" + clear + "x",
         {},
         "",
         banner("C:\\WP\\?[2JX\\") + listed("R?S?     TXT", "C:\\WP\\?[2JX\\") + totals(1),
         0},
        {"a typed directory",
         true,
         index,
         "c/WP",
         {"C:\\WP\\" + title + "\\"},
         "",
         banner("C:\\WP\\?]0;TITLE?\\") + listed("BELL     TXT", "C:\\WP\\?]0;TITLE?\\") +
             totals(1),
         0},
        {"the continuation after a pause",
         true,
         pausing,
         "c/WP",
         {"/S/P"},
         "k",
         banner("C:\\WP\\") + plain_lines(1, 18) + plain_lines(19, 19, "C:\\WP\\?[2J\\") + kPrompt +
             continuing("C:\\WP\\?[2J\\") + plain_lines(20, 20) + totals(20),
         0},
        {"an invalid switch",
         true,
         index,
         "c/WP",
         {"/" + clear},
         "",
         "?[2J is not a valid switch parameter.\n",
         255},
        {"through a pipe, as stored",
         false,
         index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") + listed(clear + "A    B\x7f ", " " + title + " set\rback\bone\x7f") +
             totals(1),
         0},
        // C1 controls: CSI (0x9B) clears the screen as ESC [ does.
        {"a C1 character of UTF-8 stored as it is",
         true,
         c1_index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") + listed("??2J     TXT", " ??2J \xd0\x90 ?2J") + totals(1),
         0,
         kUtf8AsStored},
        {"the raw C1 byte on a terminal of 8-bit characters",
         true,
         c1_index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") + listed("\xc2?2J     TXT", " \xc2?2J \xd0? ?2J") + totals(1),
         0},
        {"a code page's characters are no controls",
         true,
         c1_index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") +
             listed("\xe2\x94\xac\xc2\xa2" "2J     TXT",
                    " \xe2\x94\xac\xc2\xa2" "2J \xe2\x95\xa8\xc3\x89 \xc2\xa2" "2J") +
             totals(1),
         0,
         {{"LANG", "C.UTF-8"}}},
        {"a C1 character in the host folder started in",
         true,
         c1_folder_index,
         "c/WP/\xc2\x9b" "2j",
         {},
         "",
         banner("C:\\WP\\??2J\\") + listed("R        TXT", "C:\\WP\\??2J\\") + totals(1),
         0,
         kUtf8AsStored},
        {"C1 characters through a pipe, as stored",
         false,
         c1_index,
         "c/WP",
         {"/D"},
         "",
         banner("C:\\WP\\") + listed(c1 + "     TXT", " " + c1 + " \xd0\x90 \x9b" "2J") + totals(1),
         0,
         kUtf8AsStored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.files().make_dir(c.folder);
        world.make_index_set(c.index);
        RunResult result = c.on_terminal
                               ? run_on_terminal(world, c.arguments, c.folder, c.key, c.extra)
                               : world.run(c.arguments, c.folder, c.extra, c.key);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, c.status);
    }
}

// The bytes 0x1F and 0x7F, at the two ends of the control bytes, in a host folder's name (the
// banner) and in a record (its line).
TEST(TextsFromOutside, TheLastControlByteAndDeleteShowAsQuestionMarksOnATerminalOnly) {
    const std::string folder = "c/WP/\x1f\x7f";
    const std::string index = record("U\x1f.V\x7f", "C:\\WP\\\x1f\x7f\\");
    struct Case {
        bool on_terminal;
        std::string output;
    } cases[] = {
        {true, banner("C:\\WP\\??\\") + listed("U?       V? ", "C:\\WP\\??\\") + totals(1)},
        {false, banner("C:\\WP\\\x1f\x7f\\") + listed("U\x1f       V\x7f ", "C:\\WP\\\x1f\x7f\\") +
                    totals(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on_terminal ? "on a terminal" : "through a pipe");
        QuorvelWorld world;
        world.files().make_dir(folder);
        world.make_index_set(index);
        RunResult result =
            c.on_terminal ? run_on_terminal(world, {}, folder, "", {}) : world.run({}, folder);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.status, 0);
    }
}

// The continuation names the directory of the record just listed as far as that record goes,
// never what an earlier, longer record left in the buffer after it.
TEST(Pause, TheContinuationNamesTheDirectoryWithinItsRecord) {
    QuorvelWorld world;
    world.make_index_set(
        records(18) + record("LONGER.TXT", "C:\\WP\\SUBDIRECTORY\\") +
        // 78: the directory fills the record, with no NUL after it.
        "[record]\nname = F019.TXT\nsize = 7\nlength = 78\ndirectory = C:\\WP\\\n" +
        record("F020.TXT", "C:\\WP\\"));
    RunResult result = world.run({"/P"}, "c/WP", {}, "k");
    EXPECT_EQ(result.output, banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt +
                                 continuing("C:\\WP\\") + plain_lines(20, 20) + totals(20));
    EXPECT_EQ(result.status, 0);
}

// Keys that the terminal's own line discipline would take for itself.
TEST(PauseOnATerminal, CtrlSIsAKeyAndAKeySequenceEndsAtItsTilde) {
    struct Case {
        const char* what;
        std::string typed;  // at the first prompt
        std::string after;  // what follows the first screen until the end
    } cases[] = {
        // With the terminal's flow control on, Ctrl-S would stop the output instead.
        {"Ctrl-S", "\x13", continuing("C:\\WP\\") + plain_lines(20, 42) + kPrompt},
        // PgUp ends at its "~": the Ctrl-C typed with it answers the next prompt.
        {"PgUp, then Ctrl-C", "\x1b[5~\x03",
         continuing("C:\\WP\\") + plain_lines(20, 42) + kPrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuorvelWorld world;
        world.make_index_set(records(50));
        TerminalRun run(world, {"/P"});
        ASSERT_TRUE(run.start());
        const std::string first_screen = banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt;
        ASSERT_TRUE(run.read_until_ends_with(first_screen, kWaitMs)) << run.output();
        ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
        run.type(c.typed);
        ASSERT_TRUE(run.read_until_ends_with(first_screen + c.after, kWaitMs)) << run.output();
        if (c.typed.back() != '\x03') {
            ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
            run.type("\x03");
        }
        int wait_status = 0;
        ASSERT_TRUE(run.wait_for_end(kWaitMs, &wait_status)) << run.output();
        EXPECT_EQ(exit_status(wait_status), 0);
        EXPECT_EQ(run.output(), first_screen + c.after);
    }
}

// nohup starts the program with SIGHUP ignored: the key read leaves it ignored and still reads
// the key raw, and a hang-up sent at the pause changes nothing.
TEST(PauseOnATerminal, WithSighupIgnoredTheKeyIsStillReadRaw) {
    QuorvelWorld world;
    world.make_index_set(records(20));
    TerminalRun run(world, {"/P"});
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &saved), 0);
    const bool started = run.start();
    sigaction(SIGHUP, &saved, nullptr);
    ASSERT_TRUE(started);
    const std::string first_screen = banner("C:\\WP\\") + plain_lines(1, 19) + kPrompt;
    ASSERT_TRUE(run.read_until_ends_with(first_screen, kWaitMs)) << run.output();
    ASSERT_TRUE(run.wait_for_key_read(kWaitMs));
    EXPECT_EQ(run.mode_now().c_lflag & kCooked, 0u);
    run.send(SIGHUP);
    EXPECT_TRUE(run.stays_quiet(200));
    EXPECT_TRUE(run.running());
    run.type("x");
    int wait_status = 0;
    ASSERT_TRUE(run.wait_for_end(kWaitMs, &wait_status)) << run.output();
    EXPECT_EQ(exit_status(wait_status), 0);
    EXPECT_EQ(run.output(),
              first_screen + continuing("C:\\WP\\") + plain_lines(20, 20) + totals(20));
}

}  // namespace
