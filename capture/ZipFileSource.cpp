/*
 * Serves libzip's reads of an archive from a file descriptor, keeping a block of recently read
 * bytes in memory. Seeking only records an offset; Read then copies from the window, refills it at
 * that offset, or passes a large request straight to ReadAt. MakeZipFileSource takes the file's
 * status and hands it with the descriptor to a FileSource, whose destructor closes the descriptor.
 */
#include "capture/ZipFileSource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "capture/ZipCallbackSource.h"

namespace capture {

namespace {

constexpr size_t kWindowBytes = size_t{64} << 10;

class FileSource : public ZipCallbackSource {
  public:
    FileSource(int fd, const struct stat& st)
        : mFd(fd), mSize(static_cast<U64>(st.st_size)), mTime(st.st_mtime) {}
    ~FileSource() override { ::close(mFd); }

  private:
    bool Open() override {
        mOffset = 0;
        return true;
    }
    zip_int64_t Read(U8* out, U64 length) override;
    U64 Size() const override { return mSize; }
    std::optional<time_t> ModifiedTime() const override { return mTime; }
    bool Seekable() const override { return true; }
    U64 Tell() const override { return mOffset; }
    void SeekTo(U64 offset) override { mOffset = offset; }

    // Reads at `offset` into `out` until `length` bytes or the file's end; -1 on failure.
    zip_int64_t ReadAt(U8* out, U64 length, U64 offset);

    int mFd;
    U64 mSize;
    time_t mTime;
    U64 mOffset = 0;
    std::vector<U8> mWindow;  // the file's bytes from mWindowAt
    U64 mWindowAt = 0;
};

zip_int64_t FileSource::Read(U8* out, U64 length) {
    // Returning here at or past the end also keeps the subtraction below from wrapping round.
    if (mOffset >= mSize || length == 0) return 0;
    length = std::min(length, mSize - mOffset);
    const bool in_window = mOffset >= mWindowAt && mOffset < mWindowAt + mWindow.size();
    if (!in_window) {
        // A request this large goes straight into the caller's buffer; the window is untouched and
        // still matches mWindowAt.
        if (length >= kWindowBytes) {
            const zip_int64_t n = ReadAt(out, length, mOffset);
            if (n > 0) mOffset += static_cast<U64>(n);
            return n;
        }
        mWindow.resize(kWindowBytes);
        const zip_int64_t n = ReadAt(mWindow.data(), kWindowBytes, mOffset);
        if (n < 0) {
            // The failed read may have overwritten part of the window while mWindowAt still names
            // the old offset, so the contents must go.
            mWindow.clear();
            return -1;
        }
        mWindow.resize(static_cast<size_t>(n));
        mWindowAt = mOffset;
        if (n == 0) return 0;
    }
    const size_t from = static_cast<size_t>(mOffset - mWindowAt);
    // A copy ends at the window's edge: with a full window at 0 and the offset at 65000, a request
    // for 1000 bytes gets 536, and the next call refills from 65536.
    const size_t n = static_cast<size_t>(std::min<U64>(length, mWindow.size() - from));
    std::memcpy(out, mWindow.data() + from, n);
    mOffset += n;
    return static_cast<zip_int64_t>(n);
}

zip_int64_t FileSource::ReadAt(U8* out, U64 length, U64 offset) {
    U64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(mFd, out + done, static_cast<size_t>(length - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetError(ZIP_ER_READ, errno);
            return -1;
        }
        if (n == 0) break;
        done += static_cast<U64>(n);
    }
    return static_cast<zip_int64_t>(done);
}

}  // namespace

zip_source* MakeZipFileSource(int fd, zip_error* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is stored before close, which may change it.
        zip_error_set(error, ZIP_ER_READ, errno);
        ::close(fd);
        return nullptr;
    }
    return ZipCallbackSource::Create(std::make_unique<FileSource>(fd, st), error);
}

}  // namespace capture
