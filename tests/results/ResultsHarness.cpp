/*
 * Prepares an analyzer with settings, a capture without transitions and a results store, then lets
 * tests add frames by hand and read back what the export writes. The constructor does all the
 * setup, so frames can be added as soon as it returns. Both ways of adding frames share one
 * running frame counter, which keeps times rising from packet to packet. The free functions at the
 * end work on the exported text alone.
 */
#include "ResultsHarness.h"

#include "host/model/CaptureBuilder.h"
#include "results/QuobeSPIAnalyzerResults.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "tests/support/Golden.h"

namespace results_test {
namespace {

const Channel kMosi(CAPTURE_DEVICE_ID, 0);
const Channel kMiso(CAPTURE_DEVICE_ID, 1);
const Channel kClock(CAPTURE_DEVICE_ID, 2);
const Channel kEnable(CAPTURE_DEVICE_ID, 3);

}  // namespace

ResultsHarness::ResultsHarness(const CaptureSetup& setup)
    : mSetup(setup), mAnalyzer(), mSession(mAnalyzer) {
    QuobeSPIAnalyzerSettings& s = *mAnalyzer.settings;
    s.mosi_channel =
        setup.lines == Lines::Both || setup.lines == Lines::MosiOnly ? kMosi : UndefinedChannel();
    s.miso_channel =
        setup.lines == Lines::Both || setup.lines == Lines::MisoOnly ? kMiso : UndefinedChannel();
    s.clock_channel = kClock;
    s.enable_channel = kEnable;
    s.bits_per_transfer = setup.bits_per_transfer;

    // The capture gives the export its sample rate and trigger; its lines are never decoded
    // here, the frames go straight into the results store.
    std::shared_ptr<host::Capture> capture = host::MakeCapture(setup.sample_rate, 1000,
                                                               {{"MOSI", BIT_LOW, {}},
                                                                {"MISO", BIT_LOW, {}},
                                                                {"CLOCK", BIT_LOW, {}},
                                                                {"ENABLE", BIT_HIGH, {}}});
    capture->SetTriggerSample(setup.trigger_sample);
    mSession.SetCapture(capture);

    mAnalyzer.CreateResults();
    // Each report is recorded before the answer is given, so the one that cancels is in the list
    // too. The handler holds `this`, so the harness must stay where it was built.
    mAnalyzer.results->SetExportProgressHandler([this](U64 completed, U64 total) {
        mProgress.emplace_back(completed, total);
        return completed == mCancelAt;
    });
}

void ResultsHarness::AddFrame(const FrameSpec& row) {
    Frame frame;
    // With the default setup frame 2 starts at 100 + 2 * 16 = 132 and ends at 147, one sample
    // before frame 3.
    frame.start_sample = mSetup.first_sample + mNextFrame * mSetup.frame_spacing;
    frame.end_sample = frame.start_sample + mSetup.frame_spacing - 1;
    frame.data1 = row.mosi;
    frame.data2 = row.miso;
    frame.flags = row.flags;
    mAnalyzer.results->AddFrame(frame);
    ++mNextFrame;
}

U64 ResultsHarness::AddPacket(const Packet& frames) {
    for (const FrameSpec& row : frames) AddFrame(row);
    const U64 id = mAnalyzer.results->CommitPacketAndStartNewPacket();
    mAnalyzer.results->CommitResults();
    return id;
}

// Call this last: a later AddPacket would commit these frames as part of its own packet.
void ResultsHarness::AddFramesInNoPacket(const Packet& frames) {
    for (const FrameSpec& row : frames) AddFrame(row);
    mAnalyzer.results->CommitResults();
}

std::string ResultsHarness::Export(DisplayBase display_base) {
    mAnalyzer.results->WriteExportFile(mExportPath.c_str(), display_base, 0);
    return ReadFile(mExportPath);
}

std::vector<std::string> TranscriptLines(const std::string& transcript) {
    std::vector<std::string> lines;
    std::size_t start = transcript.find('\n');
    while (start != std::string::npos) {
        const std::size_t next = transcript.find('\n', start + 1);
        // For "\nab\ncd" the first pass takes 2 characters from index 1, and the second, finding
        // no further line feed, takes the rest, "cd". A line feed at the very end yields an empty
        // last line.
        lines.push_back(transcript.substr(
            start + 1, next == std::string::npos ? std::string::npos : next - start - 1));
        start = next;
    }
    return lines;
}

void ExpectMatchesGolden(const std::string& actual, const std::string& name) {
    test_support::ExpectMatchesGolden(actual, QUOBE_SOURCE_DIR "/tests/results/golden/" + name);
}

}  // namespace results_test
