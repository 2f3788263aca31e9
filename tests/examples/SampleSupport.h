// Helpers of the tests of the bundled sample capture (examples/reader-session.sr): where its
// generator is, and the sample decoded by the real plug-in on the real host with the lines
// and mode that examples/README.md gives. Scratch directories, files, the program runner
// and the golden-file check come from the support library.
#pragma once

#include <memory>
#include <string>

#include "host/model/Capture.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Golden.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace examples_test {

using test_support::ExpectMatchesGolden;
using test_support::kSample;
using test_support::kSampleTranscript;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::ScratchDir;

inline const std::string kGenerator = QUOBE_BIN_DIR "/quobe-make-sample";

// The committed sample read into the host's line model.
std::shared_ptr<host::Capture> ReadSample(const std::string& path);

// An analyzer set up as `--clock CLK --mosi MOSI --miso MISO --enable CS` (mode 0, 8 bits,
// MSB first, CS active low) that has decoded a capture to its end.
class DecodedSample {
  public:
    explicit DecodedSample(std::shared_ptr<host::Capture> capture);

    // Whether the worker reached the end of the data, and why not.
    bool ReachedEnd() const { return mReachedEnd; }
    const std::string& WorkerError() const { return mWorkerError; }

    const host::Capture& Capture() const { return *mCapture; }
    QuobeSPIAnalyzerResults& Results() { return *mAnalyzer.results; }
    QuobeSPIAnalyzerSettings& Settings() { return *mAnalyzer.settings; }
    U32 LineOf(const char* name) const;

  private:
    std::shared_ptr<host::Capture> mCapture;
    QuobeSPIAnalyzer mAnalyzer;
    host::Session mSession;
    bool mReachedEnd = false;
    std::string mWorkerError;
};

}  // namespace examples_test
