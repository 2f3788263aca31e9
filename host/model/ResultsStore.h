// The host's store of an analyzer's results: frames, packets and each line's markers. The
// worker writes them straight into append-only columns; Commit publishes how far each
// column is readable, so neither side takes a lock on the way (only a line's first marker
// takes one, to add the line). Packet ids are dense from 0 and given only to packets that
// hold at least one frame.
//
// Kept (the default) or streamed (Stream()): what each means is in host/sdk/AnalyzerResults.h.
// Markers are kept or not (KeepMarkers); an observer (ResultsObserver.h) sees everything that
// is committed either way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/model/AppendOnlyBlocks.h"
#include "host/model/FrameColumn.h"
#include "host/model/MarkerColumn.h"
#include "host/model/ResultRecords.h"
#include "host/model/ResultsObserver.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class ResultsStore {
  public:
    // --- set-up, before the worker adds anything ---
    void KeepMarkers(bool keep) {
        mKeepMarkers = keep;
        mMarkersWanted = mKeepMarkers || mObserveMarkers;
    }
    void SetObserver(ResultsObserver* observer) {
        mObserver = observer;
        mObserveMarkers = observer != nullptr && observer->WantsMarkers();
        mMarkersWanted = mKeepMarkers || mObserveMarkers;
    }
    // Read by one reader while written (see above); `stop` is the worker's stop request,
    // which ends the worker's wait for the reader.
    void Stream(U64 window_frames, const std::atomic<bool>* stop);
    bool Streamed() const { return mStreamed; }

    // --- worker side ---
    U64 AddFrame(const Frame& frame) {
        if (mStreamed && (mFrames.Added() & (FrameColumn::kBlockSize - 1)) == 0) {
            mFrames.ReleaseBelow(mReadFrames.load(std::memory_order_acquire));
        }
        return mFrames.Add(frame);
    }
    // Whether markers are kept or observed. A streamed decode wants none, and a decoder adds
    // one at every sampling edge, so the caller (AnalyzerResults::AddMarker) tests this
    // inline and calls AddWantedMarker only when it holds.
    bool MarkersWanted() const { return mMarkersWanted; }
    void AddWantedMarker(U64 sample, MarkerType type, const Channel& channel);
    // Closes the open packet and opens the next; the closed packet's id, or
    // INVALID_RESULT_INDEX when it held no frame.
    U64 ClosePacket() {
        const U64 frames = mFrames.Added();
        if (frames == mOpenPacketFirst) return INVALID_RESULT_INDEX;
        if (mStreamed && (mPacketsAdded & (kPacketBlockSize - 1)) == 0) {
            mPackets.ReleaseBelow(mReadPackets.load(std::memory_order_acquire));
        }
        mPackets.Slot(mPacketsAdded) = {mOpenPacketFirst, frames - 1};
        mOpenPacketFirst = frames;
        return mPacketsAdded++;
    }
    // Makes everything added so far visible to readers (and to the observer). Streamed,
    // waits while the reader is more than the window behind.
    void Commit();
    // Streamed: the worker has ended; the counts are final and a waiting reader goes on.
    // `complete`: the worker decoded the whole capture (not stopped, no failure).
    void EndOfResults(bool complete);

    // --- any thread: what was committed ---
    U64 FrameCount() const { return mCommittedFrames.load(std::memory_order_acquire); }
    // Only below FrameCount() (and, streamed, not released).
    Frame FrameAt(U64 index) const { return mFrames.At(index); }
    U64 PacketCount() const { return mCommittedPackets.load(std::memory_order_acquire); }
    // Only below PacketCount() (and, streamed, not released).
    const Packet& PacketAt(U64 id) const { return mPackets.At(id); }
    std::vector<Marker> Markers(const Channel& channel) const;
    U64 BytesUsed() const;

    // --- the streamed store's one reader ---
    // The committed frame count once it is above the frames read (1 + the highest index
    // given to ReadFrame), or at the end of the results; waits meanwhile, after calling
    // `before_wait` (which flushes the reader's output).
    template <typename BeforeWait>
    U64 WaitForFrames(BeforeWait before_wait) {
        // The committed count is looked at again only once the reader has read the frames it
        // knew of (so that it does not read what the worker writes at every commit), or when
        // it asks again without having read a frame since.
        const bool read_since = mNextFrame != mCountAskedAt;
        mCountAskedAt = mNextFrame;
        if (mKnownFrames > mNextFrame && read_since) return mKnownFrames;
        const bool ended = mEnded.load(std::memory_order_acquire);
        mKnownFrames = FrameCount();
        if (mKnownFrames > mNextFrame || ended) return mKnownFrames;
        before_wait();
        mKnownFrames = WaitForFramesSlow();
        return mKnownFrames;
    }
    // The frame at `index`, which must be below the count given; an empty Frame() for a
    // frame that may be released (one in an earlier block than the highest frame read).
    Frame ReadFrame(U64 index);
    // The packet holding the frame, for ascending frame indexes: a committed packet's id, the
    // id the open packet will get while decoding goes on, or INVALID_RESULT_INDEX (a frame
    // in no packet, or one before the frames of the packet last given).
    U64 ReadPacketOf(U64 frame_index);
    // Once the count given is final: whether the worker ended before the capture's end, so
    // that what the reader wrote is not the whole output.
    bool EndedIncomplete() const {
        return mEnded.load(std::memory_order_acquire) && !mComplete.load(std::memory_order_acquire);
    }
    // The reader is done: the worker no longer waits for it.
    void EndReading();

  private:
    struct PendingMarker {
        Channel channel;
        U64 sample;
        MarkerType type;
    };
    static constexpr std::size_t kCacheLine = 64;
    static constexpr unsigned kPacketBlockBits = 10;
    static constexpr U64 kPacketBlockSize = U64{1} << kPacketBlockBits;

    MarkerColumn& MarkersOf(const Channel& channel);
    void Notify();
    U64 WaitForFramesSlow();
    void WaitForReader(U64 committed);

    // Set-up.
    bool mKeepMarkers = true;
    bool mMarkersWanted = true;  // kept, or observed by an observer that wants them
    bool mStreamed = false;
    ResultsObserver* mObserver = nullptr;
    bool mObserveMarkers = false;
    U64 mWindow = 0;
    const std::atomic<bool>* mStop = nullptr;

    // Worker side.
    U64 mPacketsAdded = 0;
    U64 mOpenPacketFirst = 0;
    MarkerColumn* mLastLine = nullptr;
    std::vector<PendingMarker> mPendingMarkers;
    U64 mNotifiedFrames = 0;
    U64 mNotifiedPackets = 0;

    FrameColumn mFrames;
    AppendOnlyBlocks<Packet, kPacketBlockBits> mPackets;
    // Written at every commit: a cache line of their own.
    alignas(kCacheLine) std::atomic<U64> mCommittedFrames{0};
    std::atomic<U64> mCommittedPackets{0};

    // Lines with markers; the list grows under mLinesMutex, and only the worker grows it.
    mutable std::mutex mLinesMutex;
    std::vector<std::unique_ptr<MarkerColumn>> mLines;

    // The streamed store's reader: its own state (changed at every frame, on a cache line
    // that the worker does not read), and what it publishes for the worker (how far it
    // has read, a block at a time, and whether it waits).
    alignas(kCacheLine) U64 mNextFrame = 0;  // 1 + the highest frame index read
    U64 mPacketCursor = 0;
    U64 mKnownFrames = 0;   // the committed counts when last looked at
    U64 mKnownPackets = 0;
    U64 mCountAskedAt = ~U64{0};  // mNextFrame when the count was last asked
    alignas(kCacheLine) std::atomic<U64> mReadFrames{0};
    std::atomic<U64> mReadPackets{0};
    std::atomic<bool> mReaderWaiting{false};
    std::atomic<bool> mWorkerWaiting{false};
    std::atomic<U64> mReaderWakeAt{0};
    std::atomic<bool> mReaderDone{false};
    std::atomic<bool> mEnded{false};
    std::atomic<bool> mComplete{false};
    std::mutex mStreamMutex;
    std::condition_variable mReaderCv;
};

}  // namespace host
