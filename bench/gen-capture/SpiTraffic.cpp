/*
 * Plans seeded SPI traffic one idle gap and chip-select period at a time, as runs of equal
 * samples, and copies the runs into the caller's buffer. A new period is planned once the runs are
 * used up. The place within a run is kept between calls, so chunk sizes do not affect the samples.
 */
#include "bench/gen-capture/SpiTraffic.h"

#include <algorithm>
#include <cstring>

namespace bench {

U64 SeededRandom::Next() {
    U64 z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

U32 SeededRandom::Between(U32 low, U32 high) {
    // Widening to 64 bits keeps the full U32 range from wrapping the divisor to 0; low must not
    // exceed high.
    return low + static_cast<U32>(Next() % (U64{high} - low + 1));
}

SpiTraffic::SpiTraffic(U64 seed, TrafficShape shape) : mShape(shape), mRandom(seed) {}

void SpiTraffic::AddRun(U8 level, U32 length) {
    if (length == 0) return;
    if (!mRuns.empty() && mRuns.back().level == level) {
        mRuns.back().length += length;
        return;
    }
    mRuns.push_back({level, length});
}

void SpiTraffic::PlanPeriod() {
    mRuns.clear();
    mRun = 0;
    AddRun(static_cast<U8>(kSelectBit | mData), mRandom.Between(mShape.min_gap, mShape.max_gap));

    const U32 bytes = mRandom.Between(mShape.min_bytes, mShape.max_bytes);
    // The first bit is put on the data lines a little after chip select falls.
    const U32 lead = std::min<U32>(2, mShape.setup);
    AddRun(mData, lead);
    for (U32 b = 0; b < bytes; ++b) {
        const U64 word = mRandom.Next();
        const U8 mosi = static_cast<U8>(word);
        const U8 miso = static_cast<U8>(word >> 8);
        for (int bit = 7; bit >= 0; --bit) {
            mData = static_cast<U8>((((mosi >> bit) & 1) ? kMosiBit : 0) |
                                    (((miso >> bit) & 1) ? kMisoBit : 0));
            const bool first = b == 0 && bit == 7;
            // With setup 8, the lead takes 2 samples and this run 6; a setup of 2 or less leaves
            // 0, which AddRun() drops.
            AddRun(mData, first ? mShape.setup - lead : mShape.half_period);
            AddRun(static_cast<U8>(kClockBit | mData), mShape.half_period);
        }
    }
    AddRun(mData, mShape.hold);
}

void SpiTraffic::Generate(U8* out, std::size_t count) {
    mPosition += count;
    while (count > 0) {
        if (mLeft == 0) {
            // Before the first call mRuns is empty, so this plans at once.
            if (++mRun >= mRuns.size()) PlanPeriod();
            mLeft = mRuns[mRun].length;
        }
        const std::size_t n = std::min<std::size_t>(count, mLeft);
        std::memset(out, mRuns[mRun].level, n);
        out += n;
        count -= n;
        mLeft -= static_cast<U32>(n);
    }
}

}  // namespace bench
