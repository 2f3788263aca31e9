// Bytes of several sources read in turn, where each source is read ahead on a thread of
// its own (the sample chunks of a sigrok session, each decompressed by one thread), and
// handed on in order. At most `window` sources are read at once and each keeps at most
// `pieces_ahead` pieces of `piece_bytes` ready, so memory stays bounded whatever the sizes.
//
// A source's error reaches the reader where that source's bytes would have come, after the
// bytes read before it, so errors read as they do when the sources are read one by one.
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

namespace capture {

class ParallelBytes : public ByteSource {
  public:
    // Opens source `index` on the calling (worker) thread; throws CaptureError.
    using Opener = std::function<std::unique_ptr<ByteSource>(size_t index)>;

    struct Limits {
        unsigned window = 4;
        size_t piece_bytes = size_t{1} << 18;
        size_t pieces_ahead = 8;
    };

    ParallelBytes(size_t sources, Opener open, Limits limits);
    ParallelBytes(size_t sources, Opener open)
        : ParallelBytes(sources, std::move(open), Limits{}) {}
    // Stops the workers and waits for them.
    ~ParallelBytes() override;
    ParallelBytes(const ParallelBytes&) = delete;
    ParallelBytes& operator=(const ParallelBytes&) = delete;

    size_t Read(U8* data, size_t size) override;

  private:
    using Piece = std::vector<U8>;
    struct Slot {
        std::deque<Piece> pieces;
        bool done = false;
        std::exception_ptr error;
    };

    void Work();
    void ReadSource(size_t index);
    Piece TakeSpare();

    size_t mSources;
    Opener mOpen;
    Limits mLimits;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Slot> mSlots;
    std::vector<Piece> mSpare;  // emptied pieces, kept to be filled again
    size_t mNextToRead = 0;     // the next source a worker takes
    size_t mCurrent = 0;        // the source the reader is in
    bool mStop = false;

    Piece mPiece;  // the reader's piece, being handed out
    size_t mPieceAt = 0;

    std::vector<std::thread> mWorkers;  // last: started when all else is ready
};

}  // namespace capture
