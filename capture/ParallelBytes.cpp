/*
 * Reads several sources at once on worker threads and gives their bytes out in source order. Each
 * worker takes the next index inside the window, fills pieces and queues them in that source's
 * slot. Read empties the slot at mCurrent, moves on when it is done, and hands used pieces back
 * through mSpare. mMutex guards the queues, indexes and flags, and mChanged wakes both sides
 * whenever one of them changes. An error waits in its slot until the bytes before it have been
 * read.
 */
#include "capture/ParallelBytes.h"

#include <algorithm>
#include <cstring>

namespace capture {

ParallelBytes::ParallelBytes(size_t sources, Opener open, Limits limits)
    : mSources(sources), mOpen(std::move(open)), mLimits(limits), mSlots(sources) {
    const size_t workers = std::min<size_t>(std::max(1u, mLimits.window), sources);
    mWorkers.reserve(workers);
    for (size_t i = 0; i < workers; ++i) mWorkers.emplace_back([this] { Work(); });
}

ParallelBytes::~ParallelBytes() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the lock, so that a worker cannot miss it between testing its condition and
        // going to sleep.
        mStop = true;
    }
    mChanged.notify_all();
    for (std::thread& worker : mWorkers) worker.join();
}

void ParallelBytes::Work() {
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // A source is taken only when it lies inside the window ahead of the reader.
            mChanged.wait(lock, [&] {
                // With a window of 4 and the reader at source 10, sources 10 to 13 may be taken,
                // and 14 waits until mCurrent is 11.
                return mStop || mNextToRead >= mSources || mNextToRead < mCurrent + mLimits.window;
            });
            if (mStop || mNextToRead >= mSources) return;
            index = mNextToRead++;
        }
        ReadSource(index);
    }
}

ParallelBytes::Piece ParallelBytes::TakeSpare() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSpare.empty()) return Piece(mLimits.piece_bytes);
    Piece piece = std::move(mSpare.back());
    mSpare.pop_back();
    // A piece that ended a source was cut to its filled length, so it is brought back to full
    // size.
    piece.resize(mLimits.piece_bytes);
    return piece;
}

void ParallelBytes::ReadSource(size_t index) {
    Slot& slot = mSlots[index];
    std::exception_ptr error;
    std::unique_ptr<ByteSource> source;
    try {
        source = mOpen(index);
    } catch (...) {
        error = std::current_exception();
    }
    while (!error) {
        Piece piece = TakeSpare();
        size_t filled = 0;
        try {
            // A source may return less than asked before its end. Filling the piece completely
            // makes a short one a sure sign of the end.
            while (filled < piece.size()) {
                const size_t n = source->Read(piece.data() + filled, piece.size() - filled);
                if (n == 0) break;
                filled += n;
            }
        } catch (...) {
            // The bytes read before the error still come first.
            error = std::current_exception();
        }
        const bool last = error || filled < mLimits.piece_bytes;
        piece.resize(filled);
        if (filled > 0) {
            std::unique_lock<std::mutex> lock(mMutex);
            // This bounds the memory: a worker far ahead of the reader holds at most pieces_ahead
            // queued pieces and the one in its hand.
            mChanged.wait(lock, [&] { return mStop || slot.pieces.size() < mLimits.pieces_ahead; });
            // mStop is set only by the destructor, when no Read should be waiting for this slot to
            // be done.
            if (mStop) return;
            slot.pieces.push_back(std::move(piece));
            lock.unlock();
            mChanged.notify_all();
        }
        if (last) break;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set after the last piece is queued, so an empty queue with done set means that the
        // source has nothing more.
        slot.done = true;
        slot.error = error;
    }
    mChanged.notify_all();
}

size_t ParallelBytes::Read(U8* data, size_t size) {
    while (mPieceAt == mPiece.size()) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mPiece.empty()) {
            mSpare.push_back(std::move(mPiece));
            mPiece.clear();
            mPieceAt = 0;
        }
        if (mCurrent >= mSources) return 0;
        Slot& slot = mSlots[mCurrent];
        mChanged.wait(lock, [&] { return !slot.pieces.empty() || slot.done; });
        // Queued pieces go before the error. mCurrent stays put on an error, so another Read
        // throws it again.
        if (!slot.pieces.empty()) {
            mPiece = std::move(slot.pieces.front());
            slot.pieces.pop_front();
            mPieceAt = 0;
        } else if (slot.error) {
            std::rethrow_exception(slot.error);
        } else {
            ++mCurrent;
        }
        lock.unlock();
        // A worker may wait for room in this source, or for the window to move on.
        mChanged.notify_all();
    }
    const size_t n = std::min(size, mPiece.size() - mPieceAt);
    std::memcpy(data, mPiece.data() + mPieceAt, n);
    mPieceAt += n;
    return n;
}

}  // namespace capture
