// Helpers of the view tests: running the built quobe-spi, scratch directories, and the
// bundled sample decoded in this process by the real plug-in on the real host, to hold
// the page's contents against.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Capture.h"
#include "host/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace viewtest {

inline const std::string kProgram = QUOBE_BIN_DIR "/quobe-spi";
inline const std::string kSample = QUOBE_SOURCE_DIR "/examples/reader-session.sr";
inline const std::string kSampleTranscript =
    QUOBE_SOURCE_DIR "/tests/examples/golden/reader-session.txt";
// The sample's lines, as examples/README.md gives them.
inline const std::vector<std::string> kSampleFlags = {"--clock", "CLK",  "--mosi",   "MOSI",
                                                      "--miso",  "MISO", "--enable", "CS"};

struct RunResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string err;
};

// Runs quobe-spi with these arguments; standard output is discarded.
RunResult RunQuobe(const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return mPath + "/" + name; }

  private:
    std::string mPath;
};

// The sample decoded with the lines of kSampleFlags.
class DecodedSample {
  public:
    DecodedSample();

    const host::Capture& Capture() const { return *mCapture; }
    QuobeSPIAnalyzer& Analyzer() { return mAnalyzer; }
    AnalyzerResults& Results() { return *mAnalyzer.results; }
    U32 Line(const std::string& name) const;

    // What one text call leaves in the results object.
    std::vector<std::string> BubbleTexts(U64 frame, const Channel& channel);
    std::vector<std::string> TableTexts(U64 frame);

  private:
    std::shared_ptr<host::Capture> mCapture;
    QuobeSPIAnalyzer mAnalyzer;
    std::unique_ptr<host::Session> mSession;
};

}  // namespace viewtest
