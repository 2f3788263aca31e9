#include "capture/ParallelScan.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {

// Pieces not yet scanned that a job may hold: the scanners stay just behind the readers,
// so that transitions, which may outweigh the bytes, are counted before more is read.
constexpr size_t kUnscannedPerJob = 2;

// A spare piece keeps the room of its transitions up to this many times its bytes, so that
// a busy capture (a transition every sample or so) does not grow the lists anew for every
// piece; beyond it the room is given back.
constexpr size_t kSpareEdgeFactor = 8;

}  // namespace

ParallelScan::Piece::Piece(size_t capacity, U32 unitsize_, U32 lines)
    : buffer(unitsize_ + capacity), unitsize(unitsize_), edges(lines) {}

ParallelScan::ParallelScan(const std::vector<U64>& claimed_sizes, Opener open,
                           TransitionFinder finder, Limits limits)
    : mOpen(std::move(open)), mFinder(std::move(finder)), mLimits(limits) {
    const size_t unitsize = mFinder.Unitsize();
    mLimits.piece_bytes = std::max(mLimits.piece_bytes / unitsize, size_t{1}) * unitsize;
    mLimits.readers = std::max(mLimits.readers, 1u);
    mLimits.scanners = std::max(mLimits.scanners, 1u);
    for (size_t first = 0; first < claimed_sizes.size();) {
        size_t end = first + 1;
        U64 bytes = claimed_sizes[first];
        while (end < claimed_sizes.size() && bytes + claimed_sizes[end] >= bytes &&
               bytes + claimed_sizes[end] <= mLimits.job_bytes) {
            bytes += claimed_sizes[end++];
        }
        Job& job = mJobs.emplace_back();
        job.first = first;
        job.end = end;
        first = end;
    }
    Start();
}

void ParallelScan::Start() {
    const size_t readers = std::min<size_t>(mLimits.readers, mJobs.size());
    try {
        mThreads.reserve(readers + mLimits.scanners);
        for (size_t i = 0; i < readers; ++i) mThreads.emplace_back([this] { Read(); });
        for (size_t i = 0; i < mLimits.scanners && !mJobs.empty(); ++i)
            mThreads.emplace_back([this] { Scan(); });
    } catch (...) {
        // No destructor runs for an object whose constructor throws.
        StopAndJoin();
        throw;
    }
}

ParallelScan::~ParallelScan() {
    StopAndJoin();
}

void ParallelScan::StopAndJoin() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
    for (std::thread& thread : mThreads) thread.join();
    mThreads.clear();
}

void ParallelScan::Read() {
    for (;;) {
        size_t index;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // A job is taken only when it lies inside the window ahead of the taker.
            mChanged.wait(lock, [&] {
                return mStop || mNextJob >= mJobs.size() || mNextJob < mCurrent + mLimits.readers;
            });
            if (mStop || mNextJob >= mJobs.size()) return;
            index = mNextJob++;
        }
        ReadJob(index);
    }
}

std::unique_ptr<ParallelScan::Piece> ParallelScan::TakeSpare(size_t job) {
    std::unique_ptr<Piece> piece;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mSpare.empty()) {
            piece = std::move(mSpare.back());
            mSpare.pop_back();
        }
    }
    if (!piece) {
        piece =
            std::make_unique<Piece>(mLimits.piece_bytes, mFinder.Unitsize(), mFinder.LineCount());
    }
    piece->size = 0;
    piece->job = job;
    piece->held = 0;
    return piece;
}

void ParallelScan::ReadJob(size_t index) {
    const size_t first = mJobs[index].first;
    const size_t end = mJobs[index].end;
    std::exception_ptr error;
    std::unique_ptr<Piece> piece;
    try {
        piece = TakeSpare(index);
        const std::unique_ptr<ByteSource> bytes = mOpen(first, end);
        for (;;) {
            if (piece->size == mLimits.piece_bytes) {
                if (!Push(std::move(piece))) return;
                piece = TakeSpare(index);
            }
            const size_t n =
                bytes->Read(piece->Data() + piece->size, mLimits.piece_bytes - piece->size);
            if (n == 0) break;
            piece->size += n;
        }
    } catch (...) {
        // The bytes read before the error still come first.
        error = std::current_exception();
    }
    try {
        if (piece && piece->size > 0 && !Push(std::move(piece))) return;
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs[index].done = true;
        mJobs[index].error = error;
    }
    mChanged.notify_all();
}

bool ParallelScan::Push(std::unique_ptr<Piece> piece) {
    Job& job = mJobs[piece->job];
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] {
            return mStop || (job.held < mLimits.ahead_bytes && job.unscanned < kUnscannedPerJob);
        });
        if (mStop) return false;
        piece->held = piece->size;
        job.held += piece->held;
        ++job.unscanned;
        job.slots.push_back(Slot{std::move(piece), false, false, nullptr});
    }
    mChanged.notify_all();
    return true;
}

ParallelScan::Slot* ParallelScan::FindUnscanned() {
    for (size_t j = mCurrent; j < mNextJob; ++j) {
        if (mJobs[j].unscanned == 0) continue;
        for (Slot& slot : mJobs[j].slots) {
            if (!slot.scanning) return &slot;
        }
    }
    return nullptr;
}

void ParallelScan::Scan() {
    const U32 unitsize = mFinder.Unitsize();
    for (;;) {
        Slot* slot;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [&] { return mStop || FindUnscanned() != nullptr; });
            if (mStop) return;
            slot = FindUnscanned();
            slot->scanning = true;
        }
        Piece& piece = *slot->piece;
        std::exception_ptr error;
        try {
            piece.edges.Clear();
            const size_t samples = piece.size / unitsize;
            if (samples > 0) {
                // The first sample is compared with itself: the taker compares it with the
                // sample before.
                std::memcpy(piece.buffer.data(), piece.Data(), unitsize);
                mFinder.Scan(piece.Data(), samples, 0, piece.edges);
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            Job& job = mJobs[piece.job];
            const size_t edge_bytes = piece.edges.Bytes();
            piece.held += edge_bytes;
            job.held += edge_bytes;
            --job.unscanned;
            slot->scanned = true;
            slot->error = error;
        }
        mChanged.notify_all();
    }
}

std::unique_ptr<ParallelScan::Piece> ParallelScan::Next() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mCurrent >= mJobs.size()) return nullptr;
        Job& job = mJobs[mCurrent];
        mChanged.wait(lock, [&] {
            return (!job.slots.empty() && job.slots.front().scanned) ||
                   (job.slots.empty() && job.done);
        });
        if (!job.slots.empty()) {
            if (job.slots.front().error) std::rethrow_exception(job.slots.front().error);
            std::unique_ptr<Piece> piece = std::move(job.slots.front().piece);
            job.slots.pop_front();
            return piece;
        }
        if (job.error) std::rethrow_exception(job.error);
        ++mCurrent;
        lock.unlock();
        // The window has moved: a reader may take the next job.
        mChanged.notify_all();
        lock.lock();
    }
}

void ParallelScan::Recycle(std::unique_ptr<Piece> piece) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs[piece->job].held -= piece->held;
        // Spare pieces for the pieces in flight; transitions of a busy piece are let go.
        if (mSpare.size() < mLimits.readers * 2 + mLimits.scanners) {
            if (piece->edges.Bytes() > kSpareEdgeFactor * mLimits.piece_bytes)
                piece->edges.Release();
            mSpare.push_back(std::move(piece));
        }
    }
    mChanged.notify_all();
}

}  // namespace capture
