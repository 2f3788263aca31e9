/*
 * Starts a program with its standard streams on pipes, feeds and reads it, and reports how it
 * ended, what it wrote and its peak memory. The constructor turns the options into spawn settings
 * and keeps this process's pipe ends. The waiting and reading methods watch the running child and
 * put aside what they read, and Finish moves that to the front of its result before it drains the
 * rest. Reap alone records the child's end and sets mFinished, after which the child is neither
 * waited for nor killed again. File size limit, creation mask and signal handlers belong to the
 * whole process, so scoped objects change them briefly.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/support/Paths.h"

// The child gets this process's environment, whichever way it is started.
extern char** environ;

namespace test_support {

namespace {

// Each call of WaitUntil, ReadErrorUntil and Finish counts this from its own start, so a test with
// several waits may take longer in all.
constexpr auto kHangLimit = std::chrono::seconds(120);

// Reports the current errno, so it has to follow the failed call before another call can change
// it.
void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Close-on-exec keeps these ends out of other programs this process starts. The copies that dup2
// makes on the child's standard streams don't carry the flag and stay open.
void MakePipe(int fds[2]) {
    Check(::pipe2(fds, O_CLOEXEC) == 0, "pipe");
}

// Ignores a signal in this process while the object lives, and restores its handler then.
class IgnoredSignal {
  public:
    explicit IgnoredSignal(int signal) : mSignal(signal), mSaved(std::signal(signal, SIG_IGN)) {}
    ~IgnoredSignal() { std::signal(mSignal, mSaved); }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

  private:
    int mSignal;
    void (*mSaved)(int);
};

// Lowers the file size limit and ignores SIGXFSZ while a child is spawned; the child
// inherits the limit (and starts with SIGXFSZ at its default action, as a shell leaves it),
// this process gets its own back afterwards.
class FileSizeLimit {
  public:
    // Without a limit nothing changes and mIgnored stays empty, which tells the destructor that
    // there is nothing to restore.
    explicit FileSizeLimit(const std::optional<std::uint64_t>& limit) {
        if (!limit) return;
        Check(::getrlimit(RLIMIT_FSIZE, &mSaved) == 0, "getrlimit");
        rlimit lowered = mSaved;
        // Only the soft limit goes down; lowering the hard one would keep an unprivileged process
        // from raising it again afterwards.
        lowered.rlim_cur = static_cast<rlim_t>(*limit);
        Check(::setrlimit(RLIMIT_FSIZE, &lowered) == 0, "setrlimit");
        mIgnored.emplace(SIGXFSZ);
    }
    // The limit is restored in the body, before mIgnored is destroyed, so SIGXFSZ stays ignored
    // for as long as the lowered limit holds here.
    ~FileSizeLimit() {
        if (mIgnored) ::setrlimit(RLIMIT_FSIZE, &mSaved);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit mSaved{};
    std::optional<IgnoredSignal> mIgnored;
};

// Sets the file mode creation mask while a child is spawned; the child inherits it, this
// process gets its own back afterwards.
class CreationMask {
  public:
    explicit CreationMask(const std::optional<mode_t>& mask) {
        // umask returns the mask it replaces, which the destructor puts back.
        if (mask) mSaved = ::umask(*mask);
    }
    ~CreationMask() {
        if (mSaved) ::umask(*mSaved);
    }
    CreationMask(const CreationMask&) = delete;
    CreationMask& operator=(const CreationMask&) = delete;

  private:
    std::optional<mode_t> mSaved;
};

// A field of /proc/PID/status ("SigCgt", "ShdPnd", "Threads"), as text; empty when the
// process has gone.
std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the whole name match, not just a prefix of a longer one. The text
        // returned still begins with the tab that follows the colon.
        if (line.starts_with(name + ":")) return line.substr(name.size() + 1);
    }
    return {};
}

// The mask is hexadecimal with signal 1 in the lowest bit: SIGTERM, 15, is bit 14, so 0x4000 holds
// it. stoull skips the leading tab; empty text, from a process that has gone, counts as not set.
bool InMask(const std::string& hex, int signal) {
    if (hex.empty()) return false;
    return (std::stoull(hex, nullptr, 16) >> (signal - 1)) & 1ULL;
}

// Starts `argv` as posix_spawn does with the file actions above, but as another user: a
// forked child drops its groups and takes the user's group and user before it runs the
// program. Between fork and exec only calls that are safe in a child of a threaded process.
int SpawnAs(const UserIds& user, char* const argv[], int in, int out, int err,
            const RunOptions& options, pid_t& pid) {
    // Failures up to here come back as an error number, as from posix_spawn. Later ones happen in
    // the child, which can only show them by ending with status 127, so the constructor doesn't
    // throw for them.
    const pid_t child = ::fork();
    if (child < 0) return errno;
    if (child > 0) {
        pid = child;
        return 0;
    }
    ::dup2(in, STDIN_FILENO);
    if (options.stdout_path) {
        const int fd =
            ::open(options.stdout_path->c_str(), O_WRONLY | (options.stdout_append ? O_APPEND : 0));
        if (fd < 0) ::_exit(127);
        ::dup2(fd, STDOUT_FILENO);
    } else {
        ::dup2(out, STDOUT_FILENO);
    }
    ::dup2(err, STDERR_FILENO);
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::signal(SIGXFSZ, SIG_DFL);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or its group id.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
        ::_exit(127);
    }
    ::execve(argv[0], argv, environ);
    ::_exit(127);
}

// Linux gives ru_maxrss in KiB, the unit of the child's figure too.
long OwnPeakRssKib() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return self.ru_maxrss;
}

}  // namespace

void ExpectPeakMemoryBelow(const RunResult& result, long limit_kib) {
    // The child's figure may include this process's size, so it tells little once that reaches
    // half the limit. With a limit of 65536, a parent at 32768 or more skips the check.
    if (result.parent_rss_kib >= limit_kib / 2) return;
    EXPECT_LT(result.peak_rss_kib, limit_kib);
}

// Throws when a pipe or the program cannot be started. The order below is fixed: pipes, file
// actions, arguments, spawn, then closing the child's ends here.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options)
    : mProgram(program), mPending(options.input) {
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    MakePipe(err);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // The file must exist, as it is opened without O_CREAT. The pipe is still made, but the child
    // gets no copy of its writing end, so reading mOut finds the end at once.
    if (options.stdout_path) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdout_path->c_str(),
                                         O_WRONLY | (options.stdout_append ? O_APPEND : 0), 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // Only the three standard streams, as a shell gives them: files that this process was
    // given (by the test runner) would count against the child's limits.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<std::string> argv_text{program};
    // A shell sets these limits in the child and then runs the program. With 16 open files the
    // command is: ulimit -n 16 && exec "$0" "$@". The program is $0 and its arguments follow, so
    // none of them needs quoting. Because of exec, mPid is the program itself rather than a shell
    // around it, and signals and memory figures concern the program.
    if (options.address_space_kib || options.open_files) {
        std::string limits;
        if (options.address_space_kib) {
            limits += "ulimit -v " + std::to_string(*options.address_space_kib) + " && ";
        }
        if (options.open_files)
            limits += "ulimit -n " + std::to_string(*options.open_files) + " && ";
        argv_text = {"/bin/sh", "-c", limits + "exec \"$0\" \"$@\"", program};
    }
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_text, which must not change or go away before the spawn.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Closed before the child starts, so that its first write finds no reader.
    if (options.closed_stdout) {
        ::close(out[0]);
        // Becomes mOut, where -1 means closed: the reading loops and the destructor then leave it
        // alone.
        out[0] = -1;
    }
    // Taken just before the spawn, as the child's peak may include this process's size at that
    // moment.
    mParentRssKib = OwnPeakRssKib();
    int spawned = 0;
    {
        // Both objects live to the end of this block, so the child starts under the limit and the
        // mask, and this process has its own back right after.
        const FileSizeLimit limit(options.file_size_limit);
        const CreationMask mask(options.umask);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec, so the child would inherit the SIG_IGN that
        // FileSizeLimit sets here.
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (options.user) {
            spawned = SpawnAs(*options.user, argv.data(), in[0], out[1], err[1], options, mPid);
        } else {
            spawned = posix_spawn(&mPid, argv_text.front().c_str(), &actions, &attributes,
                                  argv.data(), environ);
        }
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends are closed here by now. A writing end of its output left open in this
    // process would keep the reads from ever meeting the end.
    mIn = in[1];
    mOut = out[0];
    mErr = err[0];
    if (spawned != 0) {
        mPid = -1;
        // posix_spawn returns its error rather than setting errno, and the closes above may have
        // changed errno, so it is set here for Check.
        errno = spawned;
        Check(false, "cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    // A reaped child is left alone, since the system may have given its pid to another process.
    // The wait after the kill leaves no zombie behind.
    if (!mFinished && mPid > 0) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    for (int fd : {mIn, mOut, mErr}) {
        if (fd >= 0) ::close(fd);
    }
}

// Records the child's end if it has come. With WNOHANG, wait4 gives 0 for a child still running
// and nothing changes, so callers look at mFinished. wait4 rather than waitpid, because it also
// gives the resource use of this one child.
void ChildProcess::Reap(int wait_options) {
    int status = 0;
    rusage usage{};
    pid_t reaped = -1;
    do {
        reaped = ::wait4(mPid, &status, wait_options, &usage);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != mPid) return;
    mWaitStatus = status;
    mPeakRssKib = usage.ru_maxrss;
    mFinished = true;
}

void ChildProcess::Write(const std::string& data) {
    // A child that has closed its input gives EPIPE here rather than ending this process.
    const IgnoredSignal no_sigpipe(SIGPIPE);
    std::size_t done = 0;
    // A pipe may take only part of the data, so the rest is offered again.
    while (done < data.size()) {
        const ssize_t n = ::write(mIn, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        Check(n >= 0, "write to the child");
        done += static_cast<std::size_t>(n);
    }
}

bool ChildProcess::WaitUntilCatching(int signal) {
    // SigCgt is the kernel's mask of the signals that the process has a handler for.
    return WaitUntil([&] { return InMask(StatusField(mPid, "SigCgt"), signal); });
}

bool ChildProcess::WaitUntilThreadNamed(const std::string& name, bool running) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(mPid) + "/task";
    return WaitUntil([&] {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream comm(task.path() / "comm");
            std::string text;
            // A thread of that name settles the answer: it is what was waited for if `running`,
            // and a reason to go on waiting if not.
            if (std::getline(comm, text) && text == name) return running;
        }
        return !running;
    });
}

bool ChildProcess::WaitUntilReadToTheEnd(const std::string& path) {
    const std::string proc = "/proc/" + std::to_string(mPid);
    return WaitUntil([&] {
        // Looked up afresh at each try, so a file that has grown has to be read to its new end.
        struct stat file {};
        if (::stat(path.c_str(), &file) != 0) return false;
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", error)) {
            struct stat open {};
            // Device and inode tell whether it is the same file, even when the process opened it
            // by another path.
            if (::stat(fd.path().c_str(), &open) != 0 || open.st_dev != file.st_dev ||
                open.st_ino != file.st_ino) {
                continue;
            }
            std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
            std::string field;
            long long position = -1;
            while (info >> field) {
                // The line reads "pos:" and then the offset in decimal. Without one, position
                // stays -1, which equals no file size.
                if (field == "pos:" && info >> position) break;
            }
            if (position == static_cast<long long>(file.st_size)) return true;
        }
        return false;
    });
}

// Tries the condition about every millisecond, and before it looks for the child's end, so a
// condition that already holds counts even if the child has just ended. False also when the time
// limit passes.
bool ChildProcess::WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        Reap(WNOHANG);
        if (mFinished) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void ChildProcess::Signal(int signal) {
    ::kill(mPid, signal);
}

bool ChildProcess::ReadErrorUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    // Searches all that was kept so far, including what ReadOutput took from standard error, so
    // the text may be found without reading.
    while (mErr >= 0 && mErrRead.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{mErr, POLLIN, 0};
        // Waits at most 100 ms at a time, so that the deadline is checked even when the child
        // stays silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(mErr, buffer, sizeof buffer);
        if (n > 0) {
            mErrRead.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(mErr);
            mErr = -1;
        }
    }
    return mErrRead.find(text) != std::string::npos;
}

// Returns only what this call read, which may be more than `wanted`, as a read takes whatever is
// there up to the buffer's size.
std::string ChildProcess::ReadOutput(std::size_t wanted, std::chrono::milliseconds limit) {
    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read.size() < wanted && mOut >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::vector<pollfd> fds{{mOut, POLLIN, 0}};
        // Standard error is emptied as well, so a child that writes much there doesn't block on a
        // full pipe before its output comes.
        if (mErr >= 0) fds.push_back({mErr, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == mOut ? read : mErrRead).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                (p.fd == mOut ? mOut : mErr) = -1;
            }
        }
    }
    mOutRead += read;
    return read;
}

RunResult ChildProcess::Finish(bool close_input) {
    // A child may end without reading all its input; the write then fails with EPIPE and doesn't
    // end the test process.
    const IgnoredSignal no_sigpipe(SIGPIPE);
    RunResult result;
    result.out = std::move(mOutRead);
    result.err = std::move(mErrRead);
    std::size_t written = 0;
    // Taking the descriptor out of mIn hides it from the loop below, which would otherwise write
    // to it and close it.
    const int kept_input = close_input ? -1 : mIn;
    if (!close_input) {
        mIn = -1;
    } else if (mPending.empty()) {
        ::close(mIn);
        mIn = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    // Input and both outputs are served together: a child blocked on a full output pipe would stop
    // reading its input, and neither side would get on. The loop ends when both outputs have
    // ended.
    while (mOut >= 0 || mErr >= 0) {
        std::vector<pollfd> fds;
        if (mIn >= 0) fds.push_back({mIn, POLLOUT, 0});
        if (mOut >= 0) fds.push_back({mOut, POLLIN, 0});
        if (mErr >= 0) fds.push_back({mErr, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(mPid, SIGKILL);
            ADD_FAILURE() << mProgram << " was still running after " << kHangLimit.count()
                          << " s and was killed";
            // The kill lets the wait below return, and the result still holds what was read up to
            // then.
            break;
        }
        if (ready <= 0) continue;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == mIn) {
                const ssize_t n =
                    ::write(mIn, mPending.data() + written, mPending.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // An error other than an interruption means that the child takes no more, so the
                // rest of the input is dropped and the run goes on.
                if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == mPending.size()) {
                    ::close(mIn);
                    mIn = -1;
                }
                continue;
            }
            char buffer[65536];
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == mOut ? result.out : result.err)
                    .append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                (p.fd == mOut ? mOut : mErr) = -1;
            }
        }
    }
    // WaitUntil may have reaped the child already; its status and memory use are then stored, and
    // a second wait would fail.
    if (!mFinished) Reap(0);
    if (!mFinished) Check(false, "cannot wait for " + mProgram);
    // Only now, after the child has ended, does the input that was kept open close.
    if (kept_input >= 0) ::close(kept_input);
    if (mIn >= 0) {
        ::close(mIn);
        mIn = -1;
    }
    result.exited = WIFEXITED(mWaitStatus);
    // As a shell reports it: exit status 3 gives 3, and an end by SIGKILL, signal 9, gives 137.
    result.status = result.exited              ? WEXITSTATUS(mWaitStatus)
                    : WIFSIGNALED(mWaitStatus) ? 128 + WTERMSIG(mWaitStatus)
                                               : -1;
    result.peak_rss_kib = mPeakRssKib;
    result.parent_rss_kib = mParentRssKib;
    return result;
}

std::optional<UserIds> UnprivilegedUser() {
    // Only root may take on another user's ids, so without it there is nobody to offer.
    if (::geteuid() != 0) return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
    return UserIds{nobody->pw_uid, nobody->pw_gid};
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
    ChildProcess child(program, args, options);
    return child.Finish();
}

std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty()) return std::nullopt;
    const std::string dirs = path;
    for (std::size_t at = 0; at <= dirs.size();) {
        // With no further colon, the entry runs to the end of the text. For "/bin::/usr" the
        // entries start at 0, 5 and 6; the empty one at 5 is skipped, and the next start, 11, is
        // past the length of 10 and ends the loop.
        const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
        if (colon > at) {
            const std::string candidate = dirs.substr(at, colon - at) + "/" + name;
            if (IsExecutable(candidate)) return candidate;
        }
        at = colon + 1;
    }
    return std::nullopt;
}

bool IsExecutable(const std::string& path) {
    std::error_code error;
    // access alone would also accept a directory, whose execute bit means that it may be searched.
    return !path.empty() && ::access(path.c_str(), X_OK) == 0 &&
           std::filesystem::is_regular_file(path, error);
}

RunResult RunQuobe(const std::vector<std::string>& args, const RunOptions& options) {
    return RunProgram(kQuobeProgram, args, options);
}

}  // namespace test_support
