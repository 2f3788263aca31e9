// A directory of its own for a test, removed with everything in it when the object goes.
// It is made with mkdtemp below the system's temporary directory (TMPDIR) and named after
// the running test, e.g. /tmp/quobe-ExportFiles.SymbolicLinkIsFollowed-q3b9Zx, so that
// tests run in parallel, and the same test binary run several times at once, never share
// one.
#pragma once

#include <set>
#include <string>

namespace test_support {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    // Names of the entries, hidden ones included.
    std::set<std::string> Entries() const;

  private:
    std::string mPath;
};

// Names of the entries of a directory, hidden ones included.
std::set<std::string> EntriesOf(const std::string& directory);

}  // namespace test_support
