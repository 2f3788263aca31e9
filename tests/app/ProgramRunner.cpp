/*
 * Runs the program under test as a child process and collects what it prints and how it ends, with
 * small file helpers for the tests. The Child constructor sets up three pipes and spawns the
 * program. A test may then write to it, wait for a signal handler or send signals. Finish comes
 * last: it feeds any input left, reads both outputs to their end and reaps the child. RunQuobe
 * does all this in one call.
 */
#include "ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. It hands the test's own environment to the child.
extern char** environ;

namespace apptest {

namespace {

// A child that has not ended after this long is killed, so that a hang fails the test
// instead of stalling the suite.
constexpr auto kHangLimit = std::chrono::seconds(120);

// Reads errno, so it must directly follow the call it judges.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Close-on-exec keeps the parent's ends out of the child. A child that inherited the write end of
// its own input would never see end of file there; the copies made by dup2 do not carry the flag.
void MakePipe(int fds[2]) {
    Check(::pipe2(fds, O_CLOEXEC) == 0, "pipe");
}

// Lowers the file size limit and ignores SIGXFSZ while a child is spawned; both are
// inherited by the child and restored here afterwards.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(const std::optional<std::uint64_t>& limit) : mActive(limit.has_value()) {
        if (!mActive) return;
        Check(::getrlimit(RLIMIT_FSIZE, &mSaved) == 0, "getrlimit");
        rlimit lowered = mSaved;
        // Only the soft limit is lowered, so the destructor can raise it again without privileges.
        lowered.rlim_cur = static_cast<rlim_t>(*limit);
        Check(::setrlimit(RLIMIT_FSIZE, &lowered) == 0, "setrlimit");
        // An ignored signal stays ignored across exec. Writing past the limit then fails with
        // EFBIG instead of killing the child.
        mSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        if (!mActive) return;
        ::setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSavedHandler);
    }

  private:
    bool mActive;
    rlimit mSaved{};
    void (*mSavedHandler)(int) = nullptr;
};

// Follows the shell's convention: an exit code as it is, a fatal signal as 128 plus its number, so
// SIGTERM (15) gives 143.
int StatusOf(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("SigCgt:")) continue;
        // The mask is hexadecimal, with signal n at bit n - 1: SIGINT (2) is bit 1, value 0x2. The
        // 7 skips the "SigCgt:" label.
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1ULL;
    }
    return false;
}

}  // namespace

Child::Child(const std::vector<std::string>& args, const RunOptions& options) {
    // Makes a write to a child that has closed its input fail with EPIPE instead of ending the
    // test process. This holds for the whole process from here on.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    MakePipe(err);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (options.stdout_path) {
        // Opened without O_CREAT or O_TRUNC, so the file must exist and keeps its content. The
        // result's out then stays empty.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.stdout_path->c_str(),
                                         O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argv_text{kProgram};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text, which must not change until the spawn is done.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int spawned = 0;
    {
        const FileSizeLimit limit(options.file_size_limit);
        spawned = posix_spawn(&mPid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends are closed by now. If the parent still held a write end, the reads in
    // Finish would never reach end of file.
    mIn = in[1];
    mOut = out[0];
    mErr = err[0];
    if (spawned != 0) {
        // posix_spawn returns its error instead of setting errno, which Check reads.
        errno = spawned;
        Check(false, "posix_spawn");
    }
    mPending = options.input;
}

Child::~Child() {
    // A reaped pid may already belong to another process, so only an unfinished child is killed.
    if (!mFinished && mPid > 0) {
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    for (int fd : {mIn, mOut, mErr}) {
        if (fd >= 0) ::close(fd);
    }
}

void Child::Write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(mIn, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        Check(n >= 0, "write to the child");
        done += static_cast<std::size_t>(n);
    }
}

// Lets a test hold back a signal until the child has a handler for it; sent earlier, it would take
// its default action. Returns false if the child ends first or the time runs out.
bool Child::WaitUntilCatching(int signal) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Catches(mPid, signal)) return true;
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid) {
            // A child can be reaped only once, so its status is kept here and Finish skips its own
            // wait.
            mStatus = StatusOf(status);
            mFinished = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void Child::Signal(int signal) {
    ::kill(mPid, signal);
}

RunResult Child::Finish(bool close_input) {
    RunResult result;
    std::size_t written = 0;
    // With close_input false the pipe stays open until the child has ended, so the child must end
    // without seeing end of input.
    const int kept_input = close_input ? -1 : mIn;
    if (!close_input) {
        mIn = -1;
    } else if (mPending.empty()) {
        ::close(mIn);
        mIn = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (mOut >= 0 || mErr >= 0) {
        std::vector<pollfd> fds;
        if (mIn >= 0) fds.push_back({mIn, POLLOUT, 0});
        if (mOut >= 0) fds.push_back({mOut, POLLIN, 0});
        if (mErr >= 0) fds.push_back({mErr, POLLIN, 0});
        // The timeout brings the loop back to the deadline check even when the child is silent.
        const int ready = ::poll(fds.data(), fds.size(), 100);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(mPid, SIGKILL);
            break;
        }
        if (ready <= 0) continue;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == mIn) {
                const ssize_t n =
                    ::write(mIn, mPending.data() + written, mPending.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // A child may stop reading early; the rest of the input is then dropped without
                // failing the test.
                if (n < 0 || written == mPending.size()) {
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
    if (!mFinished) {
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mStatus = StatusOf(status);
        mFinished = true;
    }
    if (kept_input >= 0) ::close(kept_input);
    if (mIn >= 0) {
        ::close(mIn);
        mIn = -1;
    }
    result.status = mStatus;
    return result;
}

RunResult RunQuobe(const std::vector<std::string>& args, const RunOptions& options) {
    Child child(args, options);
    return child.Finish();
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quobe-app-test.XXXXXX";
    // mkdtemp fills in the X's in place, so it needs the string's own writable buffer.
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    mPath = pattern;
}

TempDir::~TempDir() {
    // Taking an error code keeps the destructor from throwing when something cannot be removed.
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

// Follows links, so a dangling link counts as absent, as does a path that cannot be examined.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// A final newline adds no empty line: "a\nb\n" gives two lines and an empty text none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

}  // namespace apptest
