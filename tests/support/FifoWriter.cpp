#include "tests/support/FifoWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace test_support {

FifoWriter::FifoWriter(std::string path, std::vector<std::string> parts) : mPath(std::move(path)) {
    if (::mkfifo(mPath.c_str(), 0600) != 0) {
        throw std::runtime_error(mPath + ": cannot make a FIFO: " + std::strerror(errno));
    }
    mThread = std::thread([this, parts = std::move(parts)] { Run(parts); });
}

FifoWriter::~FifoWriter() {
    {
        std::lock_guard lock(mMutex);
        mEnding = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void FifoWriter::Go() {
    {
        std::lock_guard lock(mMutex);
        ++mGoes;
    }
    mChanged.notify_all();
}

// Opening for writing without blocking fails (ENXIO) until a reader has the FIFO open;
// polling it lets the writer give up when it is destroyed. -1 when no reader came.
int FifoWriter::OpenOnceRead() {
    std::unique_lock lock(mMutex);
    while (!mEnding) {
        // Close-on-exec, or a program started meanwhile would hold the pipe open.
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR) return -1;
        mChanged.wait_for(lock, std::chrono::milliseconds(1));
    }
    return -1;
}

// Waits for the next Go(); false when the writer is being destroyed instead.
bool FifoWriter::WaitForGo() {
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return mGoes > 0 || mEnding; });
    if (mGoes == 0) return false;
    --mGoes;
    return true;
}

void FifoWriter::Run(const std::vector<std::string>& parts) {
    // A reader that stops early gives EPIPE here rather than ending the test program.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    const int fd = OpenOnceRead();
    if (fd < 0) return;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 && !WaitForGo()) break;
        const std::string& bytes = parts[i];
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
            mWritten += static_cast<size_t>(n);
        }
        if (done < bytes.size()) break;
    }
    ::close(fd);
}

}  // namespace test_support
