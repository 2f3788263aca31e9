// Sources read ahead on worker threads and handed on in order: the bytes come out as if
// the sources were read one after another, errors where the failing source's bytes stop,
// and a reader that stops early ends the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/ParallelBytes.h"

namespace {

using capture::ByteSource;
using capture::CaptureError;
using capture::ParallelBytes;

// `size` bytes, each a function of its source and place; fails after `fail_after` bytes.
class PatternSource : public ByteSource {
  public:
    PatternSource(size_t source, size_t size, size_t fail_after)
        : mSource(source), mSize(size), mFailAfter(fail_after) {}
    size_t Read(U8* data, size_t size) override {
        if (mAt >= mFailAfter) {
            throw CaptureError(capture::ErrorKind::Malformed,
                               "source " + std::to_string(mSource) + " is corrupt");
        }
        // Short reads of odd lengths, as a decompressor gives them.
        const size_t n = std::min({size, mSize - mAt, mFailAfter - mAt, size_t{1000}});
        for (size_t i = 0; i < n; ++i) data[i] = Byte(mSource, mAt + i);
        mAt += n;
        return n;
    }
    static U8 Byte(size_t source, size_t at) { return static_cast<U8>(source * 31 + at * 7); }

  private:
    size_t mSource;
    size_t mSize;
    size_t mFailAfter;
    size_t mAt = 0;
};

constexpr size_t kNever = ~size_t{0};

ParallelBytes::Limits SmallLimits() {
    ParallelBytes::Limits limits;
    limits.window = 3;
    limits.piece_bytes = 4096;
    limits.pieces_ahead = 2;
    return limits;
}

std::vector<U8> ReadAll(ByteSource& bytes, size_t read_size) {
    std::vector<U8> out;
    std::vector<U8> buffer(read_size);
    for (;;) {
        const size_t n = bytes.Read(buffer.data(), buffer.size());
        if (n == 0) return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
}

TEST(ParallelBytes, BytesComeInSourceOrder) {
    const std::vector<size_t> sizes = {0, 1, 4096, 4097, 50000, 0, 12345, 3};
    for (size_t read_size : {size_t{1}, size_t{777}, size_t{1} << 20}) {
        ParallelBytes bytes(
            sizes.size(),
            [&](size_t i) { return std::make_unique<PatternSource>(i, sizes[i], kNever); },
            SmallLimits());
        std::vector<U8> want;
        for (size_t s = 0; s < sizes.size(); ++s) {
            for (size_t at = 0; at < sizes[s]; ++at) want.push_back(PatternSource::Byte(s, at));
        }
        EXPECT_EQ(ReadAll(bytes, read_size), want) << read_size;
    }
}

TEST(ParallelBytes, ErrorComesAfterTheBytesBeforeIt) {
    const std::vector<size_t> sizes = {9000, 9000, 9000, 9000};
    ParallelBytes bytes(
        sizes.size(),
        [&](size_t i) {
            if (i == 3) throw CaptureError(capture::ErrorKind::Io, "cannot open source 3");
            return std::make_unique<PatternSource>(i, sizes[i], i == 1 ? 5000 : kNever);
        },
        SmallLimits());
    std::vector<U8> got;
    std::vector<U8> buffer(100);
    try {
        for (;;) {
            const size_t n = bytes.Read(buffer.data(), buffer.size());
            ASSERT_NE(n, 0u) << "the error never came";
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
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

TEST(ParallelBytes, StoppingEarlyEndsTheWorkers) {
    for (int round = 0; round < 20; ++round) {
        ParallelBytes bytes(
            50, [](size_t i) { return std::make_unique<PatternSource>(i, 100000, kNever); },
            SmallLimits());
        U8 buffer[10];
        EXPECT_GT(bytes.Read(buffer, sizeof buffer), 0u);
    }  // the destructor stops workers that wait for room and for the window
}

}  // namespace
