// Export files through StartFile, AppendToFile and EndFile: written beside the target and
// renamed over it at the end, written directly to devices, pipes and standard output,
// failures recorded as "FILE: reason", and never a half-written file in place of a good
// one, nor a temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/HostDiagnostics.h"
#include "tests/support/Files.h"
#include "tests/support/PlainResults.h"
#include "tests/support/ScratchDir.h"

namespace {

using test_support::EntriesOf;
using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

// Goes by the length of the text, so no terminator reaches the file. An empty text becomes a call
// with size 0, and `file` may be null after a failed StartFile.
void Append(void* file, const std::string& text) {
    AnalyzerHelpers::AppendToFile(reinterpret_cast<const U8*>(text.data()),
                                  static_cast<U32>(text.size()), file);
}

// Exports `text` to `target` in one call sequence, as an export does.
void Export(const std::string& target, const std::string& text) {
    // The handle is passed on unchecked, as a plug-in would do. After a failed StartFile the two
    // calls below get null and must neither crash nor record a second error.
    void* file = AnalyzerHelpers::StartFile(target.c_str());
    Append(file, text);
    AnalyzerHelpers::EndFile(file);
}

// `target` is built from `dir`, and members are initialised in the order they are declared, so
// `dir` has to stay first. Each test gets its own fixture object and so its own directory.
class ExportFiles : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string target = dir.File("out.csv");
};

TEST_F(ExportFiles, TargetKeepsItsOldContentUntilEndFile) {
    WriteFile(target, "old content\n");
    ::chmod(target.c_str(), 0640);
    // The argument false keeps messages off standard error; the scope still collects them for the
    // checks at the end.
    host::DiagnosticsScope scope(false);

    void* file = AnalyzerHelpers::StartFile(target.c_str());
    ASSERT_NE(file, nullptr);
    Append(file, "Time [s],Packet ID,MOSI,MISO\n");
    Append(file, std::string(100000, 'x') + "\n");  // more than any stream buffer
    // Read while the export is still open. A StartFile that truncated the target or wrote straight
    // into it would fail here, even if the final content came out right.
    EXPECT_EQ(ReadFile(target), "old content\n");
    const auto during = dir.Entries();
    // The name of the second entry is left open on purpose of the count: two entries pass whatever
    // the temporary file is called.
    EXPECT_EQ(during.size(), 2u);  // the target and the file being written beside it
    EXPECT_TRUE(during.count("out.csv"));

    AnalyzerHelpers::EndFile(file);
    EXPECT_EQ(ReadFile(target), "Time [s],Packet ID,MOSI,MISO\n" + std::string(100000, 'x') + "\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
    EXPECT_TRUE(scope.FileErrors().empty());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. Under the common umask 022 a newly created
    // file would have 0644, so 0640 shows that the mode was carried over from the old file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced file keeps its permissions
}

// The first export creates the target without a single byte and must still leave an empty file.
// The second one then replaces a file that an earlier export made.
TEST_F(ExportFiles, NewFileAndEmptyExport) {
    host::DiagnosticsScope scope(false);
    Export(target, "");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
    EXPECT_EQ(ReadFile(target), "");
    Export(target, "a,b\n");
    EXPECT_EQ(ReadFile(target), "a,b\n");
    EXPECT_TRUE(scope.FileErrors().empty());
}

TEST_F(ExportFiles, RelativeNameIsWrittenInTheWorkingDirectory) {
    // The working directory belongs to the whole process, so it is put back straight after the
    // export, before the checks and the tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    host::DiagnosticsScope scope(false);
    Export("relative.txt", "text\n");
    std::filesystem::current_path(previous);
    EXPECT_EQ(ReadFile(dir.File("relative.txt")), "text\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"relative.txt"});
    EXPECT_TRUE(scope.FileErrors().empty());
}

// An export to a symbolic link replaces the file it names; the link stays a link.
TEST_F(ExportFiles, SymbolicLinkIsFollowed) {
    std::filesystem::create_directory(dir.File("data"));
    const std::string real = dir.File("data/real.csv");
    WriteFile(real, "old\n");
    // The link holds a relative path, which is resolved from the directory of the link, not from
    // the working directory. Renaming over `target` itself would turn the link into a plain file
    // and leave real.csv old.
    std::filesystem::create_symlink("data/real.csv", target);
    host::DiagnosticsScope scope(false);
    Export(target, "new\n");
    EXPECT_TRUE(scope.FileErrors().empty());
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    EXPECT_EQ(ReadFile(real), "new\n");
    // A leftover temporary file could lie beside the link or beside the real file, so both
    // directories are listed.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"data", "out.csv"}));
    EXPECT_EQ(EntriesOf(dir.File("data")), std::set<std::string>{"real.csv"});
}

// Files that cannot be opened: nothing is created and the reason is recorded.
TEST_F(ExportFiles, UnopenableTargetIsRecorded) {
    WriteFile(dir.File("plain"), "a file, not a directory");
    std::filesystem::create_directory(dir.File("folder"));
    // This link names itself, so resolving it never reaches a file and the system gives up with an
    // error.
    std::filesystem::create_symlink("loop", dir.File("loop"));
    struct Case {
        std::string target;
        std::string reason;
    };
    // Four ways to fail: the parent is missing, the parent is a plain file, the target is itself a
    // directory, and the link cannot be resolved. The missing parent is named in the reason, the
    // others carry the bare reason.
    const Case cases[] = {
        {dir.File("missing/out.csv"),
         "cannot write in directory " + dir.File("missing") + ": No such file or directory"},
        {dir.File("plain/out.csv"), "Not a directory"},
        {dir.File("folder"), "is a directory"},
        {dir.File("loop"), "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        // A new scope for each case starts with an empty list, so the count of one below belongs
        // to this case alone.
        host::DiagnosticsScope scope(false);
        void* file = AnalyzerHelpers::StartFile(c.target.c_str());
        EXPECT_EQ(file, nullptr);
        Append(file, "ignored");  // the plug-in does not check the handle
        AnalyzerHelpers::EndFile(file);
        // Three calls but one error: appending to and ending a null handle must add nothing.
        // ASSERT stops here on an empty list, before element 0 is read.
        ASSERT_EQ(scope.FileErrors().size(), 1u) << c.target;
        EXPECT_EQ(scope.FileErrors()[0], c.target + ": " + c.reason);
    }
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"plain", "folder", "loop"}));
    EXPECT_EQ(ReadFile(dir.File("plain")), "a file, not a directory");
}

// The old file itself could still be written; what the directory refuses is a new entry beside it.
// The export must report that and not fall back to overwriting the good file in place.
TEST_F(ExportFiles, ReadOnlyDirectoryIsRecorded) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    WriteFile(target, "good\n");
    ::chmod(dir.Path().c_str(), 0555);
    host::DiagnosticsScope scope(false);
    Export(target, "new\n");
    ::chmod(dir.Path().c_str(), 0755);
    // The directory is writable again before this ASSERT, which would leave the test at once on a
    // failure.
    ASSERT_EQ(scope.FileErrors().size(), 1u);
    EXPECT_EQ(scope.FileErrors()[0],
              target + ": cannot write in directory " + dir.Path() + ": Permission denied");
    EXPECT_EQ(ReadFile(target), "good\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
}

// A write that fails part way (here: the file size limit, which holds for root too) leaves
// the old file as it was, whether the failure shows while appending or only at the end.
TEST_F(ExportFiles, FailedWriteLeavesTheOldFile) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. While it is ignored, a write beyond the limit returns
    // an error instead, which is the failure wanted here.
    auto* saved_handler = ::signal(SIGXFSZ, SIG_IGN);
    // Both sizes are above the limit of 2048 bytes. 3000 bytes can wait in a 4096-byte stream
    // buffer until the file is closed, while 200000 bytes overflow it during the append.
    for (std::size_t size : {std::size_t{3000}, std::size_t{200000}}) {
        WriteFile(target, "good\n");
        host::DiagnosticsScope scope(false);
        struct rlimit small = saved;
        // The hard limit stays as it was, so an ordinary user may raise the soft limit again
        // afterwards.
        small.rlim_cur = 2048;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Export(target, std::string(size, 'y'));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_EQ(scope.FileErrors().size(), 1u) << size;
        EXPECT_EQ(scope.FileErrors()[0], target + ": File too large");
        EXPECT_EQ(ReadFile(target), "good\n");
        EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
    }
    ::signal(SIGXFSZ, saved_handler);
}

// Opening /dev/full succeeds and writing to it fails with "no space", so the handle is valid and
// the error can come up only after StartFile.
TEST_F(ExportFiles, FullDeviceIsWrittenDirectlyAndRecorded) {
    host::DiagnosticsScope scope(false);
    void* file = AnalyzerHelpers::StartFile("/dev/full");
    ASSERT_NE(file, nullptr);
    Append(file, "Time [s],Packet ID,MOSI,MISO\n");
    AnalyzerHelpers::EndFile(file);
    ASSERT_EQ(scope.FileErrors().size(), 1u);
    EXPECT_EQ(scope.FileErrors()[0], "/dev/full: No space left on device");
}

TEST_F(ExportFiles, NullDeviceTakesEverything) {
    host::DiagnosticsScope scope(false);
    Export("/dev/null", std::string(100000, 'z'));
    EXPECT_TRUE(scope.FileErrors().empty());
    // A rename over the name would put a regular file in place of the device, which root could
    // really do. The type check shows that the device is still there.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(ExportFiles, DashIsStandardOutput) {
    host::DiagnosticsScope scope(false);
    // Capturing has to start before the export, since text written earlier would not be collected.
    testing::internal::CaptureStdout();
    Export("-", "0.00000110,0,0x4C,\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.00000110,0,0x4C,\n");
    EXPECT_TRUE(scope.FileErrors().empty());
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(ExportFiles, PipeIsWrittenDirectly) {
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for writing waits for a reader, so reading needs its own thread or Export
    // would block forever. ReadFile in turn reaches the end once the writing side is closed, which
    // EndFile has to do.
    std::thread reader([&] { received = ReadFile(fifo); });
    host::DiagnosticsScope scope(false);
    Export(fifo, "through the pipe\n");
    // `received` is written by the other thread, so it may be read only after the join.
    reader.join();
    EXPECT_EQ(received, "through the pipe\n");
    EXPECT_TRUE(scope.FileErrors().empty());
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"pipe"});
}

// The results object and the file handle are never passed to one another. The cancel reaches
// EndFile through the current DiagnosticsScope, so a test must create its scope before it calls
// RunCancelled.
class CancelledExports : public ExportFiles {
  protected:
    // An export that writes one line and is then cancelled by its progress check.
    void RunCancelled() {
        test_support::PlainResults results;
        results.SetExportProgressHandler([](U64, U64) { return true; });
        void* file = AnalyzerHelpers::StartFile(target.c_str());
        Append(file, "header\nfirst line\n");
        // The check has to fall between StartFile and EndFile, so that the cancel hits an export
        // that is open and already has lines.
        EXPECT_TRUE(results.UpdateExportProgressAndCheckForCancel(0, 10));
        AnalyzerHelpers::EndFile(file);
    }
};

TEST_F(CancelledExports, DiscardedWhenAskedLeavesTheOldTarget) {
    WriteFile(target, "good\n");
    host::DiagnosticsScope scope(false);
    scope.SetDiscardCancelledExports(true);
    RunCancelled();
    EXPECT_TRUE(scope.ExportCancelled());
    EXPECT_EQ(ReadFile(target), "good\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
    EXPECT_TRUE(scope.FileErrors().empty());
}

// Here there is no earlier target, so a discarded export must leave neither out.csv nor its
// temporary file.
TEST_F(CancelledExports, DiscardedWhenAskedCreatesNothing) {
    host::DiagnosticsScope scope(false);
    scope.SetDiscardCancelledExports(true);
    RunCancelled();
    EXPECT_TRUE(dir.Entries().empty());
}

// Discarding is off unless it is asked for: EndFile then finishes as usual and the partial text
// replaces "good".
TEST_F(CancelledExports, KeptOtherwiseWithTheLinesWritten) {
    WriteFile(target, "good\n");
    host::DiagnosticsScope scope(false);
    RunCancelled();
    EXPECT_TRUE(scope.ExportCancelled());
    EXPECT_EQ(ReadFile(target), "header\nfirst line\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
}

// A cancel belongs to the export it happened in: the next export in the same scope is
// written as usual.
TEST_F(CancelledExports, NextExportInTheSameScopeIsWritten) {
    WriteFile(target, "good\n");
    host::DiagnosticsScope scope(false);
    scope.SetDiscardCancelledExports(true);
    RunCancelled();
    EXPECT_EQ(ReadFile(target), "good\n");
    // The discard setting is still on, so this export gets through only if the earlier cancel no
    // longer counts.
    Export(target, "complete\n");
    EXPECT_EQ(ReadFile(target), "complete\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
}

// Null and the empty name each give a null handle and one error, two in total.
TEST(ExportFileNames, MissingNameIsRecorded) {
    host::DiagnosticsScope scope(false);
    EXPECT_EQ(AnalyzerHelpers::StartFile(nullptr), nullptr);
    EXPECT_EQ(AnalyzerHelpers::StartFile(""), nullptr);
    EXPECT_EQ(scope.FileErrors().size(), 2u);
}

}  // namespace
