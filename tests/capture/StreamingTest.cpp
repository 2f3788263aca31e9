// Streaming: a capture that is still being read is published chunk by chunk, so a reader
// on another thread works on it before the file has ended; later errors reach both the
// capture and Join().
#include <gtest/gtest.h>

#include <thread>

#include "TestFiles.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "host/model/CaptureBuilder.h"
#include "host/model/EdgeStore.h"
#include "tests/support/FifoWriter.h"

namespace capture_test {
namespace {

using capture::CaptureStream;
using test_support::FifoWriter;

// Waits until the capture holds at least `samples` samples or is finished.
void WaitForSamples(const host::Capture& capture, U64 samples) {
    while (!capture.Finished() && capture.KnownSamples() < samples) {
        capture.WaitForMore(0, capture.Edges(0).Published(), capture.KnownSamples(), nullptr);
    }
}

// With one byte per sample, the byte counts of the strings sent are sample counts too, which lets
// the tests compare KnownSamples() with first.size() directly.
capture::ReadOptions Raw() {
    capture::ReadOptions options;
    options.rate = 1'000'000;
    options.unitsize = 1;
    return options;
}

TEST(Streaming, RawSamplesFromAPipeArePublishedBeforeThePipeEnds) {
    ScratchDir dir;
    const std::string path = dir.File("pipe");
    const std::string first = RandomBytes(3'000'000, 21, 100);
    const std::string second = RandomBytes(2'000'000, 22, 100);
    FifoWriter writer(path, {first, second});

    CaptureStream stream(path, Raw());
    const auto capture = stream.Capture();
    WaitForSamples(*capture, first.size());
    // The second piece is held back until Go(), so the pipe is still open here and the capture
    // cannot have ended.
    EXPECT_FALSE(capture->Finished());
    // Equality, not a lower bound: every byte that arrived must be published, even when the last
    // read did not fill a buffer.
    EXPECT_EQ(capture->KnownSamples(), first.size());
    std::vector<U64> so_far = DecodeBit(first, 1, 3).transitions;
    EXPECT_EQ(Transitions(*capture, 3), so_far);

    writer.Go();
    stream.Join();
    ASSERT_TRUE(capture->Finished());
    EXPECT_EQ(capture->SampleCount(), first.size() + second.size());
    // Decoding both pieces as one string also checks the seam: a change between the last byte of
    // the first and the first byte of the second belongs at sample 3,000,000.
    EXPECT_EQ(Transitions(*capture, 3), DecodeBit(first + second, 1, 3).transitions);
}

TEST(Streaming, VcdFromAPipeIsPublishedBeforeThePipeEnds) {
    ScratchDir dir;
    const std::string path = dir.File("pipe");
    const std::string first =
        "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n#9 "
        "0!\n#12 1!\n";
    FifoWriter writer(path, {first, "#20 0!\n#30\n"});

    capture::ReadOptions options;
    options.format = capture::Format::Vcd;
    CaptureStream stream(path, options);
    const auto capture = stream.Capture();
    // Reading #12 settles samples 0 to 11, which makes 12 known samples; sample 12 itself stays
    // open until a later timestamp or the end.
    WaitForSamples(*capture, 12);
    EXPECT_FALSE(capture->Finished());
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{5, 9}));  // #12 may still change

    writer.Go();
    stream.Join();
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{5, 9, 12, 20}));
    // The closing #30 has no change but still counts as a sample: 0 to 30 are 31.
    EXPECT_EQ(capture->SampleCount(), 31u);
}

// Ending a live capture where it stands: what has arrived makes the whole capture, which
// finishes normally while the writer still holds the pipe open.
TEST(Streaming, EndAtCurrentFinishesAPipedCaptureWithWhatHasArrived) {
    ScratchDir dir;
    const std::string path = dir.File("pipe");
    const std::string first =
        "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n#9 "
        "0!\n#12 1!\n";
    // Nothing more comes: the reader is gone once the capture has ended.
    FifoWriter writer(path, {first, ""});

    CaptureStream stream(path, {});
    EXPECT_TRUE(stream.Live());
    const auto capture = stream.Capture();
    WaitForSamples(*capture, 12);
    // Ending settles the sample that was still open, so the edge at 12 now counts and the capture
    // has samples 0 to 12, 13 in all.
    stream.EndAtCurrent();
    stream.Join();
    ASSERT_TRUE(capture->Finished());
    EXPECT_EQ(Transitions(*capture, 0), (std::vector<U64>{5, 9, 12}));
    EXPECT_EQ(capture->SampleCount(), 13u);
    // The writer is released only after the checks, so the capture cannot have finished merely
    // because the pipe closed.
    writer.Go();
}

TEST(Streaming, ARegularFileIsLiveOnlyWhenFollowed) {
    ScratchDir dir;
    const std::string path = dir.File("a.vcd");
    WriteFile(path,
              "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#4\n");
    capture::ReadOptions options;
    EXPECT_FALSE(CaptureStream(path, options).Live());
    options.follow = true;
    CaptureStream followed(path, options);
    EXPECT_TRUE(followed.Live());
    // Ending comes before Join(), yet the whole file must be taken in: its last timestamp, #4,
    // gives 5 samples.
    followed.EndAtCurrent();
    followed.Join();
    EXPECT_EQ(followed.Capture()->SampleCount(), 5u);
}

TEST(Streaming, AReaderThreadFollowsTheCaptureToItsEnd) {
    ScratchDir dir;
    const std::string samples = RandomBytes(6'000'000, 31, 40);
    std::vector<host::LineSpec> specs;
    for (U32 bit = 0; bit < 8; ++bit) {
        const BitLine line = DecodeBit(samples, 1, bit);
        specs.push_back({std::string("D") + std::to_string(bit), line.initial, line.transitions});
    }
    const auto original = host::MakeCapture(8'000'000, samples.size(), specs);
    const std::string path = dir.File("big.sr");
    capture::SigrokWriteOptions write_options;
    // The eight lines fit one byte per sample, so 6,000,000 samples need several chunks of this
    // size and the follower meets chunk borders.
    write_options.chunk_bytes = 1'000'000;
    capture::WriteSigrok(path, *original, write_options);

    CaptureStream stream(path, {});
    const auto capture = stream.Capture();
    std::vector<U64> seen;
    std::thread follower([&] {
        // Takes each edge as it is published, as a decoder's cursor does.
        const host::EdgeStore& edges = capture->Edges(5);
        for (;;) {
            // The count is taken once and only edges below it are read; seen.size() is both the
            // number taken and the index of the next one.
            const U64 published = edges.Published();
            while (seen.size() < published) seen.push_back(edges.At(seen.size()));
            // Finished() is asked before the last Published(): once it is true no edge is added,
            // so equal counts mean that all were taken. The other order could miss edges published
            // between the two calls.
            if (capture->Finished() && seen.size() == edges.Published()) break;
            capture->WaitForMore(5, seen.size(), capture->KnownSamples(), nullptr);
        }
    });
    // `seen` has no lock; joining the thread is what makes it readable here.
    follower.join();
    stream.Join();
    EXPECT_EQ(seen, specs[5].transitions);
    EXPECT_EQ(capture->FailureMessage(), "");
}

TEST(Streaming, AnErrorAfterTheHeaderFailsTheCaptureAndComesOutOfJoin) {
    // A large stored chunk after a good one, and one of thousands of small chunks, each
    // damaged so that its CRC no longer matches: the samples before it are read.
    const std::string metadata = SigrokMetadata(
        {{"capturefile", "logic-1"}, {"samplerate", "1 MHz"}, {"unitsize", "1"}, {"probe1", "A"}});
    const std::string bad = RandomBytes(100'000, 3, 1);
    std::vector<ZipEntry> large{{"metadata", metadata},
                                {"logic-1-1", std::string(100'000, '\0')},
                                {"logic-1-2", bad, false}};
    std::vector<ZipEntry> small{{"metadata", metadata}};
    for (int n = 1; n <= 3000; ++n) {
        small.push_back({"logic-1-" + std::to_string(n),
                         n == 2000 ? bad.substr(0, 100) : std::string(100, static_cast<char>(n)),
                         n == 2000 ? false : true});
    }
    const struct {
        std::vector<ZipEntry> entries;
        const char* message;
        U64 samples_before;
    } cases[] = {
        {large, "sample chunk logic-1-2 is corrupt: CRC error", 100'000},
        {small, "sample chunk logic-1-2000 is corrupt: CRC error", 1999 * 100},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string path = dir.File("late.sr");
        WriteZip(path, c.entries);
        std::string zip = ReadFile(path);
        // The damaged chunk is stored uncompressed, so its bytes stand in the archive as they are
        // and can be searched for.
        const size_t at = zip.rfind(bad.substr(0, 64));
        ASSERT_NE(at, std::string::npos);
        // Offset 50 lies within the chunk's data even for the 100-byte one. Flipping one bit there
        // leaves the archive's structure whole and spoils only the checksum.
        zip[at + 50] = static_cast<char>(zip[at + 50] ^ 1);
        WriteFile(path, zip);

        CaptureStream stream(path, {});
        const std::exception_ptr error = stream.Wait();
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const capture::CaptureError& e) {
            EXPECT_EQ(e.Kind(), capture::ErrorKind::Malformed);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(stream.Capture()->FailureMessage(), e.what());
        }
        EXPECT_TRUE(stream.Capture()->Finished());
        // A lower bound, because a CRC can be judged only at the end of its entry, when samples of
        // the bad chunk may already be published.
        EXPECT_GE(stream.Capture()->SampleCount(), c.samples_before);
        // Wait() handed the error over without throwing and did not use it up: Join() still throws
        // it.
        EXPECT_THROW(stream.Join(), capture::CaptureError);
    }
}

TEST(Streaming, HeaderErrorsComeFromTheConstructor) {
    ScratchDir dir;
    EXPECT_THROW(CaptureStream(dir.File("missing.vcd"), {}), capture::CaptureError);
    // The number of a timescale must be 1, 10 or 100, so this header fails before any sample is
    // read.
    WriteFile(dir.File("bad.vcd"), "$timescale 3 ns $end\n");
    EXPECT_THROW(CaptureStream(dir.File("bad.vcd"), {}), capture::CaptureError);
}

TEST(Streaming, StopEndsReadingWithAFailedCapture) {
    ScratchDir dir;
    const std::string path = dir.File("pipe");
    FifoWriter writer(path, {std::string(1000, '\1'), std::string(1000, '\0')});
    CaptureStream stream(path, Raw());
    WaitForSamples(*stream.Capture(), 1000);
    stream.Stop();
    // Go() follows Stop(), so the second piece and the pipe's end cannot arrive first and let the
    // capture finish normally.
    writer.Go();
    stream.Join();  // stopping is no error
    EXPECT_TRUE(stream.Capture()->Finished());
    // Join() stays silent, so this message is how a stopped capture is told from a complete one.
    EXPECT_EQ(stream.Capture()->FailureMessage(), "reading was stopped");
}

}  // namespace
}  // namespace capture_test
