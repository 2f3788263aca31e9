// The sample scanner against a plain comparison of each sample with the one before, for
// every sample size, with lines on some bits only and reads of any length.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "capture/SampleScanner.h"
#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"

namespace {

struct Case {
    U32 unitsize;
    std::vector<int> lines_at;  // bit of each line
};

// Each bit has to stay below unitsize * 8, since it indexes `bit_lines`.
std::vector<Case> Cases() {
    return {{1, {0, 1, 2, 3}}, {1, {7}},     {2, {0, 9, 15}},  {3, {0, 12, 23}},
            {4, {1, 30}},      {5, {39, 2}}, {8, {0, 33, 63}}, {8, {5}}};
}

TEST(ScannerWords, FindsTheTransitionsOfAPlainComparison) {
    // A fixed seed, so each run tests the same bytes and read lengths.
    std::mt19937_64 random(11);
    for (const Case& c : Cases()) {
        const size_t samples = 20000;
        std::vector<U8> bytes(samples * c.unitsize);
        // Runs of equal samples (most of a capture), with noise on bits of no line.
        for (size_t s = 0; s < samples; ++s) {
            // The first sample has none before it to copy, so it is drawn at random.
            if (s == 0 || random() % 5 == 0) {
                for (U32 b = 0; b < c.unitsize; ++b)
                    bytes[s * c.unitsize + b] = static_cast<U8>(random());
            } else {
                std::memcpy(&bytes[s * c.unitsize], &bytes[(s - 1) * c.unitsize], c.unitsize);
            }
        }
        // Maps a bit to its line, -1 for none. For {2, {0, 9, 15}}, entries 0, 9 and 15 hold 0, 1
        // and 2.
        std::vector<int> bit_lines(c.unitsize * 8, -1);
        std::vector<host::LineInfo> infos;
        for (size_t line = 0; line < c.lines_at.size(); ++line) {
            bit_lines[c.lines_at[line]] = static_cast<int>(line);
            infos.push_back({std::to_string(line), BIT_LOW});
        }
        capture::SampleScanner scanner(c.unitsize, bit_lines, 1000);
        host::Capture capture(1000, infos);
        size_t at = 0;
        while (at < bytes.size()) {
            // 1 to 900 bytes, not rounded to whole samples, so a sample may be split between two
            // reads.
            const size_t n = std::min(
                {scanner.FreeSize(), bytes.size() - at, static_cast<size_t>(1 + random() % 900)});
            std::memcpy(scanner.FreeSpace(), &bytes[at], n);
            scanner.Commit(n);
            at += n;
            scanner.Scan(capture);
        }
        capture.Finish(scanner.SampleCount());
        ASSERT_EQ(scanner.SampleCount(), samples);

        for (size_t line = 0; line < c.lines_at.size(); ++line) {
            const int bit = c.lines_at[line];
            // Bit 9, for example, is bit 1 of the sample's byte 1.
            auto level = [&](size_t s) {
                return (bytes[s * c.unitsize + static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1;
            };
            std::vector<U64> want;
            // Starts at 1, as sample 0 has nothing to differ from.
            for (size_t s = 1; s < samples; ++s) {
                if (level(s) != level(s - 1)) want.push_back(s);
            }
            const host::EdgeStore& edges = capture.Edges(static_cast<U32>(line));
            // Counts must match first, so that the reader below stays within the published edges.
            ASSERT_EQ(edges.Published(), want.size()) << c.unitsize << " line " << line;
            host::EdgeStore::Reader reader(edges);
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(reader.Read(), want[i]) << c.unitsize << " line " << line << " #" << i;
            }
        }
    }
}

}  // namespace
