/*
 * Feeds the frames of a decode into the bus statistics and turns the events they find into
 * warnings. The statistics get a callback that queues a line per event, and the hook handed out by
 * Hooks() empties that queue and prints it. A mutex guards the queue between the two. Finish
 * closes the statistics and has to come before PrintWarnings, which formats the totals.
 */
#include "app/DecodeFigures.h"

#include "app/Console.h"
#include "app/DecodedCapture.h"
#include "app/Progress.h"
#include "host/Capture.h"
#include "report/WarningLines.h"

namespace app {

DecodeFigures::DecodeFigures(DecodedCapture& decoded, bool warn, ProgressLine& progress)
    : mDecoded(decoded), mProgress(progress), mWarn(warn), mLive(decoded.Input().IsLive()) {
    // mStats is made after this wait, so its constructor gets a capture whose first sample has
    // arrived.
    decoded.Input().WaitForFirstSample(progress);
    mStats.emplace(decoded.Capture(), decoded.Driver().Bus(),
                   [this](report::BusEvent event, U64 sample) {
                       if (!mWarn || !mLive) return;
                       const host::Capture& capture = mDecoded.Capture();
                       const std::string line = report::FirstEventLine(
                           event, sample, capture.TriggerSample(), capture.SampleRate());
                       const std::lock_guard<std::mutex> lock(mFirstEventsMutex);
                       mFirstEvents.push_back(line);
                   });
}

DecodeHooks DecodeFigures::Hooks() {
    return DecodeHooks{this, [this] { TellFirstEvents(); }};
}

void DecodeFigures::OnMarker(const Channel&, U64, MarkerType) {}

void DecodeFigures::OnFrame(U64, const Frame& frame) {
    mStats->AddFrame(frame);
}

void DecodeFigures::OnPacket(U64, U64, U64) {
    ++mPackets;
}

void DecodeFigures::TellFirstEvents() {
    std::vector<std::string> lines;
    {
        const std::lock_guard<std::mutex> lock(mFirstEventsMutex);
        // The swap empties the queue under the lock, and printing happens after it is released, so
        // slow output does not hold up whoever queues the next event.
        lines.swap(mFirstEvents);
    }
    if (lines.empty()) return;
    mProgress.Clear();
    for (const std::string& line : lines) PrintWarning(mDecoded.Input().ShownName() + ": " + line);
}

const report::BusStats& DecodeFigures::Finish() {
    // The first events not told yet are in the lines that PrintWarnings gives.
    mStats->EndOfCapture();
    return *mStats;
}

void DecodeFigures::PrintWarnings() const {
    if (!mWarn) return;
    const host::Capture& capture = mDecoded.Capture();
    for (const std::string& line :
         report::WarningLines(*mStats, capture.TriggerSample(), capture.SampleRate())) {
        PrintWarning(mDecoded.Input().ShownName() + ": " + line);
    }
}

}  // namespace app
