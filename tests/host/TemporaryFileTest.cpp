// Temporary files of outputs: short names in the target's directory, the target's mode, and
// removal on a fatal signal (RemoveTemporaryPathsNow, which the program's signal handlers
// call), of a private directory with what a library put in it too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "host/io/OutputTarget.h"
#include "host/io/TemporaryFiles.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace {

using test_support::EntriesOf;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

TEST(TemporaryFiles, ASignalRemovesFilesAndPrivateDirectoriesWithTheirContent) {
    ScratchDir dir;
    const host::OutputTarget target = host::ChooseOutputTarget(dir.File("out.sr"));
    host::TemporaryFile file(target, false);
    host::TemporaryFile session(target, true);
    // What an archive library writes beside the file it rewrites.
    WriteFile(session.Path() + ".lib123", "partial archive");
    EXPECT_EQ(dir.Entries().size(), 2u);
    for (const std::string& name : dir.Entries()) EXPECT_EQ(name.size(), 10u) << name;

    host::RemoveTemporaryPathsNow();
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(TemporaryFiles, ReplacingKeepsTheTargetsModeAndListsNothingMore) {
    ScratchDir dir;
    const std::string path = dir.File("out.txt");
    WriteFile(path, "old\n");
    ::chmod(path.c_str(), 0640);
    {
        host::TemporaryFile file(host::ChooseOutputTarget(path), true);
        ASSERT_EQ(::write(file.Fd(), "new\n", 4), 4);
        file.Replace(path);
    }
    host::RemoveTemporaryPathsNow();
    EXPECT_EQ(ReadFile(path), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.txt"});
}

// A file of the program's own (a spool) loses its name at once; its open file still reads
// what was written, and neither its end nor a signal removes a file made later under the
// same name.
TEST(TemporaryFiles, AFileWhoseNameIsRemovedLeavesNothingAndTouchesNoLaterFile) {
    ScratchDir dir;
    std::string name;
    {
        host::TemporaryFile file(dir.Path(), false);
        name = file.Path();
        file.RemoveName();
        EXPECT_TRUE(dir.Entries().empty());
        ASSERT_EQ(::pwrite(file.Fd(), "spooled", 7, 0), 7);
        char back[7] = {};
        ASSERT_EQ(::pread(file.Fd(), back, 7, 0), 7);
        EXPECT_EQ(std::string(back, 7), "spooled");
        WriteFile(name, "someone else's");
        host::RemoveTemporaryPathsNow();
    }
    EXPECT_EQ(ReadFile(name), "someone else's");
}

}  // namespace
