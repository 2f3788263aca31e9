#include "host/io/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "host/io/TemporaryFiles.h"

namespace host {

namespace {

// How often the open of a FIFO without a reader is tried again.
constexpr auto kReaderPoll = std::chrono::milliseconds(50);
// As the system follows links before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryAttempts = 100;
// ".qs-" and six letters or digits: short, so that a long target name still fits.
constexpr char kTemporaryPrefix[] = ".qs-";
constexpr int kRandomLetters = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The file inside a private directory.
constexpr char kPrivateFileName[] = "w";

[[noreturn]] void ThrowReason(int error) {
    throw OutputError(std::strerror(error));
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file that `name` leads to through symbolic links, which need not exist (the end of
// a dangling link). A relative link is read from the directory that holds it, as the
// system does.
std::string FollowLinks(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) ThrowReason(errno);
        link.resize(static_cast<std::size_t>(n));
        path = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
    }
    ThrowReason(ELOOP);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string RandomName() {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = kTemporaryPrefix;
    for (int i = 0; i < kRandomLetters; ++i) name += kLetters[pick(random)];
    return name;
}

[[noreturn]] void ThrowDirectoryError(const std::string& directory, int error) {
    throw OutputError("cannot write in directory " + directory + ": " + std::strerror(error));
}

}  // namespace

OutputTarget ChooseOutputTarget(const std::string& name) {
    OutputTarget target;
    if (name == "-") {
        target.way = OutputWay::StandardOutput;
        return target;
    }
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw OutputError("is a directory");
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && SameFile(st, out)) {
            target.way = OutputWay::StandardOutput;
            return target;
        }
        if (!S_ISREG(st.st_mode)) {
            target.way = OutputWay::InPlace;
            target.path = name;
            return target;
        }
        target.exists = true;
        target.mode = st.st_mode & 07777;
        target.owner = st.st_uid;
        target.group = st.st_gid;
    } else if (errno != ENOENT) {
        ThrowReason(errno);
    }
    target.way = OutputWay::Replace;
    target.path = FollowLinks(name);
    target.directory = DirectoryOf(target.path);
    return target;
}

int OpenInPlace(const OutputTarget& target, const std::function<bool()>& give_up) {
    struct stat st {};
    const bool fifo = ::stat(target.path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    for (;;) {
        // Without waiting: a FIFO that no one reads yet answers ENXIO instead of blocking
        // where no signal could end the wait.
        const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno == EINTR) continue;
        if (errno != ENXIO || !fifo) ThrowReason(errno);
        if (give_up && give_up()) throw OutputInterrupted();
        std::this_thread::sleep_for(kReaderPoll);
    }
}

TemporaryFile::TemporaryFile(const OutputTarget& target, bool private_directory) {
    // A replaced file keeps its mode; it is made no wider than that while it is written.
    if (target.exists) {
        Create(target.directory, private_directory, target.mode & 0777, &target);
    } else {
        Create(target.directory, private_directory, 0666, nullptr);
    }
}

TemporaryFile::TemporaryFile(const std::string& directory, bool private_directory) {
    Create(directory, private_directory, 0600, nullptr);
}

void TemporaryFile::Create(const std::string& directory, bool private_directory,
                           unsigned create_mode, const OutputTarget* replaced) {
    const TemporaryKind kind = private_directory ? TemporaryKind::Directory : TemporaryKind::File;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string path = directory + "/" + RandomName();
        // Made before anything is created, so that running out of memory leaves nothing.
        std::string outer = private_directory ? path : std::string();
        std::string file = private_directory ? path + "/" + kPrivateFileName : path;
        // Listed before it exists, so that no moment leaves it unlisted.
        const int slot = RegisterTemporaryPath(path, kind);
        const int made =
            private_directory
                ? ::mkdir(path.c_str(), 0700)
                : ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
        if (made < 0) {
            const int error = errno;
            ReleaseTemporaryPath(slot);
            if (error == EEXIST) continue;
            ThrowDirectoryError(directory, error);
        }
        mSlot = slot;
        mDirectory.swap(outer);
        mPath.swap(file);
        if (private_directory) {
            mFd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
            if (mFd < 0) {
                const int error = errno;
                RemoveTemporaryPath(mDirectory.c_str(), kind);
                ReleaseTemporaryPath(mSlot);
                ThrowDirectoryError(directory, error);
            }
        } else {
            mFd = made;
        }
        if (replaced == nullptr) return;
        try {
            TakeOwnerAndMode(*replaced);
        } catch (...) {
            // No destructor runs for an object whose constructor throws.
            ::close(mFd);
            RemoveTemporaryPath(mDirectory.empty() ? mPath.c_str() : mDirectory.c_str(), kind);
            ReleaseTemporaryPath(mSlot);
            throw;
        }
        return;
    }
    ThrowDirectoryError(directory, EEXIST);
}

void TemporaryFile::TakeOwnerAndMode(const OutputTarget& replaced) {
    struct stat made {};
    if (::fstat(mFd, &made) == 0 &&
        (made.st_uid != replaced.owner || made.st_gid != replaced.group)) {
        // Given before the mode: a change of owner clears the set-user and set-group bits.
        if (::fchown(mFd, replaced.owner, replaced.group) != 0) {
            const int error = errno;
            if (made.st_uid != replaced.owner) {
                throw OutputError(std::string("cannot give the new file the old one's owner: ") +
                                  std::strerror(error));
            }
            // A group that this process is not in: the file keeps the one it was given.
        }
    }
    ::fchmod(mFd, replaced.mode);
}

TemporaryFile::~TemporaryFile() {
    if (mFd >= 0) ::close(mFd);
    if (!mDone) {
        if (mDirectory.empty()) {
            RemoveTemporaryPath(mPath.c_str(), TemporaryKind::File);
        } else {
            RemoveTemporaryPath(mDirectory.c_str(), TemporaryKind::Directory);
        }
    }
    ReleaseTemporaryPath(mSlot);
}

void TemporaryFile::RemoveName() {
    if (mDone || !mDirectory.empty()) return;
    RemoveTemporaryPath(mPath.c_str(), TemporaryKind::File);
    mDone = true;
    ReleaseTemporaryPath(mSlot);
    mSlot = -1;
}

void TemporaryFile::Replace(const std::string& destination) {
    if (::rename(mPath.c_str(), destination.c_str()) != 0) {
        throw OutputError(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    mDone = true;
    if (!mDirectory.empty()) RemoveTemporaryPath(mDirectory.c_str(), TemporaryKind::Directory);
}

}  // namespace host
