// Sources read and scanned on threads of their own and handed on in order: the pieces
// come out as the sources' bytes one after another, each with the transitions of a plain
// comparison; errors come where the failing source's bytes stop; read-ahead is bounded
// for every source, the one being taken included; a taker that stops early ends the
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/ParallelScan.h"

namespace {

using capture::ByteSource;
using capture::CaptureError;
using capture::ParallelScan;

// `size` bytes, each a function of its source and place; fails after `fail_after` bytes.
// `read` counts the bytes handed out.
class PatternSource : public ByteSource {
  public:
    PatternSource(size_t source, size_t size, size_t fail_after, std::atomic<size_t>* read)
        : mSource(source), mSize(size), mFailAfter(fail_after), mRead(read) {}
    size_t Read(U8* data, size_t size) override {
        if (mAt >= mFailAfter) {
            throw CaptureError(capture::ErrorKind::Malformed,
                               "source " + std::to_string(mSource) + " is corrupt");
        }
        // Short reads of odd lengths, as an inflater gives them.
        const size_t n = std::min({size, mSize - mAt, mFailAfter - mAt, size_t{1000}});
        for (size_t i = 0; i < n; ++i) data[i] = Byte(mSource, mAt + i);
        mAt += n;
        if (mRead != nullptr) *mRead += n;
        return n;
    }
    static U8 Byte(size_t source, size_t at) { return static_cast<U8>(source * 31 + (at / 3) * 7); }

  private:
    size_t mSource;
    size_t mSize;
    size_t mFailAfter;
    std::atomic<size_t>* mRead;
    size_t mAt = 0;
};

// Sources [first, end) one after another; opening source `fail_open` throws.
class RunSource : public ByteSource {
  public:
    using Open = std::function<std::unique_ptr<ByteSource>(size_t)>;
    RunSource(size_t first, size_t end, Open open) : mNext(first), mEnd(end), mOpen(open) {}
    size_t Read(U8* data, size_t size) override {
        for (;;) {
            if (!mSource) {
                if (mNext == mEnd) return 0;
                mSource = mOpen(mNext++);
            }
            const size_t n = mSource->Read(data, size);
            if (n > 0) return n;
            mSource.reset();
        }
    }

  private:
    size_t mNext;
    size_t mEnd;
    Open mOpen;
    std::unique_ptr<ByteSource> mSource;
};

constexpr size_t kNever = ~size_t{0};

ParallelScan::Limits SmallLimits() {
    ParallelScan::Limits limits;
    limits.readers = 3;
    limits.scanners = 2;
    limits.piece_bytes = 4096;
    limits.job_bytes = 10000;
    limits.ahead_bytes = 3 * 4096;
    return limits;
}

capture::TransitionFinder EightLines() {
    return capture::TransitionFinder(1, {0, 1, 2, 3, 4, 5, 6, 7});
}

ParallelScan::Opener Patterns(const std::vector<size_t>& sizes, std::atomic<size_t>* read) {
    return [sizes, read](size_t first, size_t end) {
        return std::make_unique<RunSource>(first, end, [sizes, read](size_t i) {
            return std::make_unique<PatternSource>(i, sizes[i], kNever, read);
        });
    };
}

// The bytes of all pieces; each piece's transitions are checked against a plain comparison
// of its bytes.
std::vector<U8> TakeAll(ParallelScan& scan) {
    std::vector<U8> bytes;
    while (auto piece = scan.Next()) {
        const U8* data = piece->Data();
        for (U32 line = 0; line < 8; ++line) {
            std::vector<U32> want;
            for (size_t i = 1; i < piece->size; ++i) {
                if (((data[i] ^ data[i - 1]) >> line) & 1) want.push_back(static_cast<U32>(i));
            }
            EXPECT_EQ(piece->edges.Line(line), want) << "line " << line;
        }
        bytes.insert(bytes.end(), data, data + piece->size);
        scan.Recycle(std::move(piece));
    }
    return bytes;
}

TEST(ParallelScan, PiecesComeInSourceOrderWithTheirTransitions) {
    const std::vector<size_t> sizes = {0, 1, 4096, 4097, 50000, 0, 12345, 3, 700, 700, 700};
    // Claims that group sources into jobs, and claims that are wrong.
    for (const std::vector<U64>& claims :
         {std::vector<U64>(sizes.begin(), sizes.end()), std::vector<U64>(sizes.size(), 0),
          std::vector<U64>(sizes.size(), ~U64{0})}) {
        ParallelScan scan(claims, Patterns(sizes, nullptr), EightLines(), SmallLimits());
        std::vector<U8> want;
        for (size_t s = 0; s < sizes.size(); ++s) {
            for (size_t at = 0; at < sizes[s]; ++at) want.push_back(PatternSource::Byte(s, at));
        }
        EXPECT_EQ(TakeAll(scan), want);
    }
}

TEST(ParallelScan, ErrorComesAfterTheBytesBeforeIt) {
    const std::vector<size_t> sizes = {9000, 9000, 9000, 9000};
    ParallelScan scan(
        std::vector<U64>(sizes.begin(), sizes.end()),
        [&](size_t first, size_t end) {
            return std::make_unique<RunSource>(first, end, [&](size_t i) {
                if (i == 3) throw CaptureError(capture::ErrorKind::Io, "cannot open source 3");
                return std::make_unique<PatternSource>(i, sizes[i], i == 1 ? 5000 : kNever,
                                                       nullptr);
            });
        },
        EightLines(), SmallLimits());
    std::vector<U8> got;
    try {
        for (;;) {
            auto piece = scan.Next();
            ASSERT_TRUE(piece) << "the error never came";
            got.insert(got.end(), piece->Data(), piece->Data() + piece->size);
            scan.Recycle(std::move(piece));
        }
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "source 1 is corrupt");
    }
    // All of source 0, then source 1 up to its failure.
    ASSERT_EQ(got.size(), 9000u + 5000u);
    for (size_t at = 0; at < got.size(); ++at) {
        const size_t source = at < 9000 ? 0 : 1;
        ASSERT_EQ(got[at], PatternSource::Byte(source, source == 0 ? at : at - 9000)) << at;
    }
}

TEST(ParallelScan, ReadAheadIsBoundedForEverySourceTheOneBeingTakenIncluded) {
    // One source far larger than the limits, then others: while the taker dawdles, what
    // has been read but not given back stays within the limits of the jobs in flight.
    const std::vector<size_t> sizes = {2'000'000, 300'000, 300'000, 300'000, 300'000};
    const ParallelScan::Limits limits = SmallLimits();
    std::atomic<size_t> read{0};
    ParallelScan scan(std::vector<U64>(sizes.size(), 100'000), Patterns(sizes, &read), EightLines(),
                      limits);
    const size_t per_job = limits.ahead_bytes + 2 * limits.piece_bytes;
    size_t taken = 0;
    size_t pieces = 0;
    while (auto piece = scan.Next()) {
        if (pieces++ % 100 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_LE(read.load() - taken, limits.readers * per_job) << "after " << taken;
        }
        taken += piece->size;
        scan.Recycle(std::move(piece));
    }
    EXPECT_EQ(taken, 3'200'000u);
}

TEST(ParallelScan, StoppingEarlyEndsTheThreads) {
    const std::vector<size_t> sizes(50, 100'000);
    for (int round = 0; round < 20; ++round) {
        ParallelScan scan(std::vector<U64>(sizes.size(), 100'000), Patterns(sizes, nullptr),
                          EightLines(), SmallLimits());
        EXPECT_TRUE(scan.Next());
    }  // the destructor stops threads that wait for room and for the window
}

}  // namespace
