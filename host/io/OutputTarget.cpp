#include "host/io/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "host/io/TemporaryFiles.h"

namespace host {

namespace {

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
    } else if (errno != ENOENT) {
        ThrowReason(errno);
    }
    target.way = OutputWay::Replace;
    target.path = FollowLinks(name);
    target.directory = DirectoryOf(target.path);
    return target;
}

int OpenInPlace(const OutputTarget& target) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) ThrowReason(errno);
    return fd;
}

TemporaryFile::TemporaryFile(const OutputTarget& target, bool private_directory) {
    // A replaced file keeps its mode; it is made no wider than that while it is written.
    if (target.exists) {
        Create(target.directory, private_directory, target.mode & 0777, true, target.mode);
    } else {
        Create(target.directory, private_directory, 0666, false, 0);
    }
}

TemporaryFile::TemporaryFile(const std::string& directory, bool private_directory) {
    Create(directory, private_directory, 0600, false, 0);
}

void TemporaryFile::Create(const std::string& directory, bool private_directory,
                           unsigned create_mode, bool exact_mode, unsigned mode) {
    const TemporaryKind kind = private_directory ? TemporaryKind::Directory : TemporaryKind::File;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string path = directory + "/" + RandomName();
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
        if (private_directory) {
            mDirectory = path;
            mPath = path + "/" + kPrivateFileName;
            mFd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
            if (mFd < 0) {
                const int error = errno;
                RemoveTemporaryPath(mDirectory.c_str(), kind);
                ReleaseTemporaryPath(mSlot);
                ThrowDirectoryError(directory, error);
            }
        } else {
            mPath = path;
            mFd = made;
        }
        if (exact_mode) ::fchmod(mFd, mode);
        return;
    }
    ThrowDirectoryError(directory, EEXIST);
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

void TemporaryFile::Replace(const std::string& destination) {
    if (::rename(mPath.c_str(), destination.c_str()) != 0) {
        throw OutputError(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    mDone = true;
    if (!mDirectory.empty()) RemoveTemporaryPath(mDirectory.c_str(), TemporaryKind::Directory);
}

}  // namespace host
