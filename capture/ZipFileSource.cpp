/*
 * Lets libzip read an archive through an open file descriptor. MakeZipFileSource wraps the
 * descriptor in a FileSource, and libzip's commands reach Answer through the static Callback.
 * Small reads are served from a 64 KiB window filled with pread, so the descriptor's own position
 * is neither used nor moved. MakeZipFileSource takes over the descriptor: it is closed if fstat
 * fails, and otherwise by FileSource's destructor.
 */
#include "capture/ZipFileSource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/AnalyzerTypes.h"

namespace capture {

namespace {

constexpr size_t kWindowBytes = size_t{64} << 10;

class FileSource {
  public:
    FileSource(int fd, const struct stat& st)
        : mFd(fd), mSize(static_cast<U64>(st.st_size)), mTime(st.st_mtime) {
        zip_error_init(&mError);
    }
    ~FileSource() {
        zip_error_fini(&mError);
        ::close(mFd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<FileSource*>(self)->Answer(data, length, command);
    }

  private:
    zip_int64_t Answer(void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Read(U8* out, U64 length);
    // Reads at `offset` into `out` until `length` bytes or the file's end; -1 on failure.
    zip_int64_t ReadAt(U8* out, U64 length, U64 offset);

    int mFd;
    U64 mSize;
    time_t mTime;
    U64 mOffset = 0;
    std::vector<U8> mWindow;  // the file's bytes from mWindowAt
    U64 mWindowAt = 0;
    zip_error_t mError;
};

zip_int64_t FileSource::Answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // The window is kept, since it is keyed by file offset and stays usable after a
            // reopen.
            mOffset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return Read(static_cast<U8*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t at =
                zip_source_seek_compute_offset(mOffset, mSize, data, length, &mError);
            if (at < 0) return -1;
            mOffset = static_cast<U64>(at);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(mOffset);
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&mError, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_t* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = mSize;
            st->mtime = mTime;
            // Tells libzip which fields are filled in; the others keep their defaults.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&mError, data, length);
        case ZIP_SOURCE_FREE:
            // libzip is done with the source here, so nothing may touch the object afterwards.
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&mError, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

zip_int64_t FileSource::Read(U8* out, U64 length) {
    if (mOffset >= mSize || length == 0) return 0;
    // Limits the read to the size seen by fstat, so bytes appended later are not served.
    length = std::min(length, mSize - mOffset);
    const bool in_window = mOffset >= mWindowAt && mOffset < mWindowAt + mWindow.size();
    if (!in_window) {
        // A large read goes straight to the caller's memory and leaves the window as it was.
        if (length >= kWindowBytes) {
            const zip_int64_t n = ReadAt(out, length, mOffset);
            if (n > 0) mOffset += static_cast<U64>(n);
            return n;
        }
        mWindow.resize(kWindowBytes);
        const zip_int64_t n = ReadAt(mWindow.data(), kWindowBytes, mOffset);
        if (n < 0) {
            mWindow.clear();
            return -1;
        }
        // Shrunk to what was really read, so that the window test above covers only valid bytes.
        mWindow.resize(static_cast<size_t>(n));
        mWindowAt = mOffset;
        if (n == 0) return 0;
    }
    const size_t from = static_cast<size_t>(mOffset - mWindowAt);
    // A read stops at the window's edge: with a window from 0, asking for 100 bytes at 65530 gives
    // 6.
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
        // A signal interrupted the call before it read anything, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            zip_error_set(&mError, ZIP_ER_READ, errno);
            return -1;
        }
        // The file ended early; the bytes read so far are returned as a short count, not as an
        // error.
        if (n == 0) break;
        done += static_cast<U64>(n);
    }
    return static_cast<zip_int64_t>(done);
}

}  // namespace

zip_source* MakeZipFileSource(int fd, zip_error* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        zip_error_set(error, ZIP_ER_READ, errno);
        ::close(fd);
        return nullptr;
    }
    auto* file = new FileSource(fd, st);
    zip_source_t* source = zip_source_function_create(&FileSource::Callback, file, error);
    // No source exists to send ZIP_SOURCE_FREE, so the object is deleted here, which also closes
    // the descriptor.
    if (source == nullptr) delete file;
    return source;
}

}  // namespace capture
