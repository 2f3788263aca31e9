#include "capture/EdgeWalker.h"

namespace capture {

EdgeWalker::EdgeWalker(const host::Capture& capture, U32 line)
    : mStore(capture.Edges(line)), mCount(mStore.Published()) {
    if (!Done()) Load();
}

EdgeWalker::EdgeWalker(const host::Capture& capture, U32 line, U64 after)
    : mStore(capture.Edges(line)), mCount(mStore.Published()) {
    U64 lo = 0, hi = mCount;
    while (lo < hi) {
        const U64 mid = lo + (hi - lo) / 2;
        if (mStore.At(mid) <= after) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    mIndex = lo;
    if (!Done()) Load();
}

}  // namespace capture
