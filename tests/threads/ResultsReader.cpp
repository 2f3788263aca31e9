/*
 * Collects the texts of decoded frames on a background thread while the results may still be
 * growing. The constructor starts the thread, which makes pass after pass over newly committed
 * frames; Finish sets the stop flag and waits for the last pass.
 */
#include "ResultsReader.h"

namespace threads_test {

FrameTexts ReadFrame(AnalyzerResults& results, U64 index) {
    FrameTexts texts;
    texts.frame = results.GetFrame(index);
    texts.packet = results.GetPacketContainingFrameSequential(index);
    results.BuildFrameTabularText(index, Hexadecimal);
    texts.table = results.GetResultStrings();
    results.BuildBubbleText(index, Channel(CAPTURE_DEVICE_ID, 0), Hexadecimal);
    texts.mosi_bubble = results.GetResultStrings();
    results.BuildBubbleText(index, Channel(CAPTURE_DEVICE_ID, 1), Hexadecimal);
    texts.miso_bubble = results.GetResultStrings();
    return texts;
}

ResultsReader::ResultsReader(AnalyzerResults& results)
    : mResults(results), mThread([this] { Run(); }) {}

ResultsReader::~ResultsReader() {
    Finish();
}

void ResultsReader::Run() {
    for (;;) {
        // The stop flag is read before the frame count, so the last pass sees every frame
        // committed before Finish() was called.
        const bool last_pass = mStop.load();
        const U64 committed = mResults.GetNumFrames();
        // The number of frames stored is also the next index: with 3 stored and 5 committed, this
        // pass reads 3 and 4.
        while (mFrames.size() < committed) {
            mFrames.push_back(ReadFrame(mResults, mFrames.size()));
            mRead.store(mFrames.size());
        }
        if (last_pass) return;
        std::this_thread::yield();
    }
}

const std::vector<FrameTexts>& ResultsReader::Finish() {
    mStop.store(true);
    // The thread appends to mFrames without a lock, so the join must come before the list is
    // handed out.
    if (mThread.joinable()) mThread.join();
    return mFrames;
}

}  // namespace threads_test
