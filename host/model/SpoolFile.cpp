#include "host/model/SpoolFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/io/OutputTarget.h"

namespace host {

namespace {

std::string SpoolDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

SpoolFile::SpoolFile()
    : mFile(std::make_unique<TemporaryFile>(SpoolDirectory(), false)), mFd(mFile->Fd()) {}

SpoolFile::~SpoolFile() = default;

const std::string& SpoolFile::Path() const {
    return mFile->Path();
}

U64 SpoolFile::Append(const U8* bytes, std::size_t size) {
    const U64 offset = mEnd.fetch_add(size, std::memory_order_relaxed);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(mFd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw std::runtime_error("cannot write the temporary file " + Path() + ": " +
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
        if (n <= 0) {
            throw std::runtime_error("cannot read the temporary file " + Path() + ": " +
                                     (n < 0 ? std::strerror(errno) : "it ends early"));
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace host
