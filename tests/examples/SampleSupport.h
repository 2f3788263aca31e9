// Helpers of the tests of the bundled sample capture (examples/reader-session.sr): where it
// and its generator are, scratch directories, and the sample decoded by the real plug-in on
// the real host with the lines and mode that examples/README.md gives.
#pragma once

#include <memory>
#include <string>

#include "host/Capture.h"
#include "host/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace examples_test {

std::string CommittedSamplePath();
std::string GeneratorPath();

// A fresh directory under the system's temporary directory, removed with its files.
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

std::string ReadFile(const std::string& path);

// Runs `program` with one argument and waits for it; its exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::string& program, const std::string& argument);

// The committed sample read into the host's line model.
std::shared_ptr<host::Capture> ReadSample(const std::string& path);

// An analyzer set up as `--clock CLK --mosi MOSI --miso MISO --enable CS` (mode 0, 8 bits,
// MSB first, CS active low) that has decoded a capture to its end.
class DecodedSample {
  public:
    explicit DecodedSample(std::shared_ptr<host::Capture> capture);

    // Whether the worker reached the end of the data, and why not.
    bool reached_end = false;
    std::string worker_error;

    const host::Capture& Capture() const { return *mCapture; }
    QuobeSPIAnalyzerResults& Results() { return *mAnalyzer.results; }
    QuobeSPIAnalyzerSettings& Settings() { return *mAnalyzer.settings; }
    U32 LineOf(const char* name) const;

  private:
    std::shared_ptr<host::Capture> mCapture;
    QuobeSPIAnalyzer mAnalyzer;
    host::Session mSession;
};

}  // namespace examples_test
