#include "host/model/ResultsStore.h"

#include <algorithm>
#include <chrono>

namespace host {

namespace {

// A reader that has caught up is woken for this many new frames at once, or after
// kReaderPatience with what there is: the worker commits a frame per word (millions a
// second), and a reader woken per frame would cost both sides more than the frames.
constexpr U64 kReaderBatch = 4096;
constexpr auto kReaderPatience = std::chrono::milliseconds(5);
// How often a worker that waits for the reader looks again (the reader wakes it when it
// moves on by a block; this covers a wake-up that crossed the wait, and a stop request).
constexpr auto kWorkerPoll = std::chrono::milliseconds(1);
// How many frames ahead of the one read the reader fetches (a few cache lines of frames).
constexpr U64 kPrefetchAhead = 16;

}  // namespace

void ResultsStore::Stream(U64 window_frames, const std::atomic<bool>* stop) {
    mStreamed = true;
    // At least a block beyond the one being read, or the reader could never free a block.
    mWindow = std::max(window_frames, 2 * FrameColumn::kBlockSize);
    mStop = stop;
}

void ResultsStore::Commit() {
    const U64 frames = mFrames.Added();
    mCommittedPackets.store(mPacketsAdded, std::memory_order_release);
    mCommittedFrames.store(frames, std::memory_order_release);
    for (const auto& line : mLines) line->Commit();
    if (mObserver != nullptr) Notify();
    if (!mStreamed) return;
    if (mReaderWaiting.load(std::memory_order_relaxed) &&
        frames >= mReaderWakeAt.load(std::memory_order_relaxed)) {
        { std::lock_guard<std::mutex> lock(mStreamMutex); }
        mReaderCv.notify_all();
    }
    if (frames - mReadFrames.load(std::memory_order_relaxed) > mWindow) WaitForReader(frames);
}

void ResultsStore::Notify() {
    for (const PendingMarker& m : mPendingMarkers) mObserver->OnMarker(m.channel, m.sample, m.type);
    mPendingMarkers.clear();
    for (; mNotifiedFrames < mFrames.Added(); ++mNotifiedFrames) {
        mObserver->OnFrame(mNotifiedFrames, mFrames.At(mNotifiedFrames));
    }
    for (; mNotifiedPackets < mPacketsAdded; ++mNotifiedPackets) {
        const Packet& p = mPackets.At(mNotifiedPackets);
        mObserver->OnPacket(mNotifiedPackets, p.first_frame, p.last_frame);
    }
}

void ResultsStore::WaitForReader(U64 committed) {
    std::unique_lock<std::mutex> lock(mStreamMutex);
    mWorkerWaiting.store(true, std::memory_order_relaxed);
    while (committed - mReadFrames.load(std::memory_order_acquire) > mWindow &&
           !mReaderDone.load(std::memory_order_acquire) &&
           !(mStop != nullptr && mStop->load(std::memory_order_acquire))) {
        mReaderCv.wait_for(lock, kWorkerPoll);
    }
    mWorkerWaiting.store(false, std::memory_order_relaxed);
}

void ResultsStore::EndOfResults(bool complete) {
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        mComplete.store(complete, std::memory_order_release);
        mEnded.store(true, std::memory_order_release);
    }
    mReaderCv.notify_all();
}

U64 ResultsStore::WaitForFramesSlow() {
    std::unique_lock<std::mutex> lock(mStreamMutex);
    mReaderWakeAt.store(mNextFrame + kReaderBatch, std::memory_order_relaxed);
    mReaderWaiting.store(true, std::memory_order_relaxed);
    U64 count = 0;
    for (;;) {
        const bool ended = mEnded.load(std::memory_order_acquire);
        count = FrameCount();
        if (ended || count >= mNextFrame + kReaderBatch) break;
        const bool woken = mReaderCv.wait_for(lock, kReaderPatience) == std::cv_status::no_timeout;
        // After a wait that ran out, whatever came is taken.
        if (!woken && FrameCount() > mNextFrame) {
            count = FrameCount();
            break;
        }
    }
    mReaderWaiting.store(false, std::memory_order_relaxed);
    return count;
}

Frame ResultsStore::ReadFrame(U64 index) {
    if (index >= mKnownFrames) {
        mKnownFrames = FrameCount();
        if (index >= mKnownFrames) return Frame();
    }
    const U64 block = index >> FrameColumn::kBlockBits;
    if (index >= mNextFrame) {
        if (mNextFrame == 0 || block > ((mNextFrame - 1) >> FrameColumn::kBlockBits)) {
            // The frames before this block are read: their blocks may go.
            mReadFrames.store(block << FrameColumn::kBlockBits, std::memory_order_release);
            if (mWorkerWaiting.load(std::memory_order_relaxed)) {
                { std::lock_guard<std::mutex> lock(mStreamMutex); }
                mReaderCv.notify_all();
            }
        }
        mNextFrame = index + 1;
        if (index + kPrefetchAhead < mKnownFrames) mFrames.Prefetch(index + kPrefetchAhead);
    } else if (block < ((mNextFrame - 1) >> FrameColumn::kBlockBits)) {
        return Frame();
    }
    return mFrames.At(index);
}

U64 ResultsStore::ReadPacketOf(U64 frame_index) {
    const U64 cursor = mPacketCursor;
    bool ended = false;
    for (;;) {
        while (mPacketCursor < mKnownPackets &&
               mPackets.At(mPacketCursor).last_frame < frame_index) {
            ++mPacketCursor;
        }
        if (mPacketCursor < mKnownPackets) break;
        // Past the packets known: the committed count is looked at only now, so that the
        // reader does not read what the worker writes at every commit.
        ended = mEnded.load(std::memory_order_acquire);
        const U64 count = PacketCount();
        if (count == mKnownPackets) break;
        mKnownPackets = count;
    }
    if ((mPacketCursor >> kPacketBlockBits) != (cursor >> kPacketBlockBits)) {
        mReadPackets.store(mPacketCursor & ~(kPacketBlockSize - 1), std::memory_order_release);
    }
    if (mPacketCursor < mKnownPackets) {
        // A frame before the packet: in none, or in one that was released.
        if (mPackets.At(mPacketCursor).first_frame > frame_index) return INVALID_RESULT_INDEX;
        return mPacketCursor;
    }
    // Past the closed packets: the frame lies in the open one, whose id is the next.
    return ended ? INVALID_RESULT_INDEX : mKnownPackets;
}

void ResultsStore::EndReading() {
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        mReaderDone.store(true, std::memory_order_release);
    }
    mReaderCv.notify_all();
}

void ResultsStore::AddWantedMarker(U64 sample, MarkerType type, const Channel& channel) {
    if (mObserveMarkers) mPendingMarkers.push_back({channel, sample, type});
    if (!mKeepMarkers) return;
    // A decoder adds its markers to one line after another most of the time.
    MarkerColumn& line = mLastLine != nullptr && mLastLine->LineChannel() == channel
                             ? *mLastLine
                             : MarkersOf(channel);
    line.Add(sample, type);
}

MarkerColumn& ResultsStore::MarkersOf(const Channel& channel) {
    for (auto& line : mLines) {
        if (line->LineChannel() == channel) return *(mLastLine = line.get());
    }
    auto line = std::make_unique<MarkerColumn>(channel);
    std::lock_guard<std::mutex> lock(mLinesMutex);
    mLines.push_back(std::move(line));
    return *(mLastLine = mLines.back().get());
}

std::vector<Marker> ResultsStore::Markers(const Channel& channel) const {
    const MarkerColumn* line = nullptr;
    {
        std::lock_guard<std::mutex> lock(mLinesMutex);
        for (const auto& m : mLines) {
            if (m->LineChannel() == channel) line = m.get();
        }
    }
    if (line == nullptr) return {};
    return line->Committed();
}

U64 ResultsStore::BytesUsed() const {
    U64 bytes = mFrames.BytesUsed() + mPackets.BytesUsed();
    std::lock_guard<std::mutex> lock(mLinesMutex);
    for (const auto& line : mLines) bytes += line->BytesUsed();
    return bytes;
}

}  // namespace host
