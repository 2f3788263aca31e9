// Counts of non-negative whole numbers (sample distances) in buckets whose width grows with
// the value, so that memory stays bounded however many values come: values below 2048 have
// a bucket each, larger ones share buckets one 1024th of their size wide. Minimum and
// maximum are exact; the median is exact below 2048 and within 0.1 % above.
//   Add(16) Add(16) Add(17) -> Count() 3, Min() 16, Median() 16, Max() 17
#pragma once

#include <map>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace report {

class Histogram {
  public:
    Histogram() = default;
    // A copy counts on in its own buckets: the remembered bucket is not copied.
    Histogram(const Histogram& other);
    Histogram& operator=(const Histogram& other);
    ~Histogram() = default;

    void Add(U64 value);

    U64 Count() const { return mCount; }
    // Only meaningful when Count() > 0.
    U64 Min() const { return mMin; }
    U64 Max() const { return mMax; }
    // The middle value, or the mean of the two middle ones.
    double Median() const;

  private:
    // The value that stands for the values in the bucket of `rank` (0-based, ascending).
    double ValueAtRank(U64 rank) const;

    // How many values fell in each bucket: the exact ones in an array (allocated with the
    // first value), the shared ones by key.
    std::vector<U64> mExact;
    std::map<U64, U64> mShared;
    // The last value added and its bucket's count: spacings come in long runs of one value.
    U64 mLastValue = 0;
    U64* mLastCount = nullptr;
    U64 mCount = 0;
    U64 mMin = 0;
    U64 mMax = 0;
};

}  // namespace report
