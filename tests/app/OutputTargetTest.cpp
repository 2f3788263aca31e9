// Where quobe-spi's outputs go, run as a user runs it: the capture being read is never
// replaced, standard output's file and links are written through, modes follow the umask
// or the replaced file, long names and unwritable directories are handled, and a run that
// a signal ends leaves no temporary file and the old target as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <thread>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A scratch directory holding a copy of the sample capture, in.sr.
struct Scene {
    ScratchDir dir;
    std::string capture = dir.File("in.sr");
    Scene() { fs::copy_file(kSample, capture); }
    std::string File(const std::string& name) const { return dir.File(name); }
};

std::vector<std::string> Decode(const std::string& capture, const std::string& target,
                                const std::string& command = "decode") {
    std::vector<std::string> args{command, capture};
    args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
    args.insert(args.end(), {"-o", target});
    return args;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool IsLink(const std::string& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

bool HasTemporaryFile(const Scene& scene) {
    for (const std::string& name : scene.dir.Entries()) {
        if (name.starts_with(".qs-")) return true;
    }
    return false;
}

// The refusal of an output that is the capture itself: status 2 and the capture intact.
void ExpectRefusedAsTheCapture(const Scene& scene, const RunResult& result) {
    EXPECT_TRUE(FailsWith(result, 2, "is the capture being read"));
    EXPECT_EQ(ReadFile(scene.capture), ReadFile(kSample));
}

// A directory that this process cannot create files in: root writes into any mode, but
// not into sysfs.
std::string UnwritableDirectory(const Scene& scene) {
    if (::geteuid() == 0) return "/sys";
    const std::string locked = scene.File("locked");
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    return locked;
}

// Whether the archive library is rewriting a session: its own file sits beside the
// temporary one, in the temporary directory that holds both.
bool HasArchiveLibraryFile(const Scene& scene) {
    for (const std::string& name : scene.dir.Entries()) {
        if (name.starts_with(".qs-") && fs::is_directory(scene.File(name)) &&
            test_support::EntriesOf(scene.File(name)).size() > 1) {
            return true;
        }
    }
    return false;
}

// Runs `command` (the program, then its arguments) until `writing` holds (by default: its
// temporary file exists), then sends `signals`. The process is stopped while they are sent,
// so that they all arrive while the file is being written.
RunResult SignalWhileWriting(Scene& scene, const std::vector<std::string>& command,
                             const std::vector<int>& signals,
                             bool (*writing)(const Scene&) = HasTemporaryFile) {
    ChildProcess child(command.front(), {command.begin() + 1, command.end()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing(scene) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    child.Signal(SIGSTOP);
    EXPECT_TRUE(writing(scene)) << "the output was complete before the signal";
    for (int signal : signals) {
        child.Signal(signal);
        child.Signal(SIGCONT);
        // Standard signals do not queue: let the first be taken before the next is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return child.Finish();
}

// A decode that exports for a good while (a long capture read as 1-bit words, written as
// JSON lines) into an existing file, given `signals`; `nohup`: started with SIGHUP ignored.
RunResult SignalDuringExport(Scene& scene, const std::vector<int>& signals, bool nohup = false) {
    const std::string capture = scene.File("long.sr");
    const RunResult simulated = RunQuobe({"simulate", "-o", capture, "--samples", "4000000"});
    EXPECT_TRUE(Succeeds(simulated));
    const std::string target = scene.File("out.txt");
    WriteFile(target, "old\n");
    std::vector<std::string> command{kQuobeProgram};
    if (nohup) command = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", kQuobeProgram};
    command.insert(command.end(),
                   {"decode", capture, "--clock", "CLOCK", "--mosi", "MOSI", "--miso", "MISO",
                    "--enable", "ENABLE", "--bits", "1", "--json", "-o", target});
    return SignalWhileWriting(scene, command, signals);
}

void ExpectOldTargetAndNoTemporaryFile(const Scene& scene) {
    EXPECT_EQ(ReadFile(scene.File("out.txt")), "old\n");
    EXPECT_FALSE(HasTemporaryFile(scene)) << ::testing::PrintToString(scene.dir.Entries());
    EXPECT_EQ(scene.dir.Entries(), (std::set<std::string>{"in.sr", "long.sr", "out.txt"}));
}

struct OutputCase {
    std::string name;
    // Prepares the scene and runs the program.
    std::function<RunResult(Scene&)> run;
    std::function<void(const Scene&, const RunResult&)> check;
};

// A link to sub/real.txt as the target, which exists or not: the file is written, the link
// stays and nothing else is left in sub/.
OutputCase LinkCase(const std::string& name, bool target_exists) {
    return {name,
            [target_exists](Scene& s) {
                fs::create_directory(s.File("sub"));
                if (target_exists) WriteFile(s.File("sub/real.txt"), "old\n");
                fs::create_symlink("sub/real.txt", s.File("link.txt"));
                return RunQuobe(Decode(s.capture, s.File("link.txt")));
            },
            [](const Scene& s, const RunResult& r) {
                EXPECT_TRUE(Succeeds(r));
                EXPECT_TRUE(IsLink(s.File("link.txt")));
                EXPECT_EQ(ReadFile(s.File("sub/real.txt")), ReadFile(kSampleTranscript));
                EXPECT_EQ(test_support::EntriesOf(s.File("sub")),
                          std::set<std::string>{"real.txt"});
            }};
}

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<OutputCase> kCases = {
    // The capture being read, by any name of it.
    {"CaptureByItsOwnPath", [](Scene& s) { return RunQuobe(Decode(s.capture, s.capture)); },
     ExpectRefusedAsTheCapture},
    {"CaptureByAnotherSpelling",
     [](Scene& s) { return RunQuobe(Decode(s.capture, s.dir.Path() + "/./in.sr")); },
     ExpectRefusedAsTheCapture},
    {"CaptureThroughASymbolicLink",
     [](Scene& s) {
         fs::create_symlink("in.sr", s.File("link.sr"));
         return RunQuobe(Decode(s.capture, s.File("link.sr")));
     },
     [](const Scene& s, const RunResult& r) {
         ExpectRefusedAsTheCapture(s, r);
         EXPECT_TRUE(IsLink(s.File("link.sr")));
     }},
    {"CaptureThroughAHardLinkInTheView",
     [](Scene& s) {
         fs::create_hard_link(s.capture, s.File("hard.sr"));
         return RunQuobe(Decode(s.capture, s.File("hard.sr"), "view"));
     },
     ExpectRefusedAsTheCapture},

    // Standard output's own file, named as a path: written where the shell left it.
    {"StandardOutputBehindAppend",
     [](Scene& s) {
         WriteFile(s.File("log.txt"), "earlier\n");
         RunOptions options;
         options.stdout_path = s.File("log.txt");
         options.stdout_append = true;
         return RunQuobe(Decode(s.capture, "/dev/stdout"), options);
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         EXPECT_EQ(ReadFile(s.File("log.txt")), "earlier\n" + ReadFile(kSampleTranscript));
     }},
    {"StandardOutputBetweenOtherWriters",
     [](Scene& s) {
         std::string line = "{ echo a; '" + kQuobeProgram + "'";
         for (const std::string& arg : Decode(s.capture, "/dev/stdout")) line += " '" + arg + "'";
         line += "; echo b; } > '" + s.File("f.txt") + "'";
         return test_support::RunProgram("/bin/sh", {"-c", line});
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         EXPECT_EQ(ReadFile(s.File("f.txt")), "a\n" + ReadFile(kSampleTranscript) + "b\n");
     }},

    {"SimulationsToStandardOutputBehindAppend",
     [](Scene& s) {
         RunResult last;
         for (const char* format : {"vcd", "sr"}) {
             const std::string log = s.File(std::string("log.") + format);
             WriteFile(log, "earlier\n");
             RunOptions options;
             options.stdout_path = log;
             options.stdout_append = true;
             last = RunQuobe(
                 {"simulate", "-o", "/dev/stdout", "--format", format, "--samples", "1000"},
                 options);
             if (!Succeeds(last)) break;
         }
         return last;
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         for (const char* format : {"vcd", "sr"}) {
             const std::string log = ReadFile(s.File(std::string("log.") + format));
             ASSERT_TRUE(log.starts_with("earlier\n")) << format;
             const std::string capture = s.File(std::string("tail.") + format);
             WriteFile(capture, log.substr(8));
             const RunResult info = RunQuobe({"info", capture});
             EXPECT_NE(info.out.find("samples      1000\n"), std::string::npos) << info.err;
         }
     }},

    // Links: followed to the file they lead to, which is replaced or made; the link stays.
    LinkCase("LiveLink", true),
    LinkCase("DanglingLink", false),

    // Modes: a new file's from the umask, for every kind of output; a replaced file's own.
    {"NewFilesUnderUmask077",
     [](Scene& s) {
         RunOptions options;
         options.umask = 077;
         RunResult last = RunQuobe(Decode(s.capture, s.File("new.txt")), options);
         for (const char* name : {"new.vcd", "new.sr"}) {
             if (!Succeeds(last)) break;
             last = RunQuobe({"simulate", "-o", s.File(name), "--samples", "1000"}, options);
         }
         if (Succeeds(last))
             last = RunQuobe(Decode(s.capture, s.File("new.html"), "view"), options);
         return last;
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         for (const char* name : {"new.txt", "new.vcd", "new.sr", "new.html"}) {
             EXPECT_EQ(ModeOf(s.File(name)), 0600u) << name;
         }
     }},
    {"ReplacedFilesKeepTheirMode",
     [](Scene& s) {
         RunOptions options;
         options.umask = 022;
         RunResult last;
         for (const char* name : {"old.txt", "old.sr"}) {
             WriteFile(s.File(name), "old\n");
             ::chmod(s.File(name).c_str(), 0660);
         }
         last = RunQuobe(Decode(s.capture, s.File("old.txt")), options);
         if (Succeeds(last)) {
             last = RunQuobe({"simulate", "-o", s.File("old.sr"), "--samples", "1000"}, options);
         }
         return last;
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         EXPECT_EQ(ModeOf(s.File("old.txt")), 0660u);
         EXPECT_EQ(ModeOf(s.File("old.sr")), 0660u);
         EXPECT_EQ(s.dir.Entries(), (std::set<std::string>{"in.sr", "old.txt", "old.sr"}));
     }},

    // Names up to the file system's limit; a directory that takes no file.
    {"NameOfTheFullLength",
     [](Scene& s) {
         RunResult last = RunQuobe(Decode(s.capture, s.File(std::string(251, 'n') + ".txt")));
         if (Succeeds(last)) {
             last = RunQuobe(
                 {"simulate", "-o", s.File(std::string(252, 'n') + ".sr"), "--samples", "1000"});
         }
         return last;
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         EXPECT_EQ(ReadFile(s.File(std::string(251, 'n') + ".txt")), ReadFile(kSampleTranscript));
         EXPECT_TRUE(Exists(s.File(std::string(252, 'n') + ".sr")));
     }},
    {"UnwritableDirectory",
     [](Scene& s) { return RunQuobe(Decode(s.capture, UnwritableDirectory(s) + "/out.txt")); },
     [](const Scene& s, const RunResult& r) {
         const std::string directory = ::geteuid() == 0 ? "/sys" : s.File("locked");
         EXPECT_TRUE(FailsWith(r, 1,
                               directory + "/out.txt: cannot write in directory " + directory +
                                   ": Permission denied"));
     }},

    // Signals during a long export of a regular file.
    {"Terminated", [](Scene& s) { return SignalDuringExport(s, {SIGTERM}); },
     [](const Scene& s, const RunResult& r) {
         EXPECT_FALSE(r.exited);
         EXPECT_EQ(r.status, 128 + SIGTERM);
         ExpectOldTargetAndNoTemporaryFile(s);
     }},
    {"HungUp", [](Scene& s) { return SignalDuringExport(s, {SIGHUP}); },
     [](const Scene& s, const RunResult& r) {
         EXPECT_FALSE(r.exited);
         EXPECT_EQ(r.status, 128 + SIGHUP);
         ExpectOldTargetAndNoTemporaryFile(s);
     }},
    // A hang-up that the parent left ignored (nohup) stays ignored: the export completes.
    {"HangUpUnderNohup", [](Scene& s) { return SignalDuringExport(s, {SIGHUP}, true); },
     [](const Scene& s, const RunResult& r) {
         EXPECT_TRUE(Succeeds(r));
         EXPECT_TRUE(ReadFile(s.File("out.txt")).starts_with("{\"index\":0,"));
         EXPECT_EQ(s.dir.Entries(), (std::set<std::string>{"in.sr", "long.sr", "out.txt"}));
     }},
    // The first Ctrl-C cancels the export; a second one that comes before the program has
    // ended ends it at once. Either way: status 130 and nothing left.
    {"InterruptedTwice",
     [](Scene& s) {
         return SignalDuringExport(s, {SIGINT, SIGINT});
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_EQ(r.status, 130) << r.err;
         ExpectOldTargetAndNoTemporaryFile(s);
     }},
    // A sigrok session is rewritten by the archive library through a file of its own
    // beside the temporary one: that goes too.
    {"TerminatedWritingASession",
     [](Scene& s) {
         WriteFile(s.File("out.sr"), "old\n");
         return SignalWhileWriting(
             s, {kQuobeProgram, "simulate", "-o", s.File("out.sr"), "--samples", "8000000"},
             {SIGTERM}, HasArchiveLibraryFile);
     },
     [](const Scene& s, const RunResult& r) {
         EXPECT_EQ(r.status, 128 + SIGTERM);
         EXPECT_EQ(ReadFile(s.File("out.sr")), "old\n");
         EXPECT_EQ(s.dir.Entries(), (std::set<std::string>{"in.sr", "out.sr"}));
     }},
};

class AppOutputTarget : public ::testing::TestWithParam<OutputCase> {};

TEST_P(AppOutputTarget, LosesNothing) {
    Scene scene;
    const RunResult result = GetParam().run(scene);
    GetParam().check(scene, result);
}

INSTANTIATE_TEST_SUITE_P(Table, AppOutputTarget, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

}  // namespace
}  // namespace apptest
