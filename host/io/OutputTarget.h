// Where an output file goes, decided before anything is written, and the temporary files
// that a replaced file is written through.
//
// "-", and any name of the file that standard output already is (`-o /dev/stdout >> log`),
// is written to standard output where the shell left it. A file that is not a regular one
// (a device, a pipe, a terminal) is written in place. A regular file, or a new one, is
// replaced when complete: written to a temporary file in its directory and renamed over
// it. A symbolic link, live or dangling, is followed: the file it leads to is replaced or
// created and the link stays. A new file takes its mode from the umask; a replaced one
// keeps its mode, its owner and its group (not its other hard links: those keep the old
// content).
//
// A FIFO is opened without waiting for its reader: the open is tried again every 50 ms,
// and a caller's predicate may give the wait up (the user's Ctrl-C).
#pragma once

#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace host {

// Why an output cannot be written, without the output's name.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown by OpenInPlace when the caller gave up waiting for a FIFO's reader.
class OutputInterrupted : public OutputError {
  public:
    OutputInterrupted() : OutputError("interrupted while waiting for a reader") {}
};

enum class OutputWay { StandardOutput, InPlace, Replace };

struct OutputTarget {
    OutputWay way = OutputWay::Replace;
    // InPlace: the name to open. Replace: the regular file to replace, links followed.
    std::string path;
    // Replace: the directory of `path`, where the temporary file goes.
    std::string directory;
    // Replace: whether `path` exists, and then its permission bits, owner and group.
    bool exists = false;
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Throws OutputError for a directory, or a name that cannot be followed.
OutputTarget ChooseOutputTarget(const std::string& name);

// Opens an InPlace target for writing, without truncating it; throws OutputError. A FIFO
// without a reader is waited for while `give_up` (when given) answers false; then
// OutputInterrupted.
int OpenInPlace(const OutputTarget& target, const std::function<bool()>& give_up = {});

// A temporary file (or, for a writer that makes files of its own beside it, a private
// directory holding it) in a given directory, with a short name so that a target name up
// to the file system's limit still works. It is listed for removal on a fatal signal
// (host/io/TemporaryFiles.h) and removed when the object goes without Replace().
class TemporaryFile {
  public:
    // In the target's directory, with the mode, owner and group the finished file is to
    // have (as far as this process may give them: a group it is not in stays the one the
    // system gives). With `private_directory`, the file is inside a new directory of its
    // own there. Throws OutputError "cannot write in directory DIR: reason", or "cannot
    // give the new file the old one's owner: reason".
    TemporaryFile(const OutputTarget& target, bool private_directory);
    // In `directory` (e.g. the system's temporary directory), mode 0600.
    TemporaryFile(const std::string& directory, bool private_directory);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return mPath; }
    // The open file; the caller may close it (then call ForgetFd()).
    int Fd() const { return mFd; }
    void ForgetFd() { mFd = -1; }

    // Renames the file over `destination`; throws OutputError.
    void Replace(const std::string& destination);
    // A file only this process reads and writes (not in a private directory): its name is
    // removed now, and the open file lives on until closed, so that nothing is left
    // however the program ends, SIGKILL included.
    void RemoveName();

  private:
    void Create(const std::string& directory, bool private_directory, unsigned create_mode,
                const OutputTarget* replaced);
    // The replaced file's owner, group and mode, given to the open file.
    void TakeOwnerAndMode(const OutputTarget& replaced);

    std::string mPath;
    std::string mDirectory;  // the private directory, if any
    int mFd = -1;
    int mSlot = -1;
    bool mDone = false;
};

}  // namespace host
