/*
 * Reads and writes ranges of one temporary file by explicit offset, so threads share the
 * descriptor without sharing a file position; both directions loop over short transfers and throw
 * rather than return a partial result.
 */
#include "host/model/SpoolFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/io/OutputTarget.h"

namespace host {

// The file loses its name once open: nothing is left however the program ends.
SpoolFile::SpoolFile(const std::string& directory)
    : mFile(std::make_unique<TemporaryFile>(directory, false)), mFd(mFile->Fd()) {
    mFile->RemoveName();
}

// Defined here because deleting mFile needs TemporaryFile complete, and the header only declares
// it.
SpoolFile::~SpoolFile() = default;

const std::string& SpoolFile::Path() const {
    return mFile->Path();
}

U64 SpoolFile::Append(const U8* bytes, std::size_t size) {
    // Relaxed order suffices to hand out disjoint ranges: from 100, appends of 20 and 30 bytes get
    // 100 and 120, or 130 and 100.
    const U64 offset = mEnd.fetch_add(size, std::memory_order_relaxed);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(mFd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero sets no errno, so ENOSPC stands in for it below.
        if (n <= 0) {
            throw std::runtime_error(std::string("cannot write the lines' temporary file: ") +
                                     std::strerror(n < 0 ? errno : ENOSPC));
        }
        done += static_cast<std::size_t>(n);
    }
    return offset;
}

void SpoolFile::Read(U64 offset, U8* bytes, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(mFd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file; continuing would loop forever.
        if (n <= 0) {
            throw std::runtime_error(std::string("cannot read the lines' temporary file: ") +
                                     (n < 0 ? std::strerror(errno) : "it ends early"));
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace host
