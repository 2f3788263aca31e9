#include "app/DecodeFigures.h"

#include "app/Console.h"
#include "app/DecodedCapture.h"
#include "app/Progress.h"
#include "host/AnalyzerResults.h"
#include "host/Capture.h"
#include "report/WarningLines.h"

namespace app {

DecodeFigures::DecodeFigures(DecodedCapture& decoded, bool warn)
    : mDecoded(decoded), mWarn(warn), mLive(decoded.Input().IsLive()) {}

void DecodeFigures::Take() {
    if (!mStats) {
        mStats.emplace(mDecoded.Capture(), mDecoded.Driver().Bus(),
                       [this](report::BusEvent event, U64 sample) {
                           if (!mWarn || !mLive) return;
                           const host::Capture& capture = mDecoded.Capture();
                           mFirstEvents.push_back(report::FirstEventLine(
                               event, sample, capture.TriggerSample(), capture.SampleRate()));
                       });
    }
    AnalyzerResults& results = mDecoded.Results();
    for (const U64 committed = results.GetNumFrames(); mTaken < committed; ++mTaken) {
        mStats->AddFrame(results.GetFrame(mTaken));
    }
}

void DecodeFigures::Poll(ProgressLine& progress) {
    Take();
    if (mFirstEvents.empty()) return;
    progress.Clear();
    for (const std::string& line : mFirstEvents) {
        PrintWarning(mDecoded.Input().ShownName() + ": " + line);
    }
    mFirstEvents.clear();
}

const report::BusStats& DecodeFigures::Finish() {
    Take();
    mStats->EndOfCapture();
    // The first events of the last frames and of the capture's end are in the lines that
    // PrintWarnings gives.
    mFirstEvents.clear();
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
