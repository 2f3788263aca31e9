#include "capture/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "capture/CaptureError.h"

namespace capture {

namespace {

constexpr int kTemporaryAttempts = 100;

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError("write failed", errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void CloseChecked(int fd) {
    if (::close(fd) != 0 && errno != EINTR) ThrowSystemError("write failed", errno);
}

void SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowSystemError("cannot reopen the temporary file", errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) ThrowSystemError("write failed", error);
}

// A symbolic link is written through: the file it points to is replaced, the link stays.
std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : path;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& path, bool seekable) : mTarget(ResolveLink(path)) {
    const std::string& target = mTarget;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw CaptureError(ErrorKind::Io, "is a directory");
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) ThrowSystemError("cannot open", errno);
        if (!seekable) {
            mFd = fd;
            return;
        }
        mDirectFd = fd;
        const char* tmp = std::getenv("TMPDIR");
        CreateTemporary(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", "quobe-capture");
    } else {
        const size_t slash = target.rfind('/');
        const std::string directory =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
        CreateTemporary(directory, slash == std::string::npos ? target : target.substr(slash + 1));
        struct stat created {};
        if (::fstat(mFd, &created) != 0) ThrowSystemError("cannot create", errno);
        // A replaced file keeps its permissions; a new one gets those of a new file.
        mMode = (exists ? st.st_mode : created.st_mode) & 07777;
    }
    if (seekable) {
        ::close(mFd);
        mFd = -1;
    }
}

void AtomicOutput::CreateTemporary(const std::string& directory, const std::string& base) {
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string path =
            directory + "/." + base + ".tmp-" + std::to_string(random()) + std::to_string(attempt);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            mFd = fd;
            mTempPath = path;
            return;
        }
        if (errno != EEXIST) ThrowSystemError("cannot create", errno);
    }
    ThrowSystemError("cannot create", EEXIST);
}

AtomicOutput::~AtomicOutput() {
    if (mFd >= 0) ::close(mFd);
    if (mDirectFd >= 0) ::close(mDirectFd);
    if (!mTempPath.empty() && (!mCommitted || mDirectFd >= 0)) ::unlink(mTempPath.c_str());
}

void AtomicOutput::Write(const char* data, size_t size) {
    WriteAll(mFd, data, size);
}

void AtomicOutput::CopyTemporaryTo(int target_fd) {
    const int fd = ::open(mTempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowSystemError("cannot reopen the temporary file", errno);
    std::vector<char> buffer(size_t{1} << 16);
    try {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystemError("cannot read the temporary file", errno);
            if (n == 0) break;
            WriteAll(target_fd, buffer.data(), static_cast<size_t>(n));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void AtomicOutput::Commit() {
    if (mTempPath.empty()) {  // a device or pipe written directly
        const int fd = mFd;
        mFd = -1;
        CloseChecked(fd);
        mCommitted = true;
        return;
    }
    if (mDirectFd >= 0) {
        CopyTemporaryTo(mDirectFd);
        const int fd = mDirectFd;
        mDirectFd = -1;
        CloseChecked(fd);
        ::unlink(mTempPath.c_str());
        mCommitted = true;
        return;
    }
    if (mFd >= 0) {
        if (::fsync(mFd) != 0) ThrowSystemError("write failed", errno);
        const int fd = mFd;
        mFd = -1;
        CloseChecked(fd);
    } else {
        SyncPath(mTempPath);
    }
    if (::chmod(mTempPath.c_str(), mMode) != 0) ThrowSystemError("cannot set the file mode", errno);
    if (::rename(mTempPath.c_str(), mTarget.c_str()) != 0) {
        ThrowSystemError("cannot replace the file", errno);
    }
    mCommitted = true;
}

}  // namespace capture
