// Writing captures as VCD and sigrok sessions: exact output for a small capture, round
// trips through the readers, and failures that leave no half-written file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "host/model/CaptureBuilder.h"

namespace capture_test {
namespace {

using capture::CaptureError;
using capture::ErrorKind;

// The seed fixes the whole capture, so a failing round trip can be repeated with the same data.
// Lines differ in density because each draws its own `gap` of 1 to 50.
std::shared_ptr<host::Capture> RandomCapture(U32 rate, U64 samples, U32 lines, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<host::LineSpec> specs;
    for (U32 l = 0; l < lines; ++l) {
        host::LineSpec line_spec{
            std::string("L") + std::to_string(l), random() % 2 ? BIT_HIGH : BIT_LOW, {}};
        const U64 gap = 1 + random() % 50;
        // Edges start at sample 1 or later, since sample 0 already has the initial level, and
        // steps of at least 1 keep them strictly rising. With a gap of 10 the first edge falls at
        // 1 to 10 and the next follows 1 to 20 samples later.
        for (U64 s = 1 + random() % gap; s < samples; s += 1 + random() % (2 * gap))
            line_spec.transitions.push_back(s);
        specs.push_back(line_spec);
    }
    return host::MakeCapture(rate, samples, specs);
}

void ExpectSameCapture(const host::Capture& a, const host::Capture& b) {
    EXPECT_EQ(a.SampleRate(), b.SampleRate());
    EXPECT_EQ(a.SampleCount(), b.SampleCount());
    // A mismatch here leaves this helper before the loop can ask `b` for a line it does not have.
    // The calling test still carries on.
    ASSERT_EQ(a.LineCount(), b.LineCount());
    for (U32 l = 0; l < a.LineCount(); ++l) {
        EXPECT_EQ(a.LineName(l), b.LineName(l));
        EXPECT_EQ(a.InitialLevel(l), b.InitialLevel(l)) << l;
        EXPECT_EQ(Transitions(a, l), Transitions(b, l)) << l;
    }
}

struct Failure {
    ErrorKind kind;
    std::string message;
};

// Turns the outcome of a call into a value to compare. An exception of another type is not caught
// here and reaches the test framework.
Failure Catch(const std::function<void()>& write) {
    try {
        write();
    } catch (const CaptureError& e) {
        return {e.Kind(), e.what()};
    }
    // Io is also the kind of real failures, so the message is what tells a call that did not throw
    // from one that did.
    return {ErrorKind::Io, "<no error>"};
}

TEST(VcdWriter, SmallCaptureExactly) {
    ScratchDir dir;
    // At 10 MHz one sample lasts exactly one 100 ns unit, so the timestamps below equal the sample
    // numbers. The names cover a plain one, one with a space and an empty one.
    const auto capture = host::MakeCapture(
        10'000'000, 50,
        {{"MOSI", BIT_LOW, {3, 7}}, {"CS #", BIT_HIGH, {3, 40}}, {"", BIT_LOW, {}}});
    const std::string path = dir.File("small.vcd");
    capture::WriteVcd(path, *capture);
    // The space in "CS #" becomes an underscore, and the unnamed line takes its index, 2. Both
    // edges at sample 3 share one timestamp. The closing #49 is the last of the 50 samples;
    // without it the idle tail after 40 would be lost on reading.
    EXPECT_EQ(ReadFile(path),
              "$version quobe-spi $end\n"
              "$comment sample rate 10000000 Hz $end\n"
              "$timescale 100 ns $end\n"
              "$scope module capture $end\n"
              "$var wire 1 ! MOSI $end\n"
              "$var wire 1 \" CS_# $end\n"
              "$var wire 1 # 2 $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n0!\n1\"\n0#\n$end\n"
              "#3\n1!\n0\"\n"
              "#7\n0!\n"
              "#40\n1\"\n"
              "#49\n");
}

TEST(VcdWriter, RoundTripsAtRatesWithAndWithoutAnExactUnit) {
    // Our files name their rate in a comment, so they read back whole at any rate. Without
    // that comment `implied` is the rate that the unit gives (0: the unit is not a whole
    // number of samples per second, or too fast for a U32 rate, and --rate is needed).
    const struct {
        U32 rate;
        const char* timescale;
        U32 implied;
    } cases[] = {
        {10'000'000, "100 ns", 10'000'000},
        {1, "1 s", 1},
        {1'000'000'000, "1 ns", 1'000'000'000},
        {400'000, "100 ns", 10'000'000},
        {40'000'000, "1 ns", 1'000'000'000},
        {16'000'000, "100 ps", 0},
        {3'000'000, "100 ps", 0},
        {4'294'967'295u, "100 fs", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ScratchDir dir;
        const auto original = RandomCapture(c.rate, 20'000, 4, c.rate);
        const std::string path = dir.File("trip.vcd");
        capture::WriteVcd(path, *original);
        const std::string text = ReadFile(path);
        EXPECT_NE(text.find(std::string("$timescale ") + c.timescale + " $end"), std::string::npos);
        ExpectSameCapture(*original, *capture::ReadCapture(path, {}));

        // The same file as another tool would write it, without the comment.
        const std::string comment = "$comment sample rate " + std::to_string(c.rate) + " Hz $end\n";
        // The comment must be found before it is cut out: with npos, the sum `at + comment.size()`
        // would wrap round and the wrong text would be kept.
        const std::size_t at = text.find(comment);
        ASSERT_NE(at, std::string::npos);
        const std::string bare_path = dir.File("bare.vcd");
        WriteFile(bare_path, text.substr(0, at) + text.substr(at + comment.size()));
        if (c.implied == 0) {
            // With no usable rate the reader has to refuse the file and point the user to the
            // option that supplies one.
            const Failure failure = Catch([&] { capture::ReadCapture(bare_path, {}); });
            EXPECT_NE(failure.message.find("--rate"), std::string::npos) << failure.message;
        } else {
            const auto plain = capture::ReadCapture(bare_path, {});
            // Samples of the original that fit in one sample of the implied rate are spread out by
            // this whole factor. At 400 kHz a sample lasts 2500 ns, or 25 units of 100 ns, so the
            // factor is 10'000'000 / 400'000 = 25.
            const U64 factor = c.implied / c.rate;
            EXPECT_EQ(plain->SampleRate(), c.implied);
            // The last timestamp sets the length. With factor 25, the last sample 19'999 lands on
            // 499'975, which makes 499'976 samples and not 20'000 * 25.
            EXPECT_EQ(plain->SampleCount(), (original->SampleCount() - 1) * factor + 1);
            std::vector<U64> scaled = Transitions(*original, 1);
            for (U64& t : scaled) t *= factor;
            EXPECT_EQ(Transitions(*plain, 1), scaled);
        }
        // Given the true rate, the reader must bring each timestamp back to its original sample,
        // even at 3 MHz, where a sample is not a whole number of 100 ps units.
        capture::ReadOptions options;
        options.rate = c.rate;
        ExpectSameCapture(*original, *capture::ReadCapture(bare_path, options));
    }
}

TEST(SigrokWriter, MetadataAndEntries) {
    ScratchDir dir;
    // 1.5 MHz is not a whole number of MHz, so the rate is expected in kHz. The unnamed second
    // line is called 1 after its index, although the probe keys count from 1.
    const auto capture =
        host::MakeCapture(1'500'000, 10, {{"CLK", BIT_LOW, {2}}, {"", BIT_HIGH, {}}});
    const std::string path = dir.File("small.sr");
    capture::WriteSigrok(path, *capture);
    EXPECT_EQ(ZipEntryNames(path), (std::vector<std::string>{"version", "metadata", "logic-1-1"}));
    EXPECT_EQ(ReadZipEntry(path, "version"), "2");
    EXPECT_EQ(ReadZipEntry(path, "metadata"),
              "[global]\nsigrok version=0.5.2\n\n"
              "[device 1]\ncapturefile=logic-1\ntotal probes=2\nsamplerate=1500 kHz\n"
              "total analog=0\nprobe1=CLK\nprobe2=1\nunitsize=1\n");
    EXPECT_EQ(ReadZipEntry(path, "logic-1-1"), std::string("\2\2\3\3\3\3\3\3\3\3", 10));
}

TEST(SigrokWriter, RoundTripsInChunksAndEveryUnitsize) {
    ScratchDir dir;
    // Five lines fit in one byte, so the larger unit sizes also check that padding bytes do not
    // disturb the lines read back.
    const auto original = RandomCapture(16'000'000, 100'000, 5, 9);
    for (U32 unitsize = 1; unitsize <= 8; ++unitsize) {
        SCOPED_TRACE(unitsize);
        capture::SigrokWriteOptions options;
        options.unitsize = unitsize;
        options.chunk_bytes = 30'001;  // cut into 4 to 27 chunks, never through a sample
        const std::string path = dir.File("trip" + std::to_string(unitsize) + ".sr");
        capture::WriteSigrok(path, *original, options);
        // Rounding down keeps samples whole: 30'001 is not a multiple of any unit size from 2 to
        // 8. At 8 bytes a chunk holds 3'750 samples, and 100'000 samples need 27 chunks.
        const U64 per_chunk = 30'001 / unitsize;
        const U64 chunks = (100'000 + per_chunk - 1) / per_chunk;
        // The two extra entries are the version and the metadata.
        EXPECT_EQ(ZipEntryNames(path).size(), 2 + chunks);
        // Chunk numbers start at 1, so the last one is numbered `chunks` and holds the rest. At
        // unit size 8 that is 100'000 - 26 * 3'750 = 2'500 samples, or 20'000 bytes.
        EXPECT_EQ(ReadZipEntry(path, "logic-1-" + std::to_string(chunks)).size(),
                  (100'000 - (chunks - 1) * per_chunk) * unitsize);
        ExpectSameCapture(*original, *capture::ReadCapture(path, {}));
    }
}

TEST(SigrokWriter, SixtyFourLinesAndAnEmptyCapture) {
    ScratchDir dir;
    // 64 lines use every bit of an 8-byte sample, including the topmost.
    const auto wide = RandomCapture(1'000, 5'000, 64, 4);
    capture::WriteSigrok(dir.File("wide.sr"), *wide);
    ExpectSameCapture(*wide, *capture::ReadCapture(dir.File("wide.sr"), {}));

    // With no samples at all, the rate, the line and its initial level must still survive the
    // trip.
    const auto empty = host::MakeCapture(1'000, 0, {{"A", BIT_LOW, {}}});
    capture::WriteSigrok(dir.File("empty.sr"), *empty);
    ExpectSameCapture(*empty, *capture::ReadCapture(dir.File("empty.sr"), {}));
}

TEST(CaptureWriter, FailuresAreReportedAndLeaveNoFileBehind) {
    ScratchDir dir;
    const auto capture = RandomCapture(1'000'000, 1'000, 2, 1);
    const std::string existing = dir.File("keep.vcd");
    WriteFile(existing, "previous contents");
    ::mkdir(dir.File("folder.sr").c_str(), 0755);
    // Built directly and never completed, unlike the captures from MakeCapture, so that the writer
    // has to turn it down.
    host::Capture unfinished(1'000, {{"A", BIT_LOW}});
    std::vector<host::LineSpec> many(65, host::LineSpec{"x", BIT_LOW, {}});
    // One line more than the 64 bits of the largest sample can hold.
    const auto too_wide = host::MakeCapture(1'000, 10, many);

    const struct {
        std::function<void()> write;
        ErrorKind kind;
        std::string message;
    } cases[] = {
        {[&] { capture::WriteVcd(dir.File("no/dir/a.vcd"), *capture); }, ErrorKind::Io,
         "cannot write in directory " + dir.File("no/dir") + ": No such file or directory"},
        {[&] { capture::WriteSigrok(dir.File("no/dir/a.sr"), *capture); }, ErrorKind::Io,
         "cannot write in directory " + dir.File("no/dir") + ": No such file or directory"},
        {[&] { capture::WriteSigrok(dir.File("folder.sr"), *capture); }, ErrorKind::Io,
         "is a directory"},
        {[&] { capture::WriteVcd("/dev/full", *capture); }, ErrorKind::Io,
         "write failed: No space left on device"},
        {[&] { capture::WriteSigrok("/dev/full", *capture); }, ErrorKind::Io,
         "write failed: No space left on device"},
        {[&] { capture::WriteVcd(existing, unfinished); }, ErrorKind::Malformed,
         "the capture is not finished"},
        {[&] { capture::WriteSigrok(dir.File("wide.sr"), *too_wide); }, ErrorKind::Malformed,
         "a sigrok session holds 1 to 64 lines, not 65"},
        {[&] { capture::WriteCapture(dir.File("a.txt"), *capture); }, ErrorKind::Malformed,
         "cannot tell the format to write: name the file .vcd or .sr"},
    };
    for (const auto& c : cases) {
        const Failure failure = Catch(c.write);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.kind, c.kind);
    }
    // The refused write to this path must not have emptied or replaced the old file.
    EXPECT_EQ(ReadFile(existing), "previous contents");
    // Listing the whole directory also catches temporary files left under other names.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"keep.vcd", "folder.sr"}));
}

TEST(CaptureWriter, ReplacingAFileKeepsItsModeAndDevicesAreWrittenDirectly) {
    ScratchDir dir;
    const auto capture = RandomCapture(1'000'000, 1'000, 2, 2);
    for (const char* name : {"mode.vcd", "mode.sr"}) {
        const std::string path = dir.File(name);
        WriteFile(path, "old");
        ::chmod(path.c_str(), 0640);
        capture::WriteCapture(path, *capture);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission and special bits, which must match
        // the mode set before the write.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
        ExpectSameCapture(*capture, *capture::ReadCapture(path, {}));
    }
    // Just the two captures: no temporary file remains after a successful replacement either.
    EXPECT_EQ(dir.Entries().size(), 2u);

    // Through a symbolic link: the file it points to gets the capture, the link stays.
    const std::string link = dir.File("link.vcd");
    ASSERT_EQ(::symlink(dir.File("mode.vcd").c_str(), link.c_str()), 0);
    // Its rate, length and line count differ from the first capture's, so reading the old contents
    // through the target would fail the comparison.
    const auto other = RandomCapture(100'000, 500, 1, 3);
    capture::WriteVcd(link, *other);
    struct stat link_stat {};
    // lstat describes the link itself, where stat would follow it and report the target.
    ASSERT_EQ(::lstat(link.c_str(), &link_stat), 0);
    EXPECT_TRUE(S_ISLNK(link_stat.st_mode));
    ExpectSameCapture(*other, *capture::ReadCapture(dir.File("mode.vcd"), {}));
    EXPECT_EQ(dir.Entries().size(), 3u);

    capture::WriteVcd("/dev/null", *capture);
    capture::WriteSigrok("/dev/null", *capture);
    struct stat null {};
    // Had a writer put a new file in place of the path, this would now be a regular file and no
    // longer a character device.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

}  // namespace
}  // namespace capture_test
