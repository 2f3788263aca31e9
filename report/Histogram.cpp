#include "report/Histogram.h"

#include <algorithm>
#include <bit>

namespace report {

namespace {

// Values below 2^(kSubBits + 1) have a bucket each; above, a bucket keeps the top
// kSubBits + 1 bits of the value.
constexpr unsigned kSubBits = 10;

constexpr U64 kExactValues = U64{1} << (kSubBits + 1);

// Keys of shared buckets ascend with the values: the bits dropped, then the leading bits.
U64 BucketKey(U64 value) {
    const unsigned width = static_cast<unsigned>(std::bit_width(value));
    const unsigned shift = width - (kSubBits + 1);
    return (U64{shift} << (kSubBits + 1)) | (value >> shift);
}

// The middle of the values that share the bucket `key`.
double BucketMiddle(U64 key) {
    const U64 shift = key >> (kSubBits + 1);
    const U64 lead = key & (kExactValues - 1);
    const double low = static_cast<double>(lead) * static_cast<double>(U64{1} << shift);
    return low + (static_cast<double>(U64{1} << shift) - 1.0) / 2.0;
}

}  // namespace

Histogram::Histogram(const Histogram& other)
    : mExact(other.mExact),
      mShared(other.mShared),
      mCount(other.mCount),
      mMin(other.mMin),
      mMax(other.mMax) {}

Histogram& Histogram::operator=(const Histogram& other) {
    if (this == &other) return *this;
    mExact = other.mExact;
    mShared = other.mShared;
    mCount = other.mCount;
    mMin = other.mMin;
    mMax = other.mMax;
    mLastCount = nullptr;
    return *this;
}

void Histogram::Add(U64 value) {
    if (mLastCount == nullptr || value != mLastValue) {
        // Both keep their counters in place: the array is sized once, map nodes stay.
        if (value < kExactValues) {
            if (mExact.empty()) mExact.resize(kExactValues);
            mLastCount = &mExact[value];
        } else {
            mLastCount = &mShared[BucketKey(value)];
        }
        mLastValue = value;
    }
    ++*mLastCount;
    mMin = mCount == 0 ? value : std::min(mMin, value);
    mMax = mCount == 0 ? value : std::max(mMax, value);
    ++mCount;
}

double Histogram::ValueAtRank(U64 rank) const {
    U64 seen = 0;
    for (U64 value = 0; value < mExact.size(); ++value) {
        seen += mExact[value];
        if (rank < seen) return static_cast<double>(value);
    }
    for (const auto& [key, count] : mShared) {
        seen += count;
        if (rank < seen) {
            return std::clamp(BucketMiddle(key), static_cast<double>(mMin),
                              static_cast<double>(mMax));
        }
    }
    return static_cast<double>(mMax);
}

double Histogram::Median() const {
    if (mCount == 0) return 0.0;
    if (mCount % 2 == 1) return ValueAtRank(mCount / 2);
    return (ValueAtRank(mCount / 2 - 1) + ValueAtRank(mCount / 2)) / 2.0;
}

}  // namespace report
