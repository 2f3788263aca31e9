/*
 * Builds one capture from the scan's pieces, carrying the sample count, the last sample and the
 * bytes of an unfinished one from piece to piece. The constructor takes pieces until one whole
 * sample is known and parks them in a queue; ReadSamples adds those first, then asks the scan for
 * more. An unfinished sample decides whether a piece's ready transitions can be used or its bytes
 * are scanned again.
 */
#include "capture/ChunkedSource.h"

#include <cstring>

namespace capture {

ChunkedSource::ChunkedSource(std::unique_ptr<ParallelScan> scan, TransitionFinder finder,
                             U32 sample_rate, std::vector<BinaryLine> lines,
                             WarningCallback warnings)
    : mScan(std::move(scan)),
      mFinder(std::move(finder)),
      mSampleRate(sample_rate),
      mLines(std::move(lines)),
      mWarnings(std::move(warnings)) {
    const U32 unitsize = mFinder.Unitsize();
    U8 first[8] = {};
    size_t have = 0;
    // A piece may hold less than a sample: with 4-byte samples and pieces of 3 and 5 bytes, this
    // copies 3, then 1, and parks both. If the input ends first, mHasFirst stays false and the
    // initial levels are low.
    while (have < unitsize) {
        std::unique_ptr<Piece> piece = mScan->Next();
        if (!piece) break;
        const size_t n = std::min(piece->size, unitsize - have);
        std::memcpy(first + have, piece->Data(), n);
        have += n;
        mTaken.push_back(std::move(piece));
    }
    if (have == unitsize) {
        mHasFirst = true;
        mFirst = mFinder.Load(first);
    }
}

BitState ChunkedSource::InitialLevel(U32 line) const {
    const U32 count = static_cast<U32>(mLines.size());
    return mHasFirst ? mFinder.Levels(mFirst, count)[line] : BIT_LOW;
}

void ChunkedSource::KeepTail(const U8* bytes, size_t size) {
    std::memcpy(mTail, bytes, size);
    mTailSize = size;
}

void ChunkedSource::AddScanned(const Piece& piece, host::Capture& capture) {
    const U32 unitsize = mFinder.Unitsize();
    const size_t samples = piece.size / unitsize;
    if (samples > 0) {
        // The worker compared the piece's first sample with itself, so a change across the
        // boundary is missing from its lists. It is added before them to keep each line ascending.
        if (mSamples > 0) mFinder.Compare(mLast, mFinder.Load(piece.Data()), mSamples, capture);
        for (U32 line = 0; line < piece.edges.LineCount(); ++line) {
            const std::vector<U32>& found = piece.edges.Line(line);
            capture.AddTransitions(line, found.data(), found.size(), mSamples);
        }
        mLast = mFinder.Load(piece.Data() + (samples - 1) * unitsize);
        mSamples += samples;
    }
    KeepTail(piece.Data() + samples * unitsize, piece.size - samples * unitsize);
}

void ChunkedSource::AddJoined(const Piece& piece, host::Capture& capture) {
    const U32 unitsize = mFinder.Unitsize();
    // With 2-byte samples, a 1-byte tail and a 4-byte piece give 5 bytes: two samples and a new
    // 1-byte tail, so the next piece is joined as well.
    const size_t size = mTailSize + piece.size;
    mJoin.resize(unitsize + size);
    U8* const data = mJoin.data() + unitsize;
    std::memcpy(data, mTail, mTailSize);
    std::memcpy(data + mTailSize, piece.Data(), piece.size);
    const size_t samples = size / unitsize;
    if (samples > 0) {
        // The sample before: the last one added, or the first itself at the start.
        if (mSamples > 0) {
            std::memcpy(mJoin.data(), &mLast, unitsize);
        } else {
            std::memcpy(mJoin.data(), data, unitsize);
        }
        mFinder.Scan(data, samples, mSamples, capture);
        mLast = mFinder.Load(data + (samples - 1) * unitsize);
        mSamples += samples;
    }
    KeepTail(data + samples * unitsize, size - samples * unitsize);
}

void ChunkedSource::Add(const Piece& piece, host::Capture& capture) {
    if (mTailSize == 0) {
        AddScanned(piece, capture);
    } else {
        AddJoined(piece, capture);
    }
    capture.PublishSamples(mSamples);
}

void ChunkedSource::ReadSamples(host::Capture& capture, const ReadControl& control) {
    for (;;) {
        if (control.Check()) break;
        std::unique_ptr<Piece> piece;
        if (!mTaken.empty()) {
            piece = std::move(mTaken.front());
            mTaken.pop_front();
        } else {
            piece = mScan->Next();
            if (!piece) break;
        }
        Add(*piece, capture);
        // Takes the piece's bytes off what its job holds; a reader waiting in Push may need that
        // to go on.
        mScan->Recycle(std::move(piece));
    }
    WarnPartialSample(mTailSize, mFinder.Unitsize(), mWarnings);
    capture.Finish(mSamples);
}

}  // namespace capture
