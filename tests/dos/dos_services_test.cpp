// The DOS services the host gives: the date and the key read without echo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/host.h"
#include "tests/support/forked_child.h"

using support::Child;
using support::read_exactly;
using support::send;

namespace {

// ---------------------------------------------------------------------------------------------
// Date, keys, console

// Moments near midnight in zones either side of UTC: the day is the zone's, not UTC's, and
// the offset the zone's, to the minute.
TEST(Date, IsTheDayOfTheLocalTimeZone) {
    const struct {
        const char* zone;
        long long seconds;
        host::LocalTime local;
    } cases[] = {
        {"QRV+5", 0, {1969, 12, 31, 19, 0, 0, -300}},
        {"QRV-10", 0, {1970, 1, 1, 10, 0, 0, 600}},
        {"QRV+1", 951782400, {2000, 2, 28, 23, 0, 0, -60}},   // 2000-02-29T00:00:00Z
        {"QRV-1", 951782399, {2000, 2, 29, 0, 59, 59, 60}},  // 2000-02-28T23:59:59Z
        {"QRV-13:45", 1798761599, {2027, 1, 1, 13, 44, 59, 825}},
    };
    const char* saved = std::getenv("TZ");
    const std::string saved_zone = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.seconds));
        setenv("TZ", c.zone, 1);
        tzset();
        const host::LocalTime local = host::local_time_at(c.seconds);
        EXPECT_EQ(std::vector<int>({local.year, local.month, local.day, local.hour, local.minute,
                                    local.second, local.utc_offset_minutes}),
                  std::vector<int>({c.local.year, c.local.month, c.local.day, c.local.hour,
                                    c.local.minute, c.local.second, c.local.utc_offset_minutes}));
    }
    if (saved) {
        setenv("TZ", saved_zone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The DOS date service hands on the host's date as it is.
TEST(Date, IsTheHostsLocalDate) {
    host::Calls calls = host::native_calls();
    calls.local_date = [](int* year, int* month, int* day) {
        *year = 1992;
        *month = 1;
        *day = 5;
    };
    const host::Calls previous = host::replace_calls(calls);
    int year = 0, month = 0, day = 0;
    dos::get_date(&year, &month, &day);
    host::replace_calls(previous);
    EXPECT_EQ(std::vector<int>({year, month, day}), std::vector<int>({1992, 1, 5}));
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

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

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
            if (write(results[1], &key, sizeof key) != sizeof key) _exit(1);
        }
        tcgetattr(STDIN_FILENO, &after);
        int same = same_mode(before, after);
        if (write(results[1], &same, sizeof same) != sizeof same) _exit(1);
        dos::read_key();  // ended by SIGTERM
        _exit(0);
    }
    Child child{pid};
    close(results[1]);

    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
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
    send(input[1], "a\x03\x1b[");
    close(input[1]);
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
}  // namespace
