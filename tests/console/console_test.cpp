// Standard output: captured, held in a large buffer off a terminal, and the printable copy of
// texts from outside.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code_page/code_page.h"
#include "console/console.h"
#include "tests/support/forked_child.h"

using support::Child;
using support::read_exactly;
using support::send;

namespace {


TEST(Console, CapturesPrintedText) {
    const std::string long_text(3000, 'z');
    console::begin_capture();
    console::print("%s|%5d|%c", "abc", 42, 'q');
    console::print("%s", long_text.c_str());
    EXPECT_EQ(console::end_capture(), "abc|   42|q" + long_text);
    console::begin_capture();
    EXPECT_EQ(console::end_capture(), "");
}

// A child whose standard output is the pipe `output`, its console set up; -1 when no child
// could be made.
pid_t fork_writing_to(int output[2]) {
    if (pipe(output) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        console::setup();
    }
    return pid;
}

TEST(Console, OutputIsHeldInALargeBufferWhenNotATerminal) {
    int output[2], printed[2], go[2];
    ASSERT_EQ(pipe(printed), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork_writing_to(output);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        console::print("%s", std::string(20000, 'o').c_str());
        char signal_byte = 'p';
        if (write(printed[1], &signal_byte, 1) != 1) _exit(1);
        if (read(go[0], &signal_byte, 1) != 1) _exit(1);
        console::flush();
        _exit(0);
    }
    Child child{pid};
    close(output[1]);
    char byte;
    ASSERT_TRUE(read_exactly(printed[0], &byte, 1));
    pollfd ready = {output[0], POLLIN, 0};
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

// What the child writes to `output` until it ends, and whether it ended with status 0.
std::string everything_read(int output, Child* child, bool* succeeded) {
    std::string received;
    char buffer[1 << 16];
    ssize_t got;
    while ((got = read(output, buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    close(output);
    int status = 0;
    *succeeded = waitpid(child->pid, &status, 0) == child->pid && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
    child->reaped = true;
    return received;
}

// Converted output is held where it is converted in place: texts whose every byte takes
// three bytes in UTF-8, plain ones and mixed ones, printed and built in place, many buffers'
// worth, come out whole and converted, as what was held before the code page was chosen.
TEST(Console, ConvertedOutputComesOutWholeThroughManyBuffers) {
    // 0xC4 is U+2500 in code page 850 (three bytes), 0x9A is U+00DC (two).
    std::string texts[3] = {std::string(100000, '\xC4'), std::string(70000, 'a'), ""};
    for (int i = 0; i < 20000; ++i) texts[2] += (i % 3 == 0) ? "x\x9A\xC4" : "plain";
    int output[2];
    pid_t pid = fork_writing_to(output);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        console::print("%s", "before ");
        if (!code_page::choose("850", true)) _exit(1);
        console::follow_code_page();
        for (int round = 0; round < 3; ++round) {
            for (const std::string& text : texts) {
                console::print("%s", text.c_str());
                // Built in place, a piece at a time, as the listing builds its lines.
                for (std::size_t at = 0; at < text.size(); at += 100) {
                    const std::string piece = text.substr(at, 100);
                    console::put_built(piece.size(), [&](char* place) {
                        std::memcpy(place, piece.data(), piece.size());
                        return piece.size();
                    });
                }
            }
        }
        _exit(console::flush() ? 0 : 1);
    }
    Child child{pid};
    close(output[1]);
    ASSERT_TRUE(code_page::choose("850", true));
    std::string expected = "before ";
    for (int round = 0; round < 3; ++round) {
        for (const std::string& text : texts) expected += code_page::to_host(text + text);
    }
    code_page::choose(code_page::kNone, false);
    bool succeeded = false;
    const std::string received = everything_read(output[0], &child, &succeeded);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

// Bytes built as the host is to get them go out as they are, among converted ones and through
// many buffers, and are captured as they are.
TEST(Console, HostBytesGoOutAsTheyAreAmongConvertedOnes) {
    const std::string host_piece = "caf\xC3\xA9 \xE2\x95\x90 plain\n";  // UTF-8 already
    const std::string dos_piece = "x\x9A\xC4";
    int output[2];
    pid_t pid = fork_writing_to(output);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!code_page::choose("850", true)) _exit(1);
        console::follow_code_page();
        for (int i = 0; i < 40000; ++i) {
            console::put_host_built(host_piece.size(), [&](char* place) {
                std::memcpy(place, host_piece.data(), host_piece.size());
                return host_piece.size();
            });
            if (i % 7 == 0) console::print("%s", dos_piece.c_str());
        }
        _exit(console::flush() ? 0 : 1);
    }
    Child child{pid};
    close(output[1]);
    ASSERT_TRUE(code_page::choose("850", true));
    std::string expected;
    for (int i = 0; i < 40000; ++i) {
        expected += host_piece;
        if (i % 7 == 0) expected += code_page::to_host(dos_piece);
    }
    code_page::choose(code_page::kNone, false);
    bool succeeded = false;
    const std::string received = everything_read(output[0], &child, &succeeded);
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(received == expected);

    console::begin_capture();
    console::put_host_built(host_piece.size(), [&](char* place) {
        std::memcpy(place, host_piece.data(), host_piece.size());
        return host_piece.size();
    });
    EXPECT_EQ(console::end_capture(), host_piece);
}

// A text longer than the room for it is cut to size - 1 bytes and its terminator, and not one
// byte after them is written, on a terminal or off it.
TEST(Console, ThePrintableCopyNeverWritesPastItsRoom) {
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
            EXPECT_EQ(std::string(out + c.size, sizeof out - c.size),
                      std::string(sizeof out - c.size, '#'));
        }
    }
    console::set_terminal(false);
}

TEST(Console, ControlsOfTextsFromOutsideShowAsQuestionMarksAsTheTerminalWouldTakeThem) {
    struct Case {
        const char* code_page;
        bool host_is_utf8;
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
    code_page::choose(code_page::kNone, false);
}

}  // namespace
