/*
 * Starts a child with its standard streams on pipes, feeds it the input, collects what it writes
 * and reaps it. run_program makes the pipes and forks; start_child sets up descriptors, signals,
 * folder and environment, then becomes the program; drain reads both outputs together, so that a
 * child blocked on one full pipe is not left waiting while the other is read. If a stream is still
 * open at the deadline, the child is killed and then reaped in the same way.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;
// How long a late reader leaves the program's output alone: far longer than the program needs
// to fill a pipe.
constexpr auto kLateReaderWait = std::chrono::milliseconds(300);

// Collects both streams until they close; false when the deadline passed first.
bool drain(int out_fd, int err_fd, Clock::time_point deadline, RunResult* result) {
    // poll skips a negative descriptor, so -1 marks a finished stream. An output closed early
    // comes in as -1 and leaves one stream to count.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result->output, &result->errors};
    int open_count = (out_fd >= 0) + (err_fd >= 0);
    char buffer[65536];
    while (open_count > 0) {
        // Worked out anew each round, so that steady output cannot push the deadline back; less
        // than a millisecond counts as none.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            for (const pollfd& fd : fds)
                if (fd.fd >= 0) close(fd.fd);
            return false;
        }
        const int ready = poll(fds, 2, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A writer that closes without sending data may show as POLLHUP alone; the read then
            // gives 0 and the stream is closed below.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return true;
}

[[noreturn]] void start_child(const std::vector<std::string>& argv, const Environment& environment,
                              const std::string& folder, const RunOptions& options,
                              const int (&in_pipe)[2], const int (&out_pipe)[2],
                              const int (&err_pipe)[2]) {
    dup2(in_pipe[0], 0);
    if (!options.output_file.empty()) {
        const int file = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0) _exit(126);
        dup2(file, 1);
        close(file);
    } else {
        dup2(out_pipe[1], 1);
        if (options.output_non_blocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    }
    dup2(err_pipe[1], 2);
    // The child's copy of the input pipe's writing end must go too, or its standard input would
    // never end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        close(fd);
    for (int fd : options.closed) close(fd);
    // An ignored signal stays ignored across execve, and an earlier run_program may have left
    // SIGPIPE ignored in the parent, so the default is set outright.
    signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    std::vector<std::string> env_texts;
    bool names_zone = false;
    for (const auto& [name, value] : environment) {
        env_texts.push_back(name + "=" + value);
        names_zone = names_zone || name == "TZ";
    }
    // The tests' time zone reaches the program, as a user's shell passes it on, so that both
    // agree on the local day.
    if (const char* zone = std::getenv("TZ"); zone && !names_zone) {
        env_texts.push_back(std::string("TZ=") + zone);
    }
    std::vector<char*> envp, args;
    // Pointers are taken only once all the texts are in place: a growing vector moves its strings,
    // which could leave earlier pointers dangling.
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_copy = argv;
    for (auto& text : arg_copy) args.push_back(text.data());
    args.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve failed. _exit does not run the exit handlers or flush the buffers
    // copied from the parent.
    _exit(127);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const Environment& environment,
                      const std::string& folder, const RunOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
    if (options.output_closed_early) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) start_child(argv, environment, folder, options, in_pipe, out_pipe, err_pipe);
    close(in_pipe[0]);
    // If the parent kept a writing end open, drain would never see that stream end.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Small inputs fit the pipe; the program may stop reading early, so ignore failures.
    if (!options.input.empty()) {
        signal(SIGPIPE, SIG_IGN);
        ssize_t ignored = write(in_pipe[1], options.input.data(), options.input.size());
        (void)ignored;
    }
    close(in_pipe[1]);
    if (options.output_non_blocking) std::this_thread::sleep_for(kLateReaderWait);
    RunResult result;
    // The time starts here, after the input is written and any late-reader wait is over.
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);
    if (!drain(out_pipe[0], err_pipe[0], deadline, &result)) {
        kill(pid, SIGKILL);
        result.errors += "(killed: the program did not end in time)";
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; a death by SIGKILL gives 128 + 9 = 137.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}

}  // namespace support
