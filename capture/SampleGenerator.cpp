#include "capture/SampleGenerator.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {

constexpr U64 kNoEdge = ~U64{0};

// Fills `count` samples with the same `size`-byte value by doubling the copied span.
void Fill(U8* out, U64 word, U32 size, U64 count) {
    if (count == 0) return;
    std::memcpy(out, &word, size);
    const U64 total = count * size;
    U64 done = size;
    while (done < total) {
        const U64 n = std::min(done, total - done);
        std::memcpy(out + done, out, n);
        done += n;
    }
}

}  // namespace

SampleGenerator::SampleGenerator(const host::Capture& capture, U32 unitsize, U64 first_sample)
    : mUnitsize(unitsize), mPosition(first_sample) {
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        // Transitions at or before the first sample are behind us: start after them.
        if (first_sample == 0) {
            mWalkers.emplace_back(capture, line);
        } else {
            mWalkers.emplace_back(capture, line, first_sample);
        }
        const bool high = (capture.InitialLevel(line) == BIT_HIGH) != (mWalkers.back().Index() & 1);
        if (high) mWord |= U64{1} << line;
    }
    FindNextEdge();
}

void SampleGenerator::FindNextEdge() {
    mNextEdge = kNoEdge;
    for (const EdgeWalker& w : mWalkers) {
        if (!w.Done()) mNextEdge = std::min(mNextEdge, w.Sample());
    }
}

void SampleGenerator::Generate(U8* out, U64 count) {
    const U64 end = mPosition + count;
    while (mPosition < end) {
        const U64 run_end = std::min(end, mNextEdge);
        if (run_end > mPosition) {
            Fill(out, mWord, mUnitsize, run_end - mPosition);
            out += (run_end - mPosition) * mUnitsize;
            mPosition = run_end;
            continue;
        }
        // mPosition is a transition sample: flip the lines that change here.
        for (size_t line = 0; line < mWalkers.size(); ++line) {
            EdgeWalker& w = mWalkers[line];
            if (!w.Done() && w.Sample() == mPosition) {
                mWord ^= U64{1} << line;
                w.Advance();
            }
        }
        FindNextEdge();
    }
}

}  // namespace capture
