// Ending a decode early from another thread: the user's interrupt (Session::RequestStop,
// with the capture reader stopped too, as quobe-spi does on Ctrl-C), and DestroyAnalyzer
// while the worker runs, which stops the worker (KillThread) before the analyzer's members
// go. Each case is tried with the worker waiting for data that a reader has not delivered
// yet and with the worker busy on a finished capture.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <new>

#include "ResultsReader.h"
#include "SpiFeed.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

extern "C" Analyzer* CreateAnalyzer();
extern "C" void DestroyAnalyzer(Analyzer* analyzer);

namespace threads_test {
namespace {

constexpr size_t kWordsPerPacket = 4;

void UseFourLines(AnalyzerSettings* settings) {
    auto& s = dynamic_cast<QuobeSPIAnalyzerSettings&>(*settings);
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);
}

// The frames decoded before the stop are the first words, in order.
void ExpectPrefixOf(AnalyzerResults& results, const std::vector<SpiWord>& words) {
    const U64 frames = results.GetNumFrames();
    ASSERT_LE(frames, words.size());
    for (U64 i = 0; i < frames; ++i) {
        const Frame frame = results.GetFrame(i);
        ASSERT_EQ(frame.data1, words[i].mosi) << "frame " << i;
        ASSERT_EQ(frame.data2, words[i].miso) << "frame " << i;
    }
}

void WaitForFrames(const AnalyzerResults& results, U64 count) {
    while (results.GetNumFrames() < count) std::this_thread::yield();
}

// A session for an analyzer that the test destroys with DestroyAnalyzer while its worker
// runs. The session only starts and watches the worker and owns nothing; its destructor
// would stop the worker of an analyzer that is gone by then, so it is never run: the
// session lives in storage of this object and is left there.
class SessionOfDestroyedAnalyzer {
  public:
    explicit SessionOfDestroyedAnalyzer(Analyzer& analyzer)
        : mSession(new (mStorage) host::Session(analyzer)) {}
    host::Session* operator->() { return mSession; }

  private:
    alignas(host::Session) std::byte mStorage[sizeof(host::Session)];
    host::Session* mSession;
};

TEST(StopDuringDecode, DestroyAnalyzerWhileTheWorkerWaitsForData) {
    const std::vector<SpiWord> words = MakeWords(400);
    Analyzer* analyzer = CreateAnalyzer();
    SessionOfDestroyedAnalyzer session(*analyzer);
    UseFourLines(session->Settings());
    const auto capture = MakeEmptySpiCapture();
    session->SetCapture(capture);
    SpiFeeder feeder(capture, words, kWordsPerPacket, 3, true);
    session->Start();
    feeder.WaitUntilHeld();
    WaitForFrames(*session->Results(), 10);
    // The worker now waits for the held end of the capture.
    DestroyAnalyzer(analyzer);
    feeder.Release();
}

TEST(StopDuringDecode, DestroyAnalyzerWhileTheWorkerDecodes) {
    const std::vector<SpiWord> words = MakeWords(40000);
    Analyzer* analyzer = CreateAnalyzer();
    SessionOfDestroyedAnalyzer session(*analyzer);
    UseFourLines(session->Settings());
    session->SetCapture(MakeSpiCapture(words, kWordsPerPacket));
    session->Start();
    WaitForFrames(*session->Results(), 1);
    DestroyAnalyzer(analyzer);
}

TEST(StopDuringDecode, InterruptWhileTheWorkerWaitsForData) {
    const std::vector<SpiWord> words = MakeWords(400);
    QuobeSPIAnalyzer analyzer;
    UseFourLines(analyzer.settings.get());
    host::Session session(analyzer);
    const auto capture = MakeEmptySpiCapture();
    session.SetCapture(capture);
    SpiFeeder feeder(capture, words, kWordsPerPacket, 3, true);
    session.Start();
    feeder.WaitUntilHeld();
    WaitForFrames(*session.Results(), 10);

    std::thread interrupt([&] { session.RequestStop(); });
    EXPECT_FALSE(session.Wait());
    interrupt.join();
    EXPECT_EQ(session.WorkerError(), "");
    EXPECT_LT(session.Results()->GetNumFrames(), words.size());
    ExpectPrefixOf(*session.Results(), words);
}

TEST(StopDuringDecode, InterruptWhileTheWorkerDecodesAndTextsAreBuilt) {
    const std::vector<SpiWord> words = MakeWords(40000);
    QuobeSPIAnalyzer analyzer;
    UseFourLines(analyzer.settings.get());
    host::Session session(analyzer);
    session.SetCapture(MakeSpiCapture(words, kWordsPerPacket));
    session.Start();
    ResultsReader reader(*session.Results());

    std::thread interrupt([&] {
        WaitForFrames(*session.Results(), 1);
        session.RequestStop();
    });
    const bool reached_end = session.Wait();
    interrupt.join();
    reader.Finish();
    // The worker may have finished first on a fast machine; either way what is there is
    // the beginning of the traffic.
    if (!reached_end) {
        EXPECT_EQ(session.WorkerError(), "");
    }
    ExpectPrefixOf(*session.Results(), words);
}

TEST(StopDuringDecode, InterruptStopsTheCaptureReaderAndTheWorker) {
    // As quobe-spi does on Ctrl-C: the worker and the capture reader are asked to stop
    // from the thread that watches them.
    const std::vector<SpiWord> words = MakeWords(8000);
    const std::string path = ::testing::TempDir() + "threads-interrupt.vcd";
    capture::WriteVcd(path, *MakeSpiCapture(words, kWordsPerPacket));

    QuobeSPIAnalyzer analyzer;
    UseFourLines(analyzer.settings.get());
    host::Session session(analyzer);
    capture::CaptureStream stream(path, {});
    session.SetCapture(stream.Capture());
    session.Start();
    std::thread interrupt([&] {
        WaitForFrames(*session.Results(), 1);
        session.RequestStop();
        stream.Stop();
    });
    const bool reached_end = session.Wait();
    interrupt.join();
    EXPECT_EQ(stream.Wait(), nullptr);
    if (!reached_end) {
        EXPECT_EQ(session.WorkerError(), "");
    }
    ExpectPrefixOf(*session.Results(), words);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace threads_test
