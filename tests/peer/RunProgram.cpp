/*
 * Starts a program with no input, collects its output and error text through two pipes, and
 * returns both with its exit status. The pipes are read to their ends before the child is waited
 * for, since a child blocked on a full pipe would never exit. Failed system calls are thrown as
 * exceptions.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace peer_test {

namespace {

// Reads errno, so it must directly follow the call it checks.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

int StatusOf(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // A child ended by signal 9 gives 137, as a shell would report it.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// Reads both pipes to their ends; reading one at a time could stall a child that fills
// the other.
void Drain(int out_fd, int err_fd, ProgramResult& result) {
    int fds[2] = {out_fd, err_fd};
    std::string* sinks[2] = {&result.out, &result.err};
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd polled[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0) continue;
            polled[count] = {fds[i], POLLIN, 0};
            // Closed pipes are left out of the poll, so this maps a poll entry back to its pipe.
            which[count++] = i;
        }
        if (::poll(polled, count, -1) < 0) {
            // After a signal the poll is repeated, because its results were not filled in.
            Check(errno == EINTR, "poll");
            continue;
        }
        for (nfds_t k = 0; k < count; ++k) {
            // Any event leads to a read, not just POLLIN: a hang-up may come alone, and only the
            // read of 0 bytes closes the pipe and lets the loop end.
            if (polled[k].revents == 0) continue;
            const int i = which[k];
            char buffer[65536];
            const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    Check(::pipe2(out, O_CLOEXEC) == 0, "pipe");
    Check(::pipe2(err, O_CLOEXEC) == 0, "pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 stays open in the child, while the pipe's own descriptors close on
    // exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These point into argv_text, which must stay unchanged until the spawn.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent must also close its write ends before draining, or the pipes would never report
    // their end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        // posix_spawn returns its error instead of setting errno, where Check looks for it.
        errno = spawned;
        Check(false, "posix_spawn");
    }

    ProgramResult result;
    Drain(out[0], err[0], result);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0) Check(errno == EINTR, "waitpid");
    result.status = StatusOf(wait_status);
    return result;
}

}  // namespace peer_test
