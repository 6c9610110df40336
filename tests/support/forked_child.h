// A child process forked by a test and what the test says to it through pipes.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

namespace support {

// Exactly `size` bytes, each within five seconds of the one before; false otherwise.
inline bool read_exactly(int fd, void* buffer, std::size_t size) {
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

// Kills the child if the test leaves early.
struct Child {
    pid_t pid;
    bool reaped = false;
    ~Child() {
        if (reaped) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

inline void send(int fd, const char* bytes) {
    ASSERT_EQ(write(fd, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
}

}  // namespace support
