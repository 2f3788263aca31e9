// Reading sigrok sessions: the shared real captures against a plain decoding of their
// samples, and small sessions made here for what the real ones do not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureSource.h"
#include "capture/CaptureWriter.h"
#include "host/model/CaptureBuilder.h"

namespace capture_test {
namespace {

using capture::ReadCapture;

// Compares what the reader makes of sigrok sessions with a second, deliberately simple decoding of
// the same samples. The shared captures are unzipped entry by entry, their metadata is read with
// regular expressions, and names, initial levels and transitions are checked line by line.
// Sessions made in scratch directories then cover sparse probes, chunks of many sizes and orders,
// each sample size and incomplete data. Several tests share helpers that build a session with all
// its probes named, so that line n is bit n of the sample.
const std::string kCaptures = std::string(QUOBE_SHARED_DIR) + "/captures/sigrok-dumps";

std::vector<std::string> SharedSessions() {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kCaptures)) {
        if (e.path().extension() == ".sr") paths.push_back(e.path().string());
    }
    // Directory iteration has no fixed order; sorting keeps the order of failures the same from
    // run to run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The probes that a metadata file names, by number, read with a regular expression.
std::map<U32, std::string> NamedProbes(const std::string& metadata) {
    // The map is ordered by number, so walking it gives the probes in the order in which the
    // capture should hold its lines.
    std::map<U32, std::string> probes;
    // The whole line has to match, so "total probes=8" is not taken for a probe. The name may be
    // empty.
    const std::regex probe(R"(^probe(\d+)=(.*)$)");
    std::istringstream lines(metadata);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, probe)) probes[static_cast<U32>(std::stoul(m[1]))] = m[2];
    }
    return probes;
}

// A key that is not there gives 0. The sample rate is looked up as text in a short table, so a
// shared capture with a rate not listed throws from at() and fails the test until the rate is
// added.
U32 MetadataValue(const std::string& metadata, const std::string& key) {
    // The key must stand at the start of a line, so it is not found inside a longer key.
    const std::regex re("(^|\n)" + key + "=([^\n]*)");
    std::smatch m;
    if (!std::regex_search(metadata, m, re)) return 0;
    const std::map<std::string, U32> rates{{"16 MHz", 16'000'000},
                                           {"32 MHz", 32'000'000},
                                           {"40 MHz", 40'000'000},
                                           {"400 kHz", 400'000}};
    if (key == "samplerate") return rates.at(m[2]);
    return static_cast<U32>(std::stoul(m[2]));
}

TEST(SigrokReader, EverySharedCaptureMatchesAPlainDecodingOfItsSamples) {
    const std::vector<std::string> sessions = SharedSessions();
    // Without a lower bound, an empty directory would let the loop below pass without checking
    // anything.
    ASSERT_GE(sessions.size(), 40u);
    for (const std::string& path : sessions) {
        SCOPED_TRACE(path);
        const std::string metadata = ReadZipEntry(path, "metadata");
        // Only the first chunk is unzipped, so a shared session with more chunks would fail on the
        // sample count.
        const std::string samples = ReadZipEntry(path, "logic-1-1");
        const U32 unitsize = MetadataValue(metadata, "unitsize");
        const std::map<U32, std::string> probes = NamedProbes(metadata);

        Warnings warnings;
        const auto capture = ReadCapture(path, {}, warnings.Callback());
        EXPECT_TRUE(warnings.lines.empty());
        ASSERT_TRUE(capture->Finished());
        EXPECT_EQ(capture->FailureMessage(), "");
        EXPECT_EQ(capture->SampleRate(), MetadataValue(metadata, "samplerate"));
        EXPECT_EQ(capture->SampleCount(), samples.size() / unitsize);
        ASSERT_EQ(capture->LineCount(), probes.size());
        U32 line = 0;
        for (const auto& [number, name] : probes) {
            EXPECT_EQ(capture->LineName(line), name);
            // Probe numbers start at 1 and bits at 0, so probe5 is bit 4.
            const BitLine expected = DecodeBit(samples, unitsize, number - 1);
            EXPECT_EQ(capture->InitialLevel(line), expected.initial) << name;
            EXPECT_EQ(Transitions(*capture, line), expected.transitions) << name;
            ++line;
        }
        // FindLine gives a negative number for a name that is not there, so the larger result is a
        // line that exists, if either name does.
        const int clock = std::max(capture->FindLine("CLK"), capture->FindLine("0"));
        ASSERT_GE(clock, 0);
        // Guards against both decodings agreeing on a capture where nothing happens.
        EXPECT_GT(capture->Edges(static_cast<U32>(clock)).Published(), 7u);
    }
}

TEST(SigrokReader, AllModesCapturesAre16MHzWithTheirFourProbesNamed) {
    for (const std::string& path : SharedSessions()) {
        if (path.find("/allmodes/") == std::string::npos) continue;
        SCOPED_TRACE(path);
        const auto capture = ReadCapture(path, {});
        EXPECT_EQ(capture->SampleRate(), 16'000'000u);
        for (const char* name : {"MOSI", "MISO", "CLK", "CS#"})
            EXPECT_GE(capture->FindLine(name), 0);
    }
}

// The expected numbers are fixed by hand, so this test does not depend on DecodeBit being right.
TEST(SigrokReader, OneCaptureTransitionByTransition) {
    // Mode 0 transfers of 0x35: the capture begins with CS# active (low) in the middle of
    // the first one and ends during the fourth. The samples were decoded by hand from the
    // unzipped chunk.
    const auto capture = ReadCapture(kRealSession, {});
    EXPECT_EQ(LineNames(*capture),
              (std::vector<std::string>{"0", "1", "MOSI", "MISO", "CLK", "CS#", "6", "7"}));
    EXPECT_EQ(capture->SampleCount(), 500u);
    const U32 clk = static_cast<U32>(capture->FindLine("CLK"));
    const U32 cs = static_cast<U32>(capture->FindLine("CS#"));
    const U32 mosi = static_cast<U32>(capture->FindLine("MOSI"));
    EXPECT_EQ(capture->InitialLevel(cs), BIT_LOW);
    // CS# starts low, so the edges at 100, 239 and 379 end a transfer and those at 139, 279 and
    // 418 begin one.
    EXPECT_EQ(Transitions(*capture, cs), (std::vector<U64>{100, 139, 239, 279, 379, 418}));
    EXPECT_EQ(capture->InitialLevel(clk), BIT_LOW);
    const std::vector<U64> clk_edges = Transitions(*capture, clk);
    ASSERT_EQ(clk_edges.size(), 60u);
    // The first 16 edges are eight clock pulses, all before CS# rises at 100. The 17th, at 153,
    // belongs to the transfer that begins at 139.
    EXPECT_EQ(
        std::vector<U64>(clk_edges.begin(), clk_edges.begin() + 17),
        (std::vector<U64>{13, 19, 24, 30, 36, 41, 47, 53, 59, 64, 70, 76, 81, 87, 93, 98, 153}));
    const std::vector<U64> mosi_edges = Transitions(*capture, mosi);
    // With MOSI low at first, its levels at the rising clock edges 13, 24, 36, 47, 59, 70, 81 and
    // 93 are 0, 0, 1, 1, 0, 1, 0, 1, which is 0x35 with the highest bit first.
    EXPECT_EQ(std::vector<U64>(mosi_edges.begin(), mosi_edges.begin() + 8),
              (std::vector<U64>{30, 53, 64, 76, 87, 98, 170, 192}));
}

// A session made here: metadata keys and the sample chunks in the given order.
std::string MakeSession(const ScratchDir& dir, const std::string& name,
                        const std::map<std::string, std::string>& keys,
                        const std::vector<ZipEntry>& chunks) {
    std::vector<ZipEntry> entries{{"version", "2"}, {"metadata", SigrokMetadata(keys)}};
    // The order of the chunks is kept as given, since some tests depend on how the entries lie in
    // the archive.
    entries.insert(entries.end(), chunks.begin(), chunks.end());
    const std::string path = dir.File(name);
    WriteZip(path, entries);
    return path;
}

// As text, "probe10" sorts before "probe3", so lines taken in the order of the keys would put MOSI
// ahead of CLK.
TEST(SigrokReader, SparseProbesAreTheLinesInProbeOrder) {
    ScratchDir dir;
    const std::string samples = RandomBytes(2 * 5000, 7, 50);
    const std::string path = MakeSession(dir, "sparse.sr",
                                         {{"capturefile", "logic-1"},
                                          {"samplerate", "40 MHz"},
                                          {"total probes", "16"},
                                          {"unitsize", "2"},
                                          {"probe13", "CS#"},
                                          {"probe3", "CLK"},
                                          {"probe10", "MOSI"},
                                          {"probe16", ""}},
                                         {{"logic-1-1", samples}});
    const auto capture = ReadCapture(path, {});
    // A probe without a name is named by its 0-based index, as the analyzers number them.
    EXPECT_EQ(LineNames(*capture), (std::vector<std::string>{"CLK", "MOSI", "CS#", "15"}));
    // Each is the probe number less one: 3, 10, 13 and 16.
    const U32 bits[] = {2, 9, 12, 15};
    for (U32 line = 0; line < 4; ++line) {
        const BitLine expected = DecodeBit(samples, 2, bits[line]);
        EXPECT_EQ(capture->InitialLevel(line), expected.initial);
        EXPECT_EQ(Transitions(*capture, line), expected.transitions);
    }
}

// A session of 3-byte samples with its 24 probes named, in the given chunks.
std::string ThreeByteSession(const ScratchDir& dir, const std::string& name,
                             const std::vector<ZipEntry>& chunks) {
    std::map<std::string, std::string> keys{
        {"capturefile", "logic-1"}, {"samplerate", "1 MHz"}, {"unitsize", "3"}};
    // All 24 bits have to be named, because ExpectEveryBit takes the line number as the bit
    // number.
    for (int p = 1; p <= 24; ++p)
        keys[std::string("probe") + std::to_string(p)] = std::string("P") + std::to_string(p);
    return MakeSession(dir, name, keys, chunks);
}

// Every bit of the samples is a line of the capture, which matches a plain decoding.
void ExpectEveryBit(const host::Capture& capture, const std::string& samples, U32 unitsize) {
    // Stops here on a wrong count, since the loop would otherwise ask for lines that do not exist.
    ASSERT_EQ(capture.LineCount(), unitsize * 8);
    for (U32 line = 0; line < unitsize * 8; ++line) {
        SCOPED_TRACE(line);
        const BitLine expected = DecodeBit(samples, unitsize, line);
        EXPECT_EQ(capture.InitialLevel(line), expected.initial);
        EXPECT_EQ(Transitions(capture, line), expected.transitions);
    }
}

TEST(SigrokReader, ChunksAreReadInNumericOrderAndSamplesMaySpanThem) {
    // Eleven chunks stored in name order (1, 10, 11, 2, ...), of sizes that cut samples
    // of 3 bytes apart.
    ScratchDir dir;
    const std::string samples = RandomBytes(3 * 40'000, 11, 30);
    std::vector<ZipEntry> chunks;
    size_t offset = 0;
    for (int n = 1; n <= 11; ++n) {
        // Chunks 1 to 10 hold 10,002 to 10,011 bytes and the last takes the remaining 19,935. The
        // second chunk ends at byte 20,005, one byte into a sample, so that sample has to be
        // joined from two chunks.
        const size_t size = n == 11 ? samples.size() - offset : 10'000 + 1 + n;
        chunks.push_back({"logic-1-" + std::to_string(n), samples.substr(offset, size)});
        offset += size;
    }
    // Puts logic-1-10 and logic-1-11 before logic-1-2, so a reader that follows the archive's
    // order would mix up the samples.
    std::sort(chunks.begin(), chunks.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    const auto capture = ReadCapture(ThreeByteSession(dir, "chunks.sr", chunks), {});
    EXPECT_EQ(capture->SampleCount(), 40'000u);
    ExpectEveryBit(*capture, samples, 3);
}

void ExpectSameCapture(const host::Capture& got, const host::Capture& want) {
    EXPECT_EQ(got.SampleRate(), want.SampleRate());
    EXPECT_EQ(got.SampleCount(), want.SampleCount());
    // The loop uses the wanted line count as its index range, so the counts must agree first.
    ASSERT_EQ(got.LineCount(), want.LineCount());
    for (U32 line = 0; line < want.LineCount(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(got.LineName(line), want.LineName(line));
        EXPECT_EQ(got.InitialLevel(line), want.InitialLevel(line));
        EXPECT_EQ(Transitions(got, line), Transitions(want, line));
    }
}

TEST(SigrokReader, ThousandsOfTinyChunksReadAsOneChunk) {
    // As sigrok-cli writes while it acquires: chunks of a few samples each.
    ScratchDir dir;
    // Four lines fit in one byte per sample, while twelve need two.
    for (U32 lines : {4u, 12u}) {
        SCOPED_TRACE(lines);
        // Seeded by the line count, so a failure can be repeated.
        std::mt19937 random(lines);
        std::vector<host::LineSpec> specs;
        const U64 samples = 60'000;
        for (U32 l = 0; l < lines; ++l) {
            host::LineSpec line_spec{
                std::string("L") + std::to_string(l), random() % 2 ? BIT_HIGH : BIT_LOW, {}};
            for (U64 s = 1 + random() % 5; s < samples; s += 1 + random() % (l + 3))
                line_spec.transitions.push_back(s);
            specs.push_back(std::move(line_spec));
        }
        const auto original = host::MakeCapture(8'000'000, samples, specs);
        const std::string whole = dir.File("whole.sr");
        const std::string tiny = dir.File("tiny.sr");
        capture::WriteSigrok(whole, *original);
        capture::SigrokWriteOptions options;
        options.chunk_bytes = 20;
        capture::WriteSigrok(tiny, *original, options);
        // 60,000 samples of one byte in chunks of 20 bytes make 3000 entries. This shows that the
        // option took effect and that the file really is cut up.
        EXPECT_GE(ZipEntryNames(tiny).size(), 3000u);
        ExpectSameCapture(*ReadCapture(tiny, {}), *ReadCapture(whole, {}));
        // Comparing the two files alone would miss a mistake that both share, so the tiny one is
        // also held against the capture it was written from.
        ExpectSameCapture(*ReadCapture(tiny, {}), *original);
    }
}

TEST(SigrokReader, ChunksOfAnySizeReadAsOneStream) {
    // Thousands of chunks of 0 to 13 bytes: empty ones, and samples of 3 bytes cut apart
    // everywhere.
    ScratchDir dir;
    const std::string samples = RandomBytes(3 * 5'000, 5, 3);
    std::vector<ZipEntry> chunks;
    for (size_t offset = 0, n = 1; offset < samples.size(); ++n) {
        // Odd n gives 7 bytes and even n gives an empty chunk, with 6 bytes left for the last. As
        // 7 is one more than two samples, the cuts at bytes 7, 14 and 21 fall one byte into a
        // sample, two bytes in, and between samples.
        const size_t size = std::min(samples.size() - offset, (n * 7) % 14);
        chunks.push_back(
            {"logic-1-" + std::to_string(n), samples.substr(offset, size), n % 3 != 0});
        offset += size;
    }
    const auto capture = ReadCapture(ThreeByteSession(dir, "cut.sr", chunks), {});
    EXPECT_EQ(capture->SampleCount(), 5'000u);
    ExpectEveryBit(*capture, samples, 3);
}

class SigrokUnitsize : public ::testing::TestWithParam<U32> {};

// Each sample size gets its own test case, so a failure names the size.
TEST_P(SigrokUnitsize, EveryBitOfEverySampleSize) {
    const U32 unitsize = GetParam();
    ScratchDir dir;
    // Both long runs and busy stretches, over more than one read of the scanner.
    const std::string samples = RandomBytes(unitsize * 300'001, unitsize, 200) +
                                RandomBytes(unitsize * 1'001, unitsize + 100, 1);
    // The rate has no unit here and is read as plain Hz.
    std::map<std::string, std::string> keys{{"capturefile", "logic-1"},
                                            {"samplerate", "500000"},
                                            {"unitsize", std::to_string(unitsize)}};
    for (U32 p = 1; p <= unitsize * 8; ++p)
        keys[std::string("probe") + std::to_string(p)] = std::string("L") + std::to_string(p);
    const auto capture = ReadCapture(MakeSession(dir, "u.sr", keys, {{"logic-1-1", samples}}), {});
    EXPECT_EQ(capture->SampleRate(), 500'000u);
    ExpectEveryBit(*capture, samples, unitsize);
}

// The end of the range is not included, so the sizes are 1 to 8.
INSTANTIATE_TEST_SUITE_P(OneToEight, SigrokUnitsize, ::testing::Range(1u, 9u));

TEST(SigrokReader, OnlyNamedProbesMakeTransitions) {
    // Bit 0 toggles at every sample but is no probe: the named bit 7 changes twice.
    ScratchDir dir;
    std::string samples;
    for (int s = 0; s < 1000; ++s)
        samples += static_cast<char>((s & 1) | (s >= 300 && s < 700 ? 0x80 : 0));
    const auto capture = ReadCapture(MakeSession(dir, "noise.sr",
                                                 {{"capturefile", "logic-1"},
                                                  {"samplerate", "1 kHz"},
                                                  {"unitsize", "1"},
                                                  {"probe8", "D7"}},
                                                 {{"logic-1-1", samples}}),
                                     {});
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{300, 700}));
}

// Here the samples are in one entry named logic-1, with no chunk number, and the rate has a
// fraction.
TEST(SigrokReader, SingleSampleFileAndStoredEntries) {
    ScratchDir dir;
    const std::string samples = RandomBytes(64'000, 3, 20);
    const auto capture = ReadCapture(MakeSession(dir, "single.sr",
                                                 {{"capturefile", "logic-1"},
                                                  {"samplerate", "1.5 MHz"},
                                                  {"unitsize", "1"},
                                                  {"probe1", "A"},
                                                  {"probe2", "B"}},
                                                 {{"logic-1", samples, false}}),
                                     {});
    EXPECT_EQ(capture->SampleRate(), 1'500'000u);
    EXPECT_EQ(Transitions(*capture, 1), DecodeBit(samples, 1, 1).transitions);
}

// A session holds its own rate: --rate is refused on one that names it (it would rescale
// every time), and gives the rate of one that names none. The unitsize is always its own.
TEST(SigrokReader, RateOptionOnlyForASessionWithoutRateAndUnitsizeOptionIsIgnored) {
    ScratchDir dir;
    const std::map<std::string, std::string> keys{
        {"capturefile", "logic-1"}, {"unitsize", "1"}, {"probe1", "A"}};
    capture::ReadOptions options;
    options.rate = 2'000'000;
    // Differs from the metadata's unitsize of 1, so that ignoring it has to be told.
    options.unitsize = 4;
    Warnings warnings;
    const auto capture =
        ReadCapture(MakeSession(dir, "norate.sr", keys, {{"logic-1-1", std::string(10, '\1')}}),
                    options, warnings.Callback());
    EXPECT_EQ(capture->SampleRate(), 2'000'000u);
    // Each byte is 1, so bit 0 is high from the first sample.
    EXPECT_EQ(capture->InitialLevel(0), BIT_HIGH);
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{"the unitsize option is ignored: the metadata gives it"}));

    // The same session with a rate added. The options stay the same, so the rate in the metadata
    // is what turns the read into an error.
    std::map<std::string, std::string> rated = keys;
    rated["samplerate"] = "1 MHz";
    try {
        ReadCapture(MakeSession(dir, "rated.sr", rated, {{"logic-1-1", std::string(10, '\1')}}),
                    options);
        ADD_FAILURE() << "--rate was taken";
    } catch (const capture::CaptureError& e) {
        EXPECT_EQ(e.Kind(), capture::ErrorKind::Malformed);
        EXPECT_STREQ(e.what(),
                     "the session gives its own sample rate (1 MHz); --rate is for VCD files and "
                     "raw samples");
    }
}

TEST(SigrokReader, TrailingPartialSampleIsIgnoredWithAWarningAndEmptyDataIsNoSamples) {
    ScratchDir dir;
    std::map<std::string, std::string> keys{
        {"capturefile", "logic-1"}, {"samplerate", "1 MHz"}, {"unitsize", "2"}, {"probe1", "A"}};
    Warnings warnings;
    // Five bytes of unitsize 2 are the samples 1 and 0 with one byte over, so bit 0 falls at
    // sample 1. The length is given because the text contains NULs.
    auto capture =
        ReadCapture(MakeSession(dir, "odd.sr", keys, {{"logic-1-1", std::string("\1\0\0\0\1", 5)}}),
                    {}, warnings.Callback());
    EXPECT_EQ(capture->SampleCount(), 2u);
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{1}));
    EXPECT_EQ(warnings.lines,
              (std::vector<std::string>{
                  "the last 1 byte does not make a whole sample of 2 bytes and is ignored"}));

    // An empty chunk is a valid capture with no samples, unlike a session with no chunk at all,
    // which is an error.
    capture = ReadCapture(MakeSession(dir, "empty.sr", keys, {{"logic-1-1", ""}}), {});
    EXPECT_TRUE(capture->Finished());
    EXPECT_EQ(capture->SampleCount(), 0u);
}

}  // namespace
}  // namespace capture_test
