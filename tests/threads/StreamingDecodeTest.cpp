// The worker decodes a capture that is still being filled, while the host's results thread
// reads the committed frames and has the plug-in build their texts. Under the thread
// sanitizer these show that the capture, the results store and the texts are handed
// between the threads without a race; in any build, that what is read on the way agrees
// with what the decode ends with.
#include <gtest/gtest.h>

#include <cstdio>

#include "ResultsReader.h"
#include "SpiFeed.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace threads_test {
namespace {

constexpr size_t kWordsPerPacket = 5;

void UseFourLines(QuobeSPIAnalyzer& analyzer) {
    QuobeSPIAnalyzerSettings& s = *analyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
}

// Every word became a frame, in order and in its packet, and the texts read while the
// decode ran are those of the finished results.
void ExpectDecoded(AnalyzerResults& results, const std::vector<SpiWord>& words,
                   const std::vector<FrameTexts>& read_on_the_way) {
    ASSERT_EQ(results.GetNumFrames(), words.size());
    ASSERT_LE(read_on_the_way.size(), words.size());
    for (U64 i = 0; i < words.size(); ++i) {
        const FrameTexts now = ReadFrame(results, i);
        ASSERT_EQ(now.frame.data1, words[i].mosi) << "frame " << i;
        ASSERT_EQ(now.frame.data2, words[i].miso) << "frame " << i;
        ASSERT_EQ(now.packet, i / kWordsPerPacket) << "frame " << i;
        if (i >= read_on_the_way.size()) continue;
        const FrameTexts& then = read_on_the_way[i];
        ASSERT_EQ(then.frame.start_sample, now.frame.start_sample) << "frame " << i;
        ASSERT_EQ(then.frame.data1, now.frame.data1) << "frame " << i;
        ASSERT_EQ(then.table, now.table) << "frame " << i;
        ASSERT_EQ(then.mosi_bubble, now.mosi_bubble) << "frame " << i;
        ASSERT_EQ(then.miso_bubble, now.miso_bubble) << "frame " << i;
        // A packet still open when the frame was read had no id yet.
        if (then.packet != INVALID_RESULT_INDEX) {
            ASSERT_EQ(then.packet, now.packet) << "frame " << i;
        }
    }
}

TEST(StreamingDecode, TextsAreBuiltOnAnotherThreadWhileTheWorkerDecodes) {
    const std::vector<SpiWord> words = MakeWords(3000);
    QuobeSPIAnalyzer analyzer;
    UseFourLines(analyzer);
    host::Session session(analyzer);
    const auto capture = MakeEmptySpiCapture();
    session.SetCapture(capture);
    SpiFeeder feeder(capture, words, kWordsPerPacket, 7, true);
    session.Start();

    ResultsReader reader(*session.Results());
    // The end of the capture is held back until the reader has seen frames, so the two
    // threads certainly overlap.
    feeder.WaitUntilHeld();
    while (reader.FramesRead() < 100) std::this_thread::yield();
    feeder.Release();
    ASSERT_TRUE(session.Wait()) << session.WorkerError();
    const std::vector<FrameTexts>& read = reader.Finish();
    ExpectDecoded(*session.Results(), words, read);
}

struct StreamedCase {
    const char* extension;
    size_t words;  // enough for more than one chunk of reading (1 MiB)
};

class StreamedFile : public ::testing::TestWithParam<StreamedCase> {};

TEST_P(StreamedFile, CaptureReaderWorkerAndResultsThreadTogether) {
    // A file large enough to be read in several chunks, read by the capture reader's own
    // thread while the worker decodes and the results thread builds texts.
    const std::vector<SpiWord> words = MakeWords(GetParam().words);
    const std::string path = ::testing::TempDir() + "threads-stream" + GetParam().extension;
    capture::WriteCapture(path, *MakeSpiCapture(words, kWordsPerPacket));

    QuobeSPIAnalyzer analyzer;
    UseFourLines(analyzer);
    host::Session session(analyzer);
    capture::CaptureStream stream(path, {});
    session.SetCapture(stream.Capture());
    session.Start();
    ResultsReader reader(*session.Results());
    ASSERT_TRUE(session.Wait()) << session.WorkerError();
    stream.Join();
    const std::vector<FrameTexts>& read = reader.Finish();
    ExpectDecoded(*session.Results(), words, read);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamedFile,
                         ::testing::Values(StreamedCase{".vcd", 8000}, StreamedCase{".sr", 20000}),
                         [](const auto& param) { return std::string(param.param.extension + 1); });

}  // namespace
}  // namespace threads_test
