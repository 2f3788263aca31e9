#include "capture/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "capture/CaptureError.h"
#include "capture/FollowedFile.h"
#include "capture/ReadControl.h"

namespace capture {

namespace {

constexpr size_t kPeekBytes = 512;

bool ArrivesAsItComes(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

int OpenPath(const std::string& path) {
    // A FIFO's open waits for a writer; opened without waiting, its reads wait in polls.
    struct stat st {};
    const bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowSystemError("cannot open", errno);
    // Only the open had to be non-blocking; from here on the waiting is done by poll or by read
    // itself.
    if (fifo) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool IsLivePath(const std::string& path) {
    struct stat st {};
    const int status = path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    return status == 0 && ArrivesAsItComes(st.st_mode);
}

void ThrowSessionNotAFile() {
    ThrowMalformed(
        "a sigrok session (.sr) must be given as a regular file, not through a pipe: its "
        "directory is at its end");
}

InputFile::InputFile(const std::string& path, ReadControl* control) : mControl(control) {
    if (path == "-") {
        mFd = STDIN_FILENO;
        mOwned = false;
    } else {
        mFd = OpenPath(path);
    }
    struct stat st {};
    if (::fstat(mFd, &st) != 0) {
        const int error = errno;
        if (mOwned) ::close(mFd);
        ThrowSystemError("cannot open", error);
    }
    if (S_ISDIR(st.st_mode)) {
        if (mOwned) ::close(mFd);
        throw CaptureError(ErrorKind::Io, "is a directory, not a capture file");
    }
    mRegular = S_ISREG(st.st_mode);
    mLive = ArrivesAsItComes(st.st_mode);
    if (mRegular && mControl != nullptr && mControl->Follow()) {
        try {
            mFollowed = std::make_unique<FollowedFile>(path == "-" ? std::string() : path, mFd);
        } catch (...) {
            if (mOwned) ::close(mFd);
            throw;
        }
    }
}

InputFile::~InputFile() {
    if (mOwned && mFd >= 0) ::close(mFd);
}

bool InputFile::WaitForInput(bool ending) {
    for (;;) {
        pollfd p{mFd, POLLIN, 0};
        const int wait = ending ? 0 : static_cast<int>(ReadControl::kPollInterval.count());
        const int ready = ::poll(&p, 1, wait);
        // poll also reports a hang-up or an error as ready, and the read that follows finds out
        // which it is.
        if (ready > 0) return true;
        if (ready == 0 && ending) return false;
        if (ready < 0 && errno != EINTR && errno != EAGAIN) ThrowSystemError("read failed", errno);
        // Checked after each short wait. ReadSome then sees the request itself and polls once more
        // without waiting, so bytes that came in meanwhile are not lost.
        if (!ending && mControl->Check()) return false;
    }
}

bool InputFile::EndsOnChange(bool at_end) {
    std::optional<std::string> change =
        at_end ? mFollowed->AtEnd(mOffset) : mFollowed->AfterRead(mOffset);
    if (!change) return false;
    mControl->NoteInputEnded(std::move(*change));
    EndHere();
    return true;
}

size_t InputFile::ReadSome(U8* data, size_t size) {
    const bool following = mFollowed != nullptr;
    for (;;) {
        if (mEnded) return 0;  // a followed file that changed, or asked to end before
        // Asked to end: what has arrived is still read (a live input's ready bytes, a
        // followed file up to its current end), but nothing more is waited for.
        const bool ending = mControl != nullptr && mControl->Check();
        if (ending && !mLive && !following) return EndHere();
        if (mLive && mControl != nullptr && !WaitForInput(ending)) {
            if (ending) return EndHere();
            continue;  // asked to end meanwhile: read what is ready, then end
        }
        const ssize_t n = ::read(mFd, data, size);
        if (n > 0) {
            mOffset += static_cast<U64>(n);
            // These bytes were there when read; a file cut shorter since then ends the input
            // after them, before anything written after the cut is read.
            if (following) EndsOnChange(false);
            return static_cast<size_t>(n);
        }
        if (n == 0) {
            if (ending) return EndHere();
            if (!following) return 0;
            if (EndsOnChange(true)) return 0;
            // Following a file that another program writes: look again in a moment.
            std::this_thread::sleep_for(ReadControl::kPollInterval);
            continue;
        }
        if (errno != EINTR && errno != EAGAIN) ThrowSystemError("read failed", errno);
    }
}

size_t InputFile::EndHere() {
    mEnded = true;
    return 0;
}

size_t InputFile::Read(U8* data, size_t size) {
    if (mAheadAt < mAhead.size()) {
        // Peeked bytes are not topped up from the file: with 100 left and 4096 asked for, this
        // returns 100.
        const size_t n = std::min(size, mAhead.size() - mAheadAt);
        std::memcpy(data, mAhead.data() + mAheadAt, n);
        mAheadAt += n;
        if (mAheadAt == mAhead.size()) {
            mAhead.clear();
            mAheadAt = 0;
        }
        return n;
    }
    return ReadSome(data, size);
}

// The view points into mAhead, so a later Peek or Read may invalidate it. It can be longer than
// asked, since whole reads of up to 512 bytes are kept.
std::string_view InputFile::Peek(size_t size) {
    if (mAheadAt > 0) {
        mAhead.erase(0, mAheadAt);
        mAheadAt = 0;
    }
    while (mAhead.size() < size) {
        U8 buffer[kPeekBytes];
        const size_t n = ReadSome(buffer, sizeof buffer);
        if (n == 0) break;
        mAhead.append(reinterpret_cast<const char*>(buffer), n);
    }
    return mAhead;
}

int InputFile::ReleaseSeekable() {
    // Going back to the start lets the new owner see the bytes that Peek has already taken.
    if (!mRegular || ::lseek(mFd, 0, SEEK_SET) != 0) ThrowSessionNotAFile();
    const int fd = mFd;
    if (!mOwned) {
        // The standard input is not ours to give away, so the caller gets a duplicate to close.
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) ThrowSystemError("cannot open", errno);
        return copy;
    }
    mFd = -1;
    return fd;
}

}  // namespace capture
