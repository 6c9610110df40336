// The pause of /P end to end: where the prompts fall, what a key does there, and the key read
// on a real terminal (no echo, one key per cursor key, Ctrl-C without a signal, mode put back).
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

namespace {

const std::string kPrompt = "Press any key to continue...";

std::string continuing(const std::string& directory) {
    return "\n\n(Continuing " + directory + ")\n";
}

std::string three_digits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

// Files F001.TXT, F002.TXT, ... of 7 bytes each in `directory`.
std::string records(int count, const std::string& directory = "C:\\WP\\") {
    std::string description;
    for (int i = 1; i <= count; ++i) {
        description += "[record]\nname = F" + three_digits(i) +
                       ".TXT\nsize = 7\ndirectory = " + directory + "\n";
    }
    return description;
}

// The plain lines of files first..last (numbered from 1), directory column as shown.
std::string plain_lines(int first, int last, const std::string& shown = "C:\\WP\\") {
    std::string lines;
    for (int i = first; i <= last; ++i) {
        lines +=
            "F" + three_digits(i) + "     TXT         7 03-15-94 10:30a   Active " + shown + "\n";
    }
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
    world.make_index_set(records(18) + "[record]\nname = DEEP.TXT\nsize = 7\ndirectory = " + deep +
                         "\n" + "[record]\nname = LAST.TXT\nsize = 7\ndirectory = C:\\WP\\\n");
    RunResult result = world.run({"/S/P"}, "c/WP", {}, "k");
    EXPECT_EQ(result.output, banner("C:\\WP\\") + plain_lines(1, 18) +
                                 "DEEP     TXT         7 03-15-94 10:30a   Active "
                                 "C:\\WP\\SUB\\QUARTERLY\\REPORTS\\19\n" +
                                 kPrompt + continuing(deep) +
                                 "LAST     TXT         7 03-15-94 10:30a   Active C:\\WP\\\n" +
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

// The program started on a pseudo-terminal; the test plays the user at the master side.
class TerminalRun {
  public:
    TerminalRun(QuorvelWorld& world, const std::vector<std::string>& arguments)
        : folder_(world.files().path("c/WP")) {
        args_text_.push_back(world.files().path("c/VEX/quorvel"));
        args_text_.insert(args_text_.end(), arguments.begin(), arguments.end());
        for (const auto& [name, value] : world.environment())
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

    bool start() {
        if (master_ < 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            // The slave stays open in the parent too, so its mode can be read after the run.
            if (login_tty(dup(slave_)) != 0 || chdir(folder_.c_str()) != 0) _exit(126);
            close(slave_);
            execve(args_[0], args_.data(), env_.data());
            _exit(127);
        }
        return pid_ > 0;
    }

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
    constexpr int kWaitMs = 5000;
    QuorvelWorld world;
    world.make_index_set(records(70));
    TerminalRun run(world, {"/P"});
    const tcflag_t kCooked = ICANON | ECHO | ISIG;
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
    EXPECT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
    EXPECT_EQ(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, 0);
    EXPECT_EQ(run.output(), third_screen);
    EXPECT_EQ(run.mode_now().c_lflag, run.mode_before().c_lflag);
}

}  // namespace
