// The markers of one line, as one number each: the distance from the previous marker's
// sample (zig-zag, for markers out of order) times 2, plus 1 when the type differs from
// the previous marker's, in which case the type follows as a number of its own; numbers
// are varints (Varint.h). A line's markers at a steady pace and of one type take a byte
// each.
//   UpArrow at 100, UpArrow at 108, DownArrow at 104 -> 91 03 04 | 20 | 0F 05
//
// One writer adds markers and commits; readers on any thread see what was committed.
#pragma once

#include <atomic>
#include <vector>

#include "host/model/ByteColumn.h"
#include "host/model/ResultRecords.h"
#include "host/model/Varint.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class MarkerColumn {
  public:
    explicit MarkerColumn(const Channel& channel) : mChannel(channel) {}
    MarkerColumn(const MarkerColumn&) = delete;
    MarkerColumn& operator=(const MarkerColumn&) = delete;

    const Channel& LineChannel() const { return mChannel; }

    // Writer side.
    void Add(U64 sample, MarkerType marker_type) {
        const U32 type = static_cast<U32>(marker_type);
        const bool new_type = !mHasType || type != mLastType;
        const auto put = [this](U8 byte) { mCodes.Put(byte); };
        PutVarintAndBit(ZigZag(static_cast<S64>(sample - mLastSample)), new_type, put);
        if (new_type) PutVarint(type, put);
        mLastSample = sample;
        mLastType = type;
        mHasType = true;
        ++mCount;
    }
    // Makes the markers added so far visible to readers.
    void Commit() {
        mCommittedBytes.store(mCodes.Size(), std::memory_order_release);
        mCommittedCount.store(mCount, std::memory_order_release);
    }

    // Any thread: the committed markers, in the order they were added.
    std::vector<Marker> Committed() const;

    U64 BytesUsed() const { return sizeof(*this) + mCodes.BytesUsed(); }

  private:
    Channel mChannel;
    ByteColumn mCodes;
    U64 mCount = 0;
    U64 mLastSample = 0;
    U32 mLastType = 0;
    bool mHasType = false;
    std::atomic<U64> mCommittedBytes{0};
    std::atomic<U64> mCommittedCount{0};
};

}  // namespace host
