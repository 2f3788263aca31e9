// Outputs that -o refuses before anything is read or written (status 2, one line with the
// reason), in every command that writes one: a read-only file, a file that the run reads
// (the settings file), the program's own files (its executable, the plug-in, the host
// library), and, for a user other than its owner, another user's file. Root replaces
// another user's file and gives the new file the old one's owner, group and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "an old file\n";

// The command lines that write `target`, one per command with -o: with the sample's line
// flags, or with `settings` (--settings and its value) instead.
std::vector<std::vector<std::string>> Writers(const std::string& target,
                                              const std::vector<std::string>& settings = {}) {
    const std::vector<std::string>& lines = settings.empty() ? kSampleFlags : settings;
    return {
        Joined(Joined({"decode", kSample}, lines), {"-o", target}),
        Joined(Joined({"view", kSample}, lines), {"-o", target}),
        Joined(Joined({"simulate", "--samples", "1000", "--format", "vcd"}, settings),
               {"-o", target}),
    };
}

struct Owner {
    uid_t uid;
    gid_t gid;
    unsigned mode;
};

Owner OwnerOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
}

struct Refusal {
    const char* name;
    // Makes the target in `dir` and answers it; `settings` may be set to a --settings flag.
    std::function<std::string(const ScratchDir& dir, std::vector<std::string>& settings)> make;
    const char* reason;
};

const Refusal kRefusals[] = {
    {"ReadOnly",
     [](const ScratchDir& dir, std::vector<std::string>&) {
         const std::string target = dir.File("out.txt");
         WriteFile(target, kOld);
         ::chmod(target.c_str(), 0444);
         return target;
     },
     "is read-only (mode 0444): make it writable to have it replaced, or give another output "
     "file"},
    {"ReadOnlyBehindALink",
     [](const ScratchDir& dir, std::vector<std::string>&) {
         WriteFile(dir.File("real.txt"), kOld);
         ::chmod(dir.File("real.txt").c_str(), 0440);
         fs::create_symlink("real.txt", dir.File("link.txt"));
         return dir.File("link.txt");
     },
     "is read-only (mode 0440)"},
    {"TheSettingsFile",
     [](const ScratchDir& dir, std::vector<std::string>& extra) {
         const std::string settings = dir.File("spi.settings");
         WriteFile(settings, "sQuobeSPIAnalyzer,c0.4,c0.5,c0.3,c-,0,8,0,0,0\n");
         extra = {"--settings", "@" + settings};
         return settings;
     },
     "is the settings file being read ("},
    {"TheSettingsFileByAHardLink",
     [](const ScratchDir& dir, std::vector<std::string>& extra) {
         const std::string settings = dir.File("spi.settings");
         WriteFile(settings, "sQuobeSPIAnalyzer,c0.4,c0.5,c0.3,c-,0,8,0,0,0\n");
         fs::create_hard_link(settings, dir.File("same.settings"));
         extra = {"--settings", "@" + settings};
         return dir.File("same.settings");
     },
     "is the settings file being read ("},
};

class RefusedOutput : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedOutput, IsRefusedBeforeAnythingIsWritten) {
    const ScratchDir dir;
    std::vector<std::string> extra;
    const std::string target = GetParam().make(dir, extra);
    const std::string before = ReadFile(target);
    const std::set<std::string> entries = dir.Entries();
    for (const std::vector<std::string>& line : Writers(target, extra)) {
        SCOPED_TRACE(line.front());
        const RunResult run = RunQuobe(line);
        EXPECT_TRUE(FailsWith(run, 2, line.front() + ": -o " + target + " " + GetParam().reason))
            << run.err;
        EXPECT_EQ(ReadFile(target), before);
        EXPECT_EQ(dir.Entries(), entries);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedOutput, ::testing::ValuesIn(kRefusals),
                         test_support::CaseName());

// The program's own files, in a copy of the program (with its library and plug-in beside
// it, where it finds them), so that a failure here harms only the copy.
TEST(RefusedOutput, TheProgramsOwnFilesAreRefusedAndTheProgramStillRuns) {
    const ScratchDir dir;
    const fs::path bin = fs::path(kQuobeProgram).parent_path();
    const std::string program = dir.File("quobe-spi");
    for (const char* name : {"quobe-spi", "libQuobeHost.so.0", "libQuobeSPIAnalyzer.so"}) {
        fs::copy_file(bin / name, dir.File(name));
    }
    ::chmod(program.c_str(), 0755);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"quobe-spi", "is the program itself; give another output file"},
        {"libQuobeHost.so.0", "is a library that the program runs ("},
        {"libQuobeSPIAnalyzer.so", "is the analyzer plug-in ("},
    };
    for (const auto& c : cases) {
        const std::string target = dir.File(c.file);
        const std::string before = ReadFile(target);
        for (const std::vector<std::string>& line : Writers(target)) {
            SCOPED_TRACE(std::string(c.file) + " by " + line.front());
            const RunResult run = test_support::RunProgram(program, line);
            EXPECT_TRUE(FailsWith(run, 2, line.front() + ": -o " + target + " " + c.reason))
                << run.err;
            EXPECT_EQ(ReadFile(target), before);
        }
    }
    const RunResult still = test_support::RunProgram(program, {"--version"});
    EXPECT_EQ(still.status, 0) << still.err;
    EXPECT_EQ(dir.Entries(),
              (std::set<std::string>{"quobe-spi", "libQuobeHost.so.0", "libQuobeSPIAnalyzer.so"}));
}

// A file of root's in a folder of another user's: that user may remove it, but a file that
// the run writes would be the user's, so -o refuses it.
TEST(RefusedOutput, AnotherUsersFileIsRefusedToAUserWhoCannotGiveItItsOwner) {
    const std::optional<test_support::UserIds> user = test_support::UnprivilegedUser();
    if (!user) GTEST_SKIP() << "needs root, to run as another user";
    const ScratchDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string folder = dir.File("theirs");
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), user->uid, user->gid), 0);
    const std::string target = folder + "/out.txt";
    WriteFile(target, kOld);
    ::chmod(target.c_str(), 0666);
    RunOptions as_user;
    as_user.user = user;
    for (const std::vector<std::string>& line : Writers(target)) {
        SCOPED_TRACE(line.front());
        const RunResult run = RunQuobe(line, as_user);
        EXPECT_TRUE(FailsWith(run, 2,
                              line.front() + ": -o " + target +
                                  " belongs to root (uid 0), and a file written by this run "
                                  "would belong to "))
            << run.err;
        EXPECT_EQ(ReadFile(target), kOld);
        EXPECT_EQ(OwnerOf(target).uid, 0u);
        EXPECT_EQ(test_support::EntriesOf(folder), std::set<std::string>{"out.txt"});
    }
    // Its own file the user replaces.
    const std::string own = folder + "/own.txt";
    WriteFile(own, kOld);
    ASSERT_EQ(::chown(own.c_str(), user->uid, user->gid), 0);
    const RunResult run = RunQuobe(Writers(own).front(), as_user);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(own), ReadFile(kSampleTranscript));
}

// Root can give a replaced file its owner: the file is replaced and keeps its owner, group
// and mode, also where a library rewrites the file by its name (a session).
TEST(RefusedOutput, RootReplacesAnotherUsersFileAndKeepsItsOwner) {
    const std::optional<test_support::UserIds> user = test_support::UnprivilegedUser();
    if (!user) GTEST_SKIP() << "needs root, to own files as another user";
    const ScratchDir dir;
    for (const char* name : {"out.txt", "page.html", "traffic.vcd", "traffic.sr"}) {
        const std::string target = dir.File(name);
        WriteFile(target, kOld);
        ASSERT_EQ(::chown(target.c_str(), user->uid, user->gid), 0);
        ::chmod(target.c_str(), 0640);
    }
    const std::vector<std::vector<std::string>> lines = {
        Writers(dir.File("out.txt"))[0],
        Writers(dir.File("page.html"))[1],
        {"simulate", "--samples", "1000", "-o", dir.File("traffic.vcd")},
        {"simulate", "--samples", "1000", "-o", dir.File("traffic.sr")},
    };
    for (const std::vector<std::string>& line : lines) {
        const std::string& target = line.back();
        SCOPED_TRACE(target);
        const RunResult run = RunQuobe(line);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(ReadFile(target), kOld);
        const Owner owner = OwnerOf(target);
        EXPECT_EQ(owner.uid, user->uid);
        EXPECT_EQ(owner.gid, user->gid);
        EXPECT_EQ(owner.mode, 0640u);
    }
}

}  // namespace
}  // namespace apptest
