#include "capture/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/CaptureError.h"

namespace capture {

InputFile::InputFile(const std::string& path) {
    if (path == "-") {
        mFd = STDIN_FILENO;
        mOwned = false;
    } else {
        do {
            mFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (mFd < 0 && errno == EINTR);
        if (mFd < 0) ThrowSystemError("cannot open", errno);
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
}

InputFile::~InputFile() {
    if (mOwned && mFd >= 0) ::close(mFd);
}

size_t InputFile::Read(U8* data, size_t size) {
    for (;;) {
        const ssize_t n = ::read(mFd, data, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) ThrowSystemError("read failed", errno);
    }
}

size_t InputFile::ReadFull(U8* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const size_t n = Read(data + done, size - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

int InputFile::ReleaseSeekable() {
    if (::lseek(mFd, 0, SEEK_SET) != 0) {
        ThrowMalformed("a sigrok session must be read from a file, not a pipe");
    }
    const int fd = mFd;
    if (!mOwned) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) ThrowSystemError("cannot open", errno);
        return copy;
    }
    mFd = -1;
    return fd;
}

}  // namespace capture
