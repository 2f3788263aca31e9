/*
 * Runs a program as a child on a pseudo-terminal and works out the screen its output leaves.
 * RunOnTerminal prepares the arguments and environment, forks, then lets two flows go on at once:
 * a writer thread feeds the input pipe while the calling thread collects the terminal's bytes,
 * until the terminal is closed or the time limit passes. After that it reaps the child, joins the
 * writer and turns the wait status into a number. ScreenLines works on the collected bytes alone.
 */
#include "tests/support/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

// A child that has not ended by then is killed, so that a hang fails its test.
constexpr auto kLimit = std::chrono::minutes(2);

// Between fork and exec only calls that are safe there: no allocation.
[[noreturn]] void ChildFails(const char* what) {
    (void)!::write(STDERR_FILENO, what, std::strlen(what));
    ::_exit(127);
}

}  // namespace

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const TerminalOptions& options) {
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    int input[2] = {-1, -1};
    if (options.input && ::pipe(input) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into argv_text, which must be complete before they are taken and stay
    // unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The environment less CI, made before the fork.
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // With the "=" compared too, a variable such as CI_JOB is still passed on.
        if (std::strncmp(*entry, "CI=", 3) != 0) envp.push_back(*entry);
    }
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setsid();
        // Only a session leader can take a controlling terminal, hence setsid first. A failure
        // here is still reported on the test program's own standard error.
        if (::ioctl(slave, TIOCSCTTY, 0) != 0)
            ChildFails("terminal child: no controlling terminal\n");
        int in = options.input ? input[0] : ::open("/dev/null", O_RDONLY);
        int out = slave;
        if (options.stdout_path) {
            out = ::open(options.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) ChildFails("terminal child: cannot open the output file\n");
        }
        if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(slave, STDERR_FILENO) < 0) {
            ChildFails("terminal child: dup2 failed\n");
        }
        ::close(master);
        if (options.input) ::close(input[1]);
        ::execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. Standard error is the terminal by now, so the message
        // ends up in run.bytes, with status 127.
        ChildFails("terminal child: exec failed\n");
    }
    ::close(slave);
    // Input has a thread of its own because a pipe holds little: writing it all before reading
    // could leave the child blocked on a full terminal and this program on a full pipe.
    std::thread writer;
    if (options.input) {
        ::close(input[0]);
        writer = std::thread([fd = input[1], text = *options.input] {
            // A reader that ends early gives EPIPE here rather than ending the test program.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }

    TerminalRun run;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    char buffer[4096];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 100);
        // Tested on every round, data or not, so a child that prints without end is stopped as
        // well as a silent one.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready <= 0) continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // EIO once every process has closed the terminal.
        if (n <= 0) break;
        run.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    // The child has ended: the pipe has no reader, and the writer stops.
    if (writer.joinable()) writer.join();
    ::close(master);
    // A child killed at the limit by SIGKILL (9) gives 137.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return run;
}

// Replays the bytes with a cursor column that counts bytes. "ab\rc\033[K" writes "ab", returns to
// column 0, overwrites to "cb" and cuts at column 1, leaving "c". Empty input gives one empty
// line, and "a\n" gives "a" and an empty line.
std::vector<std::string> ScreenLines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(std::min(line.size(), column));
            // The loop's own step skips the third byte of the sequence.
            i += 2;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.resize(column, ' ');
                line += c;
            }
            ++column;
        }
    }
    return lines;
}

}  // namespace test_support
