// The samples of a capture that come in independent sources (the chunks of a sigrok
// session), read and scanned for transitions on threads of their own, and handed on in
// order of the stream.
//
// Sources are grouped into jobs of about `job_bytes` (by the sizes they claim, which only
// guide the grouping). Reader threads take jobs in order and read (inflate) them into
// pieces of `piece_bytes`, several jobs at once; scanner threads find the transitions of
// each piece (the pieces most needed first), as if the piece began with a whole sample.
// The one that takes the pieces (ChunkedSource) joins them: it compares a piece's first
// sample with the one before it, and scans again a piece that begins inside a sample.
//
// Memory stays bounded whatever the sizes: at most `readers` jobs are read at once, and
// each, the one being taken included, holds at most about `ahead_bytes` of bytes and
// transitions not yet taken (and at most two pieces not yet scanned).
//
// A source's error reaches the taker after the bytes read before it, as if the sources
// had been read one by one; so does a failure of a scan (memory for a piece's transitions),
// at the piece it failed on. Threads that cannot be started fail the constructor, with
// those already started stopped again.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/BinarySource.h"
#include "capture/EdgeLists.h"
#include "capture/TransitionFinder.h"

namespace capture {

class ParallelScan {
  public:
    // Opens the bytes of sources [first, end), one after another, on a reader thread;
    // throws CaptureError.
    using Opener = std::function<std::unique_ptr<ByteSource>(size_t first, size_t end)>;

    struct Limits {
        unsigned readers = 4;
        unsigned scanners = 2;
        size_t piece_bytes = size_t{1} << 18;
        size_t job_bytes = size_t{4} << 20;
        size_t ahead_bytes = size_t{4} << 20;
    };

    // A run of the stream's bytes, and the transitions of its whole samples counted from
    // its first byte (sample 0 has none).
    struct Piece {
        Piece(size_t capacity, U32 unitsize, U32 lines);
        const U8* Data() const { return buffer.data() + unitsize; }
        U8* Data() { return buffer.data() + unitsize; }

        std::vector<U8> buffer;  // the sample before Data() (for the scan), then the bytes
        U32 unitsize;
        size_t size = 0;
        EdgeLists edges;
        size_t job = 0;
        size_t held = 0;  // bytes it counts for in its job
    };

    // `claimed_sizes` has one entry per source.
    ParallelScan(const std::vector<U64>& claimed_sizes, Opener open, TransitionFinder finder,
                 Limits limits);
    // Stops the threads and waits for them.
    ~ParallelScan();
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // The next piece of the stream, or null after the last; throws a source's error where
    // its bytes end. Each piece is given back with Recycle once it is added.
    std::unique_ptr<Piece> Next();
    void Recycle(std::unique_ptr<Piece> piece);

  private:
    struct Slot {
        std::unique_ptr<Piece> piece;
        bool scanning = false;
        bool scanned = false;
        std::exception_ptr error;  // the scan failed
    };
    struct Job {
        size_t first = 0;  // sources [first, end)
        size_t end = 0;
        std::deque<Slot> slots;
        size_t unscanned = 0;
        size_t held = 0;
        bool done = false;
        std::exception_ptr error;
    };

    void Start();
    void StopAndJoin();
    void Read();
    void ReadJob(size_t index);
    // Hands a filled piece to the scanners once its job has room; false when stopping.
    bool Push(std::unique_ptr<Piece> piece);
    void Scan();
    Slot* FindUnscanned();
    std::unique_ptr<Piece> TakeSpare(size_t job);

    Opener mOpen;
    TransitionFinder mFinder;
    Limits mLimits;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mJobs;
    std::vector<std::unique_ptr<Piece>> mSpare;
    size_t mNextJob = 0;  // the next job a reader takes
    size_t mCurrent = 0;  // the job whose pieces are taken
    bool mStop = false;

    std::vector<std::thread> mThreads;  // last: started when all else is ready
};

}  // namespace capture
