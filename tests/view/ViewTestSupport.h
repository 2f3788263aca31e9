// Helpers of the view tests: where screenshots go, and the bundled sample decoded in this
// process by the real plug-in on the real host, to hold the page's contents against. The
// runner, scratch directories and files come from the support library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace viewtest {

using test_support::kSample;
using test_support::kSampleFlags;
using test_support::kSampleTranscript;
using test_support::Lines;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::RunQuobe;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::WriteFile;

// Where a screenshot called `name` is kept for people to look at (artifacts/ in the build
// tree, made when missing).
std::string ArtifactPath(const std::string& name);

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
