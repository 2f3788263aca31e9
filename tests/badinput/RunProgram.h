// Runs the built quobe-spi in a child process and reports how it ended: exit status or
// signal, what it wrote on each stream, and its peak memory.
#pragma once

#include <string>
#include <vector>

namespace badinput {

inline const std::string kProgram = QUOBE_BIN_DIR "/quobe-spi";

struct Outcome {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // the exit status, or the signal
    std::string out;
    std::string err;
    // The child's peak resident size. Linux counts in it the size of the process that
    // started it (the test, at that moment), given in `parent_rss_kib`.
    long peak_rss_kib = 0;
    long parent_rss_kib = 0;
};

// Expects the program's peak memory below `limit_kib`; says nothing when the test process
// itself is too large for the figure to tell (a thread-sanitizer build).
void ExpectPeakMemoryBelow(const Outcome& outcome, long limit_kib);

// Standard input is /dev/null.
Outcome RunQuobe(const std::vector<std::string>& args);

// A fresh directory below the system's temporary directory, removed with its contents.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Names of the entries, sorted; hidden ones included.
    std::vector<std::string> Entries() const;

  private:
    std::string mPath;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace badinput
