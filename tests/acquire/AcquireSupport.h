// What the acquisition tests share: the demo device as they acquire from it (analog
// channels off, the incremental pattern, whose logic samples are the same at every run),
// the SPI lines chosen among its channels, and the skip when the build has no libsigrok.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "tests/support/Paths.h"
#include "tests/support/ScratchDir.h"

namespace acquiretest {

using test_support::ChildProcess;
using test_support::kQuobeProgram;
using test_support::ReadFile;
using test_support::RunQuobe;
using test_support::RunResult;
using test_support::ScratchDir;
using test_support::WriteFile;

#define QUOBE_SKIP_WITHOUT_ACQUISITION()                                              \
    do {                                                                              \
        if (!QUOBE_HAVE_ACQUISITION) GTEST_SKIP() << "this build has no libsigrok"; \
    } while (0)

inline const std::string kGolden = QUOBE_ACQUIRE_GOLDEN;

// The demo device with its analog channels off, at 1 MHz, with the incremental pattern:
// D0 toggles every sample, D1 every second one, ... D7 every 128th.
inline std::vector<std::string> DemoDevice(const std::string& rate = "1M") {
    return {"--driver", "demo:analog_channels=0", "--config", "samplerate=" + rate,
            "--config", "pattern=incremental"};
}

// Lines of the demo's channels that make a bus: D7 frames 64 clocks of D0 per period.
inline const std::vector<std::string> kDemoLines{"--clock", "D0", "--mosi", "D4",
                                                 "--miso",  "D5", "--enable", "D7"};

inline std::vector<std::string> Joined(std::vector<std::string> head,
                                       const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Sets an environment variable (a test hook) for the programs this test starts.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : mName(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { ::unsetenv(mName); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* mName;
};

}  // namespace acquiretest
