/*
 * Checks the open descriptor and the name it was opened by, returning a message when the input
 * must end and nullopt to go on. The constructor records device, inode and size as the baseline.
 * AtEnd runs AfterRead first, so truncation is reported before the other changes and the growth
 * time is current when it is judged.
 */
#include "capture/FollowedFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "capture/CaptureError.h"

namespace capture {

namespace {

std::string Bytes(U64 count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

FollowedFile::FollowedFile(std::string path, int fd)
    : mPath(std::move(path)), mFd(fd), mLastGrowth(Clock::now()) {
    struct stat st {};
    if (::fstat(mFd, &st) != 0) ThrowSystemError("cannot open", errno);
    mDevice = st.st_dev;
    mInode = st.st_ino;
    mLastSize = static_cast<U64>(st.st_size);
}

std::optional<std::string> FollowedFile::AfterRead(U64 read_bytes) {
    struct stat st {};
    if (::fstat(mFd, &st) != 0) ThrowSystemError("read failed", errno);
    const U64 size = static_cast<U64>(st.st_size);
    if (size < read_bytes) {
        return "the file was truncated while it was followed (to " + Bytes(size) + ", after " +
               Bytes(read_bytes) + " had been read); the capture ends with what was read before";
    }
    if (size != mLastSize) {
        mLastSize = size;
        mLastGrowth = Clock::now();
    }
    return std::nullopt;
}

std::optional<std::string> FollowedFile::AtEnd(U64 read_bytes) {
    if (std::optional<std::string> truncated = AfterRead(read_bytes)) return truncated;
    if (mPath.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(mPath.c_str(), &st) == 0) {
        if (st.st_dev == mDevice && st.st_ino == mInode) return std::nullopt;
        return std::string(
            "the file was replaced while it was followed (its name now leads to another "
            "file); the capture ends at the end of the file that was read");
    }
    // Other failures, such as a denied permission, do not show that the name is gone, so following
    // goes on.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    // Counted from the last size change seen, or from construction: a file idle for 5 s ends at
    // the first check after its deletion, while one just seen to grow gets a full second more.
    if (Clock::now() - mLastGrowth < kDeletedQuiet) return std::nullopt;
    return "the file was deleted while it was followed and has not grown for " +
           std::to_string(kDeletedQuiet.count()) + " s; the capture ends at its end";
}

}  // namespace capture
