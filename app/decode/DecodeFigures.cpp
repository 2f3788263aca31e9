/*
 * Passes frames from the decode's worker to BusStats through a ring with one writer, and prints
 * the warnings that result. OnFrame fills slots without a lock; TakeHandedOver empties them under
 * mStatsMutex, called from Poll, from Finish or from a full ring. The order is construction, the
 * decode with Hooks, Finish, then PrintWarnings.
 */
#include "app/decode/DecodeFigures.h"

#include "app/decode/DecodedCapture.h"
#include "app/terminal/Console.h"
#include "app/terminal/Progress.h"
#include "host/model/Capture.h"
#include "report/WarningLines.h"

namespace app {

DecodeFigures::DecodeFigures(DecodedCapture& decoded, bool warn, ProgressLine& progress,
                             report::Gathering gathering)
    : mDecoded(decoded),
      mProgress(progress),
      mWarn(warn),
      mLive(decoded.Input().IsLive()),
      mRing(kRingSize) {
    decoded.Input().WaitForFirstSample(progress);
    mStats.emplace(decoded.Capture(), decoded.Bus(),
                   [this](report::BusEvent event, U64 sample) {
                       // Takes no lock: TakeHandedOver already holds mStatsMutex while it feeds
                       // mStats, and that mutex cannot be locked twice by one thread.
                       if (!mWarn || !mLive) return;
                       const host::Capture& capture = mDecoded.Capture();
                       mFirstEvents.push_back(report::FirstEventLine(
                           event, sample, capture.TriggerSample(), capture.SampleRate()));
                   },
                   gathering);
}

DecodeHooks DecodeFigures::Hooks() {
    // Both hooks point at this object, so it must outlive the decode.
    return DecodeHooks{this, [this] { Poll(); }};
}

void DecodeFigures::OnMarker(const Channel&, U64, MarkerType) {}

void DecodeFigures::OnFrame(U64, const Frame& frame) {
    // Seeing the flag late is harmless: the frame then goes through the ring. Frames without data
    // take that way even after the walk has stopped.
    if (mWalkStopped.load(std::memory_order_relaxed) && report::BusStats::CarriesData(frame)) {
        mCounted.store(mCounted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return;
    }
    const U64 written = mWritten.load(std::memory_order_relaxed);
    // The indexes only grow and are masked on use: with 16384 written and none taken, the next
    // frame would overwrite slot 0.
    if (written - mTaken.load(std::memory_order_acquire) == kRingSize) TakeHandedOver();
    mRing[written & (kRingSize - 1)] = frame;
    mWritten.store(written + 1, std::memory_order_release);
}

void DecodeFigures::OnPacket(U64, U64, U64) {
    ++mPackets;
}

void DecodeFigures::TakeHandedOver() {
    const std::lock_guard<std::mutex> lock(mStatsMutex);
    const U64 written = mWritten.load(std::memory_order_acquire);
    U64 taken = mTaken.load(std::memory_order_relaxed);
    for (; taken < written; ++taken) mStats->AddFrame(mRing[taken & (kRingSize - 1)]);
    // Released only after the slots are read, so the worker cannot reuse one still being walked.
    mTaken.store(taken, std::memory_order_release);
    const U64 counted = mCounted.load(std::memory_order_acquire);
    // mCounted is a running total, so only the growth is added: 500 counted with 300 already taken
    // adds 200.
    mStats->CountDataFrames(counted - mCountedTaken);
    mCountedTaken = counted;
    if (!mStats->Walking()) mWalkStopped.store(true, std::memory_order_relaxed);
}

void DecodeFigures::Poll() {
    TakeHandedOver();
    std::vector<std::string> lines;
    {
        const std::lock_guard<std::mutex> lock(mStatsMutex);
        // Swapped out under the lock and printed after it, so a worker that finds the ring full
        // does not wait for the terminal.
        lines.swap(mFirstEvents);
    }
    if (lines.empty()) return;
    mProgress.Clear();
    for (const std::string& line : lines) PrintWarning(mDecoded.Input().ShownName() + ": " + line);
}

const report::BusStats& DecodeFigures::Finish() {
    TakeHandedOver();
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
