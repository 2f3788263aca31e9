// The host's one results-reading thread: while the worker decodes, it reads the committed
// frames and has the plug-in build their texts (table text and bubbles on MOSI and MISO),
// as a display would, until it is told to stop and has caught up.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/sdk/AnalyzerResults.h"

namespace threads_test {

struct FrameTexts {
    Frame frame;
    U64 packet = INVALID_RESULT_INDEX;
    std::vector<std::string> table;
    std::vector<std::string> mosi_bubble;
    std::vector<std::string> miso_bubble;
};

// The texts of frame `index`, built on the calling thread.
FrameTexts ReadFrame(AnalyzerResults& results, U64 index);

class ResultsReader {
  public:
    explicit ResultsReader(AnalyzerResults& results);
    ~ResultsReader();
    ResultsReader(const ResultsReader&) = delete;
    ResultsReader& operator=(const ResultsReader&) = delete;

    // Reads what is committed once more, then ends; returns what was read.
    const std::vector<FrameTexts>& Finish();
    // Frames read so far (any thread).
    U64 FramesRead() const { return mRead.load(); }

  private:
    void Run();

    AnalyzerResults& mResults;
    std::vector<FrameTexts> mFrames;
    std::atomic<bool> mStop{false};
    std::atomic<U64> mRead{0};
    std::thread mThread;
};

}  // namespace threads_test
