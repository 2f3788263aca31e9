/*
 * Seeks to a start index and loads that transition, so Sample() is ready at once unless Done();
 * mCount stays as it was at construction.
 */
#include "capture/EdgeWalker.h"

namespace capture {

EdgeWalker::EdgeWalker(const host::Capture& capture, U32 line)
    : mStore(capture.Edges(line)), mReader(mStore), mCount(mStore.Published()) {
    Start();
}

EdgeWalker::EdgeWalker(const host::Capture& capture, U32 line, U64 after)
    : mStore(capture.Edges(line)), mReader(mStore), mCount(mStore.Published()) {
    mIndex = mStore.CountThrough(after, mCount);
    Start();
}

void EdgeWalker::Start() {
    mReader.Seek(mIndex);
    if (!Done()) mSample = mReader.Read();
}

}  // namespace capture
