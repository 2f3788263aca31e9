// Runs a program as a user does: a child process with its standard streams on pipes, and
// how it ended (exit status or signal), everything it wrote and its peak memory.
//
//   const RunResult run = RunQuobe({"decode", kSample, "--clock", "CLK", "--mosi", "MOSI"});
//   EXPECT_EQ(run.status, 0) << run.err;
//
// A child that has not ended after two minutes is killed, so that a hang fails its test
// instead of stalling the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A user to run a program as.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
};

struct RunOptions {
    // Written to standard input, which is then closed (at once when empty).
    std::string input;
    // Standard output goes to this file instead of a pipe (e.g. /dev/full or /dev/null),
    // opened at its start, or at its end with `stdout_append` (as `>>` opens it).
    std::optional<std::string> stdout_path;
    bool stdout_append = false;
    // The file mode creation mask the process starts with, instead of this process's.
    std::optional<mode_t> umask;
    // Standard output is a pipe whose reading end is already closed, as `| head` leaves it
    // once head has ended: a write raises SIGPIPE (or fails with EPIPE where it is ignored).
    bool closed_stdout = false;
    // Largest file, in bytes, that the process may write (RLIMIT_FSIZE). The process starts
    // with SIGXFSZ at its default action, which ends it at a write past the limit unless
    // it ignores the signal itself (then the write fails with EFBIG).
    std::optional<std::uint64_t> file_size_limit;
    // Largest address space, in KiB, that the process may map (RLIMIT_AS, set in the child
    // by the shell's `ulimit -v` before it runs the program); an allocation past it fails.
    // No use under a sanitizer, which maps terabytes of shadow memory.
    std::optional<std::uint64_t> address_space_kib;
    // Most files that the process may have open at once (RLIMIT_NOFILE, set as the shell's
    // `ulimit -n` sets it); an open past it fails with EMFILE.
    std::optional<std::uint64_t> open_files;
    // The user (and group, without supplementary groups) that the process runs as; this
    // process must be root to give them.
    std::optional<UserIds> user;
};

struct RunResult {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
    // The child's peak resident size. Linux counts in it the size of the process that
    // started it (the test, at that moment), given in `parent_rss_kib`.
    long peak_rss_kib = 0;
    long parent_rss_kib = 0;
};

// Expects the program's peak memory below `limit_kib`; says nothing when the test process
// itself is too large for the figure to tell (a thread-sanitizer build).
void ExpectPeakMemoryBelow(const RunResult& result, long limit_kib);

// A started program; the destructor kills it if it is still running.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Write(const std::string& data);
    // Waits until the process has installed a handler for `signal`; false if it ended first.
    bool WaitUntilCatching(int signal);
    // Waits until the process runs a thread of that name (pthread_setname_np), or, with
    // `running` false, until it runs none; false if the process ended first.
    bool WaitUntilThreadNamed(const std::string& name, bool running = true);
    // Waits until the process holds the file at `path` open and has read it to its current
    // end (the position of its descriptor is the file's size); false if it ended first.
    bool WaitUntilReadToTheEnd(const std::string& path);
    void Signal(int signal);
    // Reads standard error until what it read holds `text` or the process closes it, and
    // answers whether it came; Finish's result keeps what was read here in front.
    bool ReadErrorUntil(const std::string& text);
    // Reads standard output, standard input staying open, until it gave `wanted` bytes or
    // `limit` passed (or the output ended); what it read also begins Finish's `out`.
    std::string ReadOutput(std::size_t wanted, std::chrono::milliseconds limit);
    // Closes standard input (after any input still pending), reads the output to the end
    // and waits for the process. With `close_input` false, standard input stays open
    // until the process has ended, as a writer that lives on would keep it.
    RunResult Finish(bool close_input = true);

  private:
    bool WaitUntil(const std::function<bool()>& condition);
    void Reap(int wait_options);

    std::string mProgram;
    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    int mErr = -1;
    std::string mPending;
    std::string mOutRead;  // by ReadOutput
    std::string mErrRead;
    bool mFinished = false;
    int mWaitStatus = 0;
    long mPeakRssKib = 0;
    long mParentRssKib = 0;
};

// `program` is a path; FindProgram looks a name up on PATH as a shell does, nothing when it
// is not there.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
std::optional<std::string> FindProgram(const std::string& name);
// A user other than root to run a program as, for tests of what another user may do: the
// system's "nobody", when this process runs as root; nothing otherwise (such tests skip).
std::optional<UserIds> UnprivilegedUser();
bool IsExecutable(const std::string& path);
// RunProgram of the built quobe-spi.
RunResult RunQuobe(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace test_support
