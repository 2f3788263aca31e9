/*
 * Sends output along one of three routes picked in the constructor: a temporary file renamed over
 * its destination, a descriptor written directly, or a temporary file whose bytes are copied to a
 * descriptor at the end. Which of mTemporary, mFd and mDirectFd are set records the route, and
 * Commit() and the destructor branch on them. Write() needs mFd, so it serves objects made without
 * `seekable`; the others are filled through Path(). Commit() comes last, as it gives up the
 * descriptors and the temporary file.
 */
#include "capture/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "capture/CaptureError.h"
#include "host/io/OutputTarget.h"

namespace capture {

namespace {

// A write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts 4 bytes on
// with 6 left. EINTR means that nothing was written, so the same range is tried again.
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

// Some write errors surface only at close, so its result counts as part of the writing. An
// interrupted close is not repeated, since the descriptor may already be released and its number
// reused.
void CloseChecked(int fd) {
    if (::close(fd) != 0 && errno != EINTR) ThrowSystemError("write failed", errno);
}

void SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowSystemError("cannot reopen the temporary file", errno);
    const int result = ::fsync(fd);
    // Saved because the close below may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) ThrowSystemError("write failed", error);
}

std::string TemporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int OpenDirect(const host::OutputTarget& target, const std::function<bool()>& give_up) {
    if (target.way != host::OutputWay::StandardOutput) return host::OpenInPlace(target, give_up);
    // A duplicate, so that closing it later leaves the process's own standard output open.
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0) ThrowSystemError("cannot write to standard output", errno);
    return fd;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& path, bool seekable,
                           const std::function<bool()>& give_up) {
    try {
        const host::OutputTarget target = host::ChooseOutputTarget(path);
        if (target.way == host::OutputWay::Replace) {
            // A library that rewrites the file by its path makes its own temporary file
            // beside it: a private directory keeps that one listed for removal too.
            mTemporary = std::make_unique<host::TemporaryFile>(target, seekable);
            mDestination = target.path;
            mFd = mTemporary->Fd();
        } else {
            mDirectFd = OpenDirect(target, give_up);
            if (!seekable) {
                mFd = mDirectFd;
                // The descriptor now belongs to mFd alone; otherwise the destructor would close it
                // twice.
                mDirectFd = -1;
                return;
            }
            // This file is copied and not renamed, so it need not share a file system with the
            // target.
            mTemporary = std::make_unique<host::TemporaryFile>(TemporaryDirectory(), true);
            mFd = mTemporary->Fd();
        }
    } catch (const host::OutputInterrupted& e) {
        throw CaptureError(ErrorKind::Interrupted, e.what());
    } catch (const host::OutputError& e) {
        throw CaptureError(ErrorKind::Io, e.what());
    }
    struct stat created {};
    if (::fstat(mFd, &created) != 0) ThrowSystemError("cannot create", errno);
    // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
    mMode = created.st_mode & 07777;
    mOwner = created.st_uid;
    mGroup = created.st_gid;
    if (seekable) {
        mTemporary->ForgetFd();
        ::close(mFd);
        mFd = -1;
    }
}

AtomicOutput::~AtomicOutput() {
    // While mTemporary exists, mFd is its descriptor and is not closed here.
    if (mFd >= 0 && !mTemporary) ::close(mFd);
    if (mDirectFd >= 0) ::close(mDirectFd);
}

const std::string& AtomicOutput::Path() const {
    static const std::string kNone;
    return mTemporary ? mTemporary->Path() : kNone;
}

void AtomicOutput::Write(const char* data, size_t size) {
    WriteAll(mFd, data, size);
}

// Opens the file afresh by its path, because the constructor closed its descriptor and a library
// may since have put another file under that name.
void AtomicOutput::CopyTemporaryTo(int target_fd) {
    const int fd = ::open(mTemporary->Path().c_str(), O_RDONLY | O_CLOEXEC);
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
    if (!mTemporary) {  // written in place
        const int fd = mFd;
        // Cleared before the close, which may throw, so that the destructor does not close the
        // same number again.
        mFd = -1;
        CloseChecked(fd);
        return;
    }
    if (mDirectFd >= 0) {
        CopyTemporaryTo(mDirectFd);
        const int fd = mDirectFd;
        mDirectFd = -1;
        CloseChecked(fd);
        mTemporary.reset();
        return;
    }
    if (mFd >= 0) {
        // The data must reach the disk before the rename, or a crash could leave the destination's
        // name on an incomplete file.
        if (::fsync(mFd) != 0) ThrowSystemError("write failed", errno);
        const int fd = mFd;
        mFd = -1;
        mTemporary->ForgetFd();
        CloseChecked(fd);
    } else {
        SyncPath(mTemporary->Path());
        // The library that rewrote the file by its path may have given it a mode, an owner
        // and a group of its own (the owner first: a change of owner clears set-id bits).
        struct stat rewritten {};
        // A failed chown is an error only when the owner differs; if just the group differs, the
        // file keeps the group it has.
        if (::stat(mTemporary->Path().c_str(), &rewritten) == 0 &&
            (rewritten.st_uid != mOwner || rewritten.st_gid != mGroup) &&
            ::chown(mTemporary->Path().c_str(), mOwner, mGroup) != 0 &&
            rewritten.st_uid != mOwner) {
            ThrowSystemError("cannot give the new file the old one's owner", errno);
        }
        if (::chmod(mTemporary->Path().c_str(), mMode) != 0) {
            ThrowSystemError("cannot set the file mode", errno);
        }
    }
    try {
        mTemporary->Replace(mDestination);
    } catch (const host::OutputError& e) {
        throw CaptureError(ErrorKind::Io, e.what());
    }
    mTemporary.reset();
}

}  // namespace capture
