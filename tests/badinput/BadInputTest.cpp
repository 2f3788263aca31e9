// Bad input through the real quobe-spi, one table: broken sigrok sessions, broken VCD files,
// lines that are not there or given twice, captures that cannot be read and exports that
// cannot be written. Every case must end with exit status 1 (input or output failed) or 2
// (malformed capture, usage), one error line "quobe-spi: error: FILE: problem" as the last
// line on standard error (after the warnings the input deserves, if any), nothing on
// standard output, no crash, no output file, nothing left in the directory, and a small
// peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <set>

#include "Fixtures.h"
#include "tests/support/CaseName.h"
#include "tests/support/MalformedSessions.h"

namespace badinput {
namespace {

// 262144 KiB, that is 256 MiB, for each run. One case claims almost 4 GiB for a chunk of 64 bytes,
// so a reader that filled memory to the claimed size would go far past this.
constexpr long kMemoryLimitKiB = 256 * 1024;

// What a case's make function hands to the test: the command line to run, and the file that the
// error must be about.
struct Invocation {
    std::vector<std::string> args;
    std::string file;  // what the error line names; empty: it names no file
};

struct BadInputCase {
    const char* name;
    // A function, because the files of a case can be made only once its test has a directory of
    // its own. It runs before the program does.
    std::function<Invocation(const ScratchDir&)> make;
    int status;
    // Looked for as a part of the error line, after the prefix that names the file, so a case may
    // give just the telling words.
    std::string problem;
    // The exact number of warning lines that must come before the error, not an upper limit.
    size_t warnings = 0;
};

void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

// decode FILE with the lines of Session(), exporting to out.txt in the directory.
Invocation Decode(const ScratchDir& dir, const std::string& file,
                  std::vector<std::string> lines = {"--clock", "CLK", "--mosi", "MOSI"}) {
    std::vector<std::string> args{"decode", file};
    args.insert(args.end(), lines.begin(), lines.end());
    // The export path stays the last argument. The export cases replace it through args.back(), so
    // anything appended here after it would break them.
    args.push_back("-o");
    args.push_back(dir.File("out.txt"));
    return {args, file};
}

// A file with these bytes in the directory, decoded.
std::function<Invocation(const ScratchDir&)> DecodeBytes(const std::string& name,
                                                         std::function<std::string()> bytes,
                                                         std::vector<std::string> lines = {
                                                             "--clock", "CLK", "--mosi", "MOSI"}) {
    // Everything is captured by value, since the returned function runs long after these
    // parameters are gone. The bytes, too, are made only when the case runs.
    return [=](const ScratchDir& dir) {
        WriteFile(dir.File(name), bytes());
        return Decode(dir, dir.File(name), lines);
    };
}

std::function<std::string()> SessionWith(std::map<std::string, std::string> changes) {
    return [=] { return Session(changes); };
}

std::function<std::string()> Vcd(std::string body) {
    return [=] { return kVcdHeader + body; };
}

// Defined above kCases because the table copies it while it is being built, and objects in one
// file are initialized in the order they are written.
const std::vector<std::string> kVcdLines{"--clock", "clk", "--mosi", "d"};

// Probes CLK, MOSI, CLK, CS.
const std::map<std::string, std::string> kTwinProbes{
    {"total probes", "4"}, {"probe3", "CLK"}, {"probe4", "CS"}};

std::string RealSession() {
    return ReadFile(kRealSession);
}

// The cases of this program alone; Cases() puts the sessions that the reader's tests share
// before them.
const BadInputCase kCases[] = {
    // sigrok sessions
    {"CorruptDeflatedChunk",
     DecodeBytes("corrupt.sr",
                 [] {
                     std::string zip = Session();
                     // An XOR with a value other than zero is certain to change the byte. Only one
                     // byte of the chunk differs, so the error must name the chunk, not the
                     // archive.
                     zip[DataOffset(zip, "logic-1-1") + 3] ^= 0x5A;
                     return zip;
                 }),
     2, "sample chunk logic-1-1 is corrupt"},
    {"MissingMetadata",
     DecodeBytes("nometa.sr",
                 [] {
                     // There is a sample chunk but no metadata; the next case is the reverse,
                     // metadata without a chunk.
                     return ZipBytes({{"version", "2"}, {"logic-1-1", "\1\2\3"}});
                 }),
     2, "no metadata in the archive"},
    {"MissingSamples",
     DecodeBytes("nosamples.sr",
                 [] {
                     return ZipBytes({{"version", "2"}, {"metadata", Metadata()}});
                 }),
     2, "no samples"},
    {"SampleRate0", DecodeBytes("rate0.sr", SessionWith({{"samplerate", "0"}})), 2,
     "sample rate is 0"},
    {"SampleRateAbove32Bits", DecodeBytes("bigrate.sr", SessionWith({{"samplerate", "5 GHz"}})), 2,
     "is above 4294967295 Hz"},
    {"StoredChunkClaimingFourGiB",
     DecodeBytes("claims.sr",
                 [] {
                     const std::string zip =
                         ZipBytes({{"version", "2"},
                                   {"metadata", Metadata()},
                                   {"logic-1-1", std::string(64, '\1'), false}});
                     // The size claimed is 4294967280 bytes, for a member that holds 64. The
                     // archive must be refused, and the memory limit shows that the claim was not
                     // acted on.
                     return ClaimSizes(zip, "logic-1-1", true, true, 0xFFFFFFF0u);
                 }),
     2, "not a zip archive"},

    // VCD files
    {"VcdWithoutWires",
     DecodeBytes(
         "nowires.vcd",
         [] { return std::string("$timescale 1 ns $end\n$enddefinitions $end\n#0\n"); }, kVcdLines),
     2, "the VCD file declares no scalar wires"},
    {"VcdOnlyAVectorWire",
     DecodeBytes(
         "vector-only.vcd",
         [] {
             // The vector wire is skipped with one warning, which leaves no wire to decode; the
             // error then follows, so two lines are expected in all.
             return std::string(
                 "$timescale 1 ns $end\n$var wire 8 ! bus $end\n$enddefinitions $end\n");
         },
         kVcdLines),
     2, "the VCD file declares no scalar wires", 1},
    {"VectorWireAsALine",
     DecodeBytes("vector.vcd",
                 [] {
                     // Here the clock is a usable wire, so the file itself is accepted. The vector
                     // wire costs a warning, and the error comes only when --mosi asks for it by
                     // name.
                     return std::string(
                         "$timescale 1 ns $end\n$var wire 1 ! clk $end\n"
                         "$var wire 8 # data $end\n$enddefinitions $end\n"
                         "#0 0!\n#5 1!\n#10\n");
                 },
                 {"--clock", "clk", "--mosi", "data"}),
     2, "no line \"data\" for --mosi", 1},
    {"VcdTimestampGoesBack",
     DecodeBytes("back.vcd", Vcd("#10\n1!\n#20\n0!\n#15\n1!\n#30\n"), kVcdLines), 2,
     "timestamp #15 at line 12 is before #20"},
    {"VcdTimestampPast64Bits",
     DecodeBytes("past64.vcd", Vcd("#10\n1!\n#18446744073709551616\n0!\n"), kVcdLines), 2,
     "timestamp #18446744073709551616 at line 10 is too large"},
    {"VcdTimestampWithoutRoomForTheSampleCount",
     DecodeBytes("max64.vcd", Vcd("#10\n1!\n#18446744073709551615\n0!\n"), kVcdLines), 2,
     "timestamp #18446744073709551615 at line 10 is too large"},
    {"VcdTimestampResampledPast64Bits",
     [](const ScratchDir& dir) {
         const std::string file = dir.File("resampled.vcd");
         // 9223372036854775808 is 2 to the power of 63 and fits in 64 unsigned bits, unlike the
         // timestamps of the two cases above. It becomes too large only through the --rate added
         // below.
         WriteFile(file, kVcdHeader + "#10\n1!\n#9223372036854775808\n0!\n");
         Invocation run = Decode(dir, file, kVcdLines);
         run.args.insert(run.args.end(), {"--rate", "4000000000"});
         return run;
     },
     2, "timestamp #9223372036854775808 at line 10 is too large"},
    {"VcdGarbage", DecodeBytes("garbage.vcd", Vcd("#10\n1!\n@@@\n"), kVcdLines), 2,
     "unexpected \"@@@\" at line 10"},

    // lines
    {"UnknownLineName",
     [](const ScratchDir& dir) {
         return Decode(dir, kRealSession, {"--clock", "SCK", "--mosi", "MOSI"});
     },
     2, "no line \"SCK\" for --clock"},
    {"MistypedLineName",
     [](const ScratchDir& dir) {
         // The expected text stops after the first three lines of the list, so it checks the
         // suggestion and the start of the list but not the rest.
         return Decode(dir, kRealSession, {"--clock", "CKL", "--mosi", "MOSI"});
     },
     2, "no line \"CKL\" for --clock (did you mean CLK?); the capture's lines are: 0, 1, MOSI"},
    // Two probes of one name: which of them is meant is not guessed.
    {"LineNameThatTwoLinesShare",
     DecodeBytes("twins.sr", SessionWith(kTwinProbes), {"--clock", "CLK", "--mosi", "MOSI"}), 2,
     "--clock CLK: lines 0 and 2 are both named \"CLK\"; give the index of the one meant"},
    {"LineNameThatTwoLinesShareButForCase",
     DecodeBytes("twins.sr", SessionWith(kTwinProbes), {"--clock", "clk", "--mosi", "MOSI"}), 2,
     "--clock clk: lines 0 and 2 match it when case is ignored"},
    {"LineIndexBeyondTheCapture",
     [](const ScratchDir& dir) {
         return Decode(dir, kRealSession, {"--clock", "8", "--mosi", "MOSI"});
     },
     2, "no line \"8\" for --clock"},
    // The plug-in's own refusal: it is about the flags, not about a file.
    {"SameLineForTwoSpiLines",
     [](const ScratchDir& dir) {
         Invocation run = Decode(dir, kRealSession, {"--clock", "CLK", "--mosi", "CLK"});
         // With no file set, the expected prefix is just "quobe-spi: error: ", with the problem
         // straight after it.
         run.file.clear();
         return run;
     },
     2, "Please select different channels for each input."},

    // files that cannot be read or written
    {"MissingCapture", [](const ScratchDir& dir) { return Decode(dir, dir.File("none.sr")); }, 1,
     "cannot open: No such file or directory"},
    {"DirectoryAsCapture",
     [](const ScratchDir& dir) {
         ::mkdir(dir.File("folder.sr").c_str(), 0755);
         return Decode(dir, dir.File("folder.sr"));
     },
     1, "is a directory, not a capture file"},
    {"UnreadableCapture",
     [](const ScratchDir& dir) {
         const std::string file = dir.File("locked.sr");
         // The session is a good one, so the missing permission is the only thing that can make
         // the run fail.
         WriteFile(file, Session());
         ::chmod(file.c_str(), 0);
         return Decode(dir, file);
     },
     1, "cannot open: Permission denied"},
    {"ExportIntoAMissingDirectory",
     [](const ScratchDir& dir) {
         Invocation run = Decode(dir, kRealSession);
         // The error must name the export, not the capture, which can be read. The path lies below
         // directories that do not exist, and the entries check shows that they are not created.
         run.file = dir.File("no/such/dir/out.txt");
         run.args.back() = run.file;
         return run;
     },
     1, "No such file or directory"},
    {"ExportToAFullDevice",
     [](const ScratchDir& dir) {
         Invocation run = Decode(dir, kRealSession);
         // On Linux this device opens normally and fails each write with "no space left", so the
         // case covers an error that comes after the output was opened. Nothing is made in the
         // scratch directory.
         run.file = "/dev/full";
         run.args.back() = run.file;
         return run;
     },
     1, "No space left on device"},
};

// The shared broken sessions, each decoded, then this program's own cases.
std::vector<BadInputCase> Cases() {
    std::vector<BadInputCase> cases;
    for (const test_support::MalformedSession& s : test_support::MalformedSessions()) {
        // The session is copied into the function, because the loop variable is gone by the time
        // the test calls it. The real session is likewise read only then.
        const auto bytes = [s] { return s.bytes({RealSession(), Session}); };
        cases.push_back({s.name, DecodeBytes(s.file, bytes), 2, s.message});
    }
    cases.insert(cases.end(), std::begin(kCases), std::end(kCases));
    return cases;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, OneErrorLineAndNoOutput) {
    const BadInputCase& c = GetParam();
    // Mode 0 does not stop root from opening the file, so the run would succeed and the case would
    // fail for no fault of the program.
    if (std::string(c.name) == "UnreadableCapture" && ::geteuid() == 0) {
        GTEST_SKIP() << "root reads files without read permission";
    }
    const ScratchDir dir;
    const Invocation run = c.make(dir);
    // Taken after make and before the run: the case's own input files belong to the expected
    // state, and whatever is added or removed later is the program's doing.
    const std::set<std::string> before = dir.Entries();
    const RunResult outcome = RunQuobe(run.args);

    // A run ended by a signal has 128 plus the signal's number as its status, so 139 is reported
    // as signal 11. The test stops here, as the remaining checks have no meaning after a crash.
    ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.status - 128 << "\n"
                                << outcome.err;
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> lines = Lines(outcome.err);
    // Stops the test on a wrong count. At least one line is then certain, which the indexing and
    // the calls of back() below rely on.
    ASSERT_EQ(lines.size(), c.warnings + 1) << outcome.err;
    for (size_t i = 0; i < c.warnings; ++i) {
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the prefix.
        EXPECT_EQ(lines[i].rfind("quobe-spi: warning: ", 0), 0u) << lines[i];
    }
    const std::string prefix = "quobe-spi: error: " + (run.file.empty() ? "" : run.file + ": ");
    EXPECT_EQ(lines.back().rfind(prefix, 0), 0u) << lines.back();
    // The search begins behind the prefix, so words in the path of the file cannot pass for the
    // problem.
    EXPECT_NE(lines.back().find(c.problem, prefix.size()), std::string::npos) << lines.back();
    EXPECT_EQ(dir.Entries(), before) << "the program left files behind";
    ExpectPeakMemoryBelow(outcome, kMemoryLimitKiB);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(Cases()), test_support::CaseName());

}  // namespace
}  // namespace badinput
