// The spool that serve keeps the lines' transitions and markers in (host/model/
// SampleSpool.h): random non-decreasing samples appended in several commits, on one file
// shared by two spools, answered as a plain vector answers them; read while another thread
// appends; and its file gone with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/model/SampleSpool.h"
#include "host/model/SpoolFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScratchDir.h"

namespace {

using host::SampleSpool;
using test_support::ScratchDir;

constexpr U64 kBlock = SampleSpool::kBlockSize;
constexpr U64 kWritten = kBlock * SampleSpool::kOpenBlocks;  // items before a write-out

// The spool's file in a directory of the test's own.
class SpoolDirectory {
  public:
    const ScratchDir& Dir() const { return mDir; }
    std::string Path() const { return mDir.Path(); }

  private:
    ScratchDir mDir;
};

struct Spooled {
    std::vector<U64> samples;
    std::vector<U8> tags;
};

// `count` samples, non-decreasing, at distances drawn from `widest` (some of them 0 for a
// tagged spool, a few very wide, one wider still), with any tag.
Spooled Make(U64 count, U64 widest, bool tagged, unsigned seed) {
    std::mt19937_64 random(seed);
    Spooled made;
    U64 sample = random() % 1000;
    for (U64 i = 0; i < count; ++i) {
        const U64 pick = random() % 100;
        U64 distance = pick < 2 ? (U64{1} << (30 + random() % 20)) : 1 + random() % widest;
        if (tagged && pick >= 2 && pick < 12) distance = 0;
        if (i == count / 2) distance = U64{1} << 60;  // too wide to share a byte with a tag
        sample += distance;
        made.samples.push_back(sample);
        made.tags.push_back(!tagged ? 0 : pick < 5 ? static_cast<U8>(random()) : random() % 16);
    }
    return made;
}

// Every answer of a reader on the first `count` items against the vector's.
void ExpectAnswers(const SampleSpool& spool, const Spooled& model, U64 count) {
    SampleSpool::Reader reader(spool);
    ASSERT_EQ(reader.Count(), count);
    const auto first = model.samples.begin();
    const auto end = model.samples.begin() + static_cast<std::ptrdiff_t>(count);
    for (U64 i = 0; i < count; ++i) {
        const SampleSpool::Item item = reader.At(i);
        ASSERT_EQ(item.sample, model.samples[i]) << "item " << i;
        ASSERT_EQ(item.tag, model.tags[i]) << "item " << i;
    }
    // Probes at, around and between the items, ascending (as a view's columns) and back.
    std::vector<U64> probes{0, ~U64{0}};
    for (U64 i = 0; i < count; i += 1 + i % 7) {
        probes.push_back(model.samples[i]);
        probes.push_back(model.samples[i] - 1);
        probes.push_back(model.samples[i] + 1);
    }
    std::sort(probes.begin(), probes.end());
    std::vector<U64> backwards(probes.rbegin(), probes.rend());
    // A fresh reader for them, and after each count the item it ends at, as a view asks.
    SampleSpool::Reader counter(spool);
    const auto expect_item = [&](U64 index) {
        if (index >= count) return;
        const SampleSpool::Item item = counter.At(index);
        ASSERT_EQ(item.sample, model.samples[index]) << "item " << index << " after a count";
        ASSERT_EQ(item.tag, model.tags[index]) << "item " << index << " after a count";
    };
    for (const std::vector<U64>* order : {&probes, &backwards}) {
        for (U64 probe : *order) {
            const U64 through = counter.CountThrough(probe);
            ASSERT_EQ(through, static_cast<U64>(std::upper_bound(first, end, probe) - first))
                << "through " << probe;
            expect_item(through);
            const U64 before = counter.CountBefore(probe);
            ASSERT_EQ(before, static_cast<U64>(std::lower_bound(first, end, probe) - first))
                << "before " << probe;
            expect_item(before);
        }
    }
}

struct SpoolCase {
    const char* name;
    bool tagged;
    U64 count;
    U64 widest;  // distances from 1 to this, besides the few very wide ones
};

const SpoolCase kCases[] = {
    {"Empty", false, 0, 10},
    {"OneTransition", false, 1, 10},
    {"OneBlockShort", false, kBlock - 1, 10},
    {"OneBlock", false, kBlock, 10},
    {"WrittenOutOnce", false, kWritten, 200},
    {"WrittenOutAndOpen", false, 3 * kWritten + kBlock + 7, 100000},
    {"Markers", true, 3 * kWritten + 5, 12},
    {"MarkersFarApart", true, 2 * kWritten + kBlock, 1 << 20},
};

class SampleSpoolCase : public ::testing::TestWithParam<SpoolCase> {};

TEST_P(SampleSpoolCase, AnswersAsTheItemsDoAfterEachCommit) {
    const SpoolCase& c = GetParam();
    SpoolDirectory directory;
    auto file = std::make_shared<host::SpoolFile>(directory.Path());
    SampleSpool spool(file, c.tagged);
    // A second spool on the file, appended to between, so that blocks interleave in it.
    SampleSpool other(file, !c.tagged);
    const Spooled model = Make(c.count, c.widest, c.tagged, 7);
    const Spooled other_model = Make(c.count, 50, !c.tagged, 8);
    std::mt19937_64 random(9);
    U64 done = 0;
    while (done < c.count) {
        const U64 run = std::min(c.count - done, 1 + random() % (3 * kBlock));
        for (U64 i = done; i < done + run; ++i) {
            spool.Append(model.samples[i], model.tags[i]);
            other.Append(other_model.samples[i], other_model.tags[i]);
        }
        // Appended, not committed: readers do not see it.
        ExpectAnswers(spool, model, done);
        done += run;
        spool.Commit();
        other.Commit();
        ExpectAnswers(spool, model, done);
    }
    ExpectAnswers(spool, model, c.count);
    ExpectAnswers(other, other_model, c.count);
}

INSTANTIATE_TEST_SUITE_P(Spools, SampleSpoolCase, ::testing::ValuesIn(kCases),
                         test_support::CaseName());

TEST(SampleSpoolTest, ReadersSeeWhatIsCommittedWhileTheWriterAppends) {
    SpoolDirectory directory;
    const U64 count = 6 * kWritten + 123;
    const Spooled model = Make(count, 30, true, 11);
    SampleSpool spool(std::make_shared<host::SpoolFile>(directory.Path()), true);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::mt19937_64 random(12);
        for (U64 i = 0; i < count; ++i) {
            spool.Append(model.samples[i], model.tags[i]);
            if (random() % 64 == 0) {
                spool.Commit();
                std::this_thread::yield();
            }
        }
        spool.Commit();
        done.store(true);
    });
    std::vector<std::thread> readers;
    std::atomic<U64> failures{0};
    for (unsigned r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937_64 random(20 + r);
            for (bool last = false; !last;) {
                last = done.load();
                SampleSpool::Reader reader(spool);
                const U64 seen = reader.Count();
                for (int probe = 0; probe < 200 && seen > 0; ++probe) {
                    const U64 i = random() % seen;
                    const U64 through = static_cast<U64>(
                        std::upper_bound(model.samples.begin(),
                                         model.samples.begin() + static_cast<std::ptrdiff_t>(seen),
                                         model.samples[i]) -
                        model.samples.begin());
                    if (reader.At(i).sample != model.samples[i] ||
                        reader.At(i).tag != model.tags[i] ||
                        reader.CountThrough(model.samples[i]) != through) {
                        failures.fetch_add(1);
                    }
                }
            }
        });
    }
    writer.join();
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(failures.load(), 0u);
    ExpectAnswers(spool, model, count);
}

// The file has no name from the start: nothing is left, however the program ends.
TEST(SampleSpoolTest, TheFileLeavesNoName) {
    SpoolDirectory directory;
    SampleSpool spool(std::make_shared<host::SpoolFile>(directory.Path()), false);
    for (U64 i = 0; i < kWritten; ++i) spool.Append(i * 3);
    spool.Commit();
    EXPECT_TRUE(directory.Dir().Entries().empty());
    EXPECT_EQ(spool.Written(), kWritten);
}

}  // namespace
