// A named pipe fed from a thread of its own, for tests whose input is a FIFO:
//
//   FifoWriter writer(dir.File("capture.fifo"), {first, second});
//   ... open writer.Path() and read `first` ...
//   writer.Go();  // now `second`, then the end of the data
//
// The FIFO is made at construction. The thread waits for a reader to open it, writes the
// parts in turn, waiting for Go() before each part after the first (an empty part is a
// pause that keeps the pipe open), and closes it. SIGPIPE is blocked on that thread: a
// reader that stops early makes it give up on the rest. Destroying the writer ends it: a
// pause closes the pipe there, and a reader that never came (the program under test failed
// before opening the FIFO) is no longer waited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class FifoWriter {
  public:
    // Throws std::runtime_error when the FIFO cannot be made.
    FifoWriter(std::string path, std::vector<std::string> parts);
    ~FifoWriter();
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    const std::string& Path() const { return mPath; }
    // Lets the writer go on with the next part.
    void Go();
    // Bytes written so far, all parts together.
    size_t Written() const { return mWritten; }

  private:
    void Run(const std::vector<std::string>& parts);
    int OpenOnceRead();
    bool WaitForGo();

    std::string mPath;
    std::mutex mMutex;
    std::condition_variable mChanged;
    size_t mGoes = 0;
    bool mEnding = false;
    std::atomic<size_t> mWritten = 0;
    std::thread mThread;
};

}  // namespace test_support
