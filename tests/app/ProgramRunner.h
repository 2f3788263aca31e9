// Runs the built quobe-spi as a user does: a child process with its standard streams on
// pipes, its exit status and everything it wrote.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

inline const std::string kProgram = QUOBE_BIN_DIR "/quobe-spi";
inline const std::string kCaptures = QUOBE_SHARED_DIR "/captures/sigrok-dumps/spi";
inline const std::string kFixtures = QUOBE_APP_FIXTURES;

struct RunResult {
    int status = -1;  // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

struct RunOptions {
    // Written to standard input, which is then closed.
    std::string input;
    // Standard output goes to this file instead of a pipe (e.g. /dev/full).
    std::optional<std::string> stdout_path;
    // Largest file, in bytes, that the process may write (RLIMIT_FSIZE); writing past it
    // fails with EFBIG.
    std::optional<std::uint64_t> file_size_limit;
};

// A started quobe-spi.
class Child {
  public:
    Child(const std::vector<std::string>& args, const RunOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Write(const std::string& data);
    // Waits until the process has installed a handler for `signal`; false if it ended first.
    bool WaitUntilCatching(int signal);
    void Signal(int signal);
    // Closes standard input (after any input still pending), reads the output to the end
    // and waits for the process. With `close_input` false, standard input stays open
    // until the process has ended, as a writer that lives on would keep it.
    RunResult Finish(bool close_input = true);

  private:
    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    int mErr = -1;
    std::string mPending;
    bool mFinished = false;
    int mStatus = -1;
};

RunResult RunQuobe(const std::vector<std::string>& args, const RunOptions& options = {});

// A directory of its own for a test, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::string mPath;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace apptest
