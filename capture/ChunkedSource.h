// A capture of binary samples that come in independent chunks (a sigrok session's): the
// chunks are inflated and scanned in parallel (ParallelScan) and their pieces joined here
// in order into the capture. A piece's first sample is compared with the last one before
// it; a piece that begins inside a sample (after a chunk that ends with part of one) is
// scanned again here, joined to the bytes before it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "capture/BinarySource.h"
#include "capture/ParallelScan.h"
#include "capture/TransitionFinder.h"

namespace capture {

class ChunkedSource : public CaptureSource {
  public:
    // Waits for the first sample, for the initial levels; throws the first chunk's error.
    ChunkedSource(std::unique_ptr<ParallelScan> scan, TransitionFinder finder, U32 sample_rate,
                  std::vector<BinaryLine> lines, WarningCallback warnings);

    U32 SampleRate() const override { return mSampleRate; }
    std::shared_ptr<const host::LineNames> Names() const override {
        return BinaryLineNames(mLines);
    }
    BitState InitialLevel(U32 line) const override;
    void ReadSamples(host::Capture& capture, const ReadControl& control) override;

  private:
    using Piece = ParallelScan::Piece;

    void Add(const Piece& piece, host::Capture& capture);
    void AddScanned(const Piece& piece, host::Capture& capture);
    void AddJoined(const Piece& piece, host::Capture& capture);
    void KeepTail(const U8* bytes, size_t size);

    std::unique_ptr<ParallelScan> mScan;
    TransitionFinder mFinder;
    U32 mSampleRate;
    std::vector<BinaryLine> mLines;
    WarningCallback mWarnings;
    std::deque<std::unique_ptr<Piece>> mTaken;  // taken for the first sample, not yet added
    bool mHasFirst = false;
    U64 mFirst = 0;
    U64 mSamples = 0;  // samples added
    U64 mLast = 0;     // the last of them
    U8 mTail[8] = {};  // the bytes of a sample begun
    size_t mTailSize = 0;
    std::vector<U8> mJoin;
};

}  // namespace capture
