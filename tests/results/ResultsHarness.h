// A real analyzer on the real host with its results store filled directly from small frame
// tables, for the frame-text and export tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/run/Session.h"
#include "host/types/AnalyzerTypes.h"
#include "host/types/FrameFlags.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace results_test {

using test_support::ReadFile;

// One frame of a table: the MOSI word, the MISO word and the flags (kClockIdleErrorFlags marks
// the error frame of a skipped ENABLE period).
struct FrameSpec {
    U64 mosi = 0;
    U64 miso = 0;
    U8 flags = 0;
};

inline FrameSpec ErrorFrame() {
    return {0, 0, kClockIdleErrorFlags};
}

using Packet = std::vector<FrameSpec>;

// The data lines that the settings name.
enum class Lines { Both, MosiOnly, MisoOnly, Neither };

struct CaptureSetup {
    Lines lines = Lines::Both;
    U32 bits_per_transfer = 8;
    U32 sample_rate = 1'000'000;
    U64 trigger_sample = 0;
    // Frame k starts at first_sample + k * frame_spacing.
    U64 first_sample = 100;
    U64 frame_spacing = 16;
};

class ResultsHarness {
  public:
    explicit ResultsHarness(const CaptureSetup& setup = {});

    QuobeSPIAnalyzerResults& Results() { return *mAnalyzer.results; }
    QuobeSPIAnalyzerSettings& Settings() { return *mAnalyzer.settings; }

    // Adds the frames and commits them as one packet; returns the packet's id.
    U64 AddPacket(const Packet& frames);
    // Adds frames that no packet holds (the open packet is never committed).
    void AddFramesInNoPacket(const Packet& frames);

    // Runs WriteExportFile into the harness's export file (in a scratch directory of its
    // own) and returns the file's bytes.
    std::string Export(DisplayBase display_base = Hexadecimal);
    // Every progress report of the exports so far, in order.
    const std::vector<std::pair<U64, U64>>& ProgressReports() const { return mProgress; }
    // The progress check that reports `completed` == index answers "cancel".
    void CancelAtProgress(U64 index) { mCancelAt = index; }
    const std::string& ExportPath() const { return mExportPath; }

  private:
    void AddFrame(const FrameSpec& row);

    CaptureSetup mSetup;
    QuobeSPIAnalyzer mAnalyzer;
    host::Session mSession;
    U64 mNextFrame = 0;
    std::vector<std::pair<U64, U64>> mProgress;
    U64 mCancelAt = ~U64{0};
    test_support::ScratchDir mScratch;
    std::string mExportPath = mScratch.File("export.out");
};

// Splits a transcript at its line feeds; the text before the first line feed (always empty
// in a transcript) is dropped.
std::vector<std::string> TranscriptLines(const std::string& transcript);

// Compares `actual` byte for byte with tests/results/golden/`name` (test_support's
// ExpectMatchesGolden: QUOBE_UPDATE_GOLDEN=1 writes the golden file instead).
void ExpectMatchesGolden(const std::string& actual, const std::string& name);

}  // namespace results_test
