// The host's line model. A captured line is its level at sample 0 plus the ascending
// sample numbers of its transitions; a capture is its lines, a sample rate and a sample
// count. Memory grows with the number of transitions, never with the number of samples.
//
// A capture may be filled while it is read: a writer (a file reader on its own thread)
// appends transitions and publishes how many samples it has read; readers (the worker's
// cursors) see what is published and wait for more until the capture is finished.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/AnalyzerTypes.h"
#include "host/AppendOnlyBlocks.h"
#include "host/Varint.h"

namespace host {

// Transitions of one line, compactly: in groups of kGroupSize, each group holds its first
// sample whole and the distances from each transition to the next as varints (Varint.h: a
// distance below 128 samples takes one byte). Groups and codes live in blocks that never
// move, so readers keep valid addresses while the writer appends, and readers take no lock.
// Only the writer appends; readers read indexes below the published count.
class EdgeStore {
    static constexpr std::size_t kCacheLine = 64;

  public:
    static constexpr unsigned kGroupBits = 6;
    static constexpr U64 kGroupSize = U64{1} << kGroupBits;
    // Transitions per block of group headers.
    static constexpr unsigned kBlockBits = 14;
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;

    struct Group {
        U64 first;        // sample of the group's first transition
        const U8* codes;  // distances to the group's later transitions
    };

    EdgeStore() = default;
    EdgeStore(const EdgeStore&) = delete;
    EdgeStore& operator=(const EdgeStore&) = delete;

    // Writer side. Samples must be strictly ascending; Append does not publish.
    void Append(U64 sample) {
        const U64 distance = sample - mLast;
        if ((mWritten & (kGroupSize - 1)) != 0 && distance < 0x80) {
            *mCode++ = static_cast<U8>(distance);
            mLast = sample;
            ++mWritten;
            return;
        }
        AppendSlow(sample);
    }
    void Publish() { mPublished.store(mWritten, std::memory_order_release); }
    U64 Written() const { return mWritten; }
    // Last appended sample; only meaningful when Written() > 0.
    U64 Last() const { return mLast; }

    // Reader side.
    U64 Published() const { return mPublished.load(std::memory_order_acquire); }
    const Group& GroupAt(U64 group_index) const { return mGroups.At(group_index); }

    // Reads transitions in order, from any index below the published count.
    class Reader {
      public:
        explicit Reader(const EdgeStore& store) : mStore(&store) {}
        // Index of the transition that Read() gives next.
        U64 Position() const { return mPosition; }
        // Moves to transition `index` (at most the published count); O(kGroupSize).
        void Seek(U64 index);
        // The sample of transition Position(), which must be below the published count;
        // moves to the next one.
        U64 Read() {
            if ((mPosition & (kGroupSize - 1)) == 0) {
                const Group& group = mStore->GroupAt(mPosition >> kGroupBits);
                mSample = group.first;
                mCode = group.codes;
            } else {
                mSample += ReadVarint(mCode);
            }
            ++mPosition;
            return mSample;
        }

      private:
        const EdgeStore* mStore;
        U64 mPosition = 0;
        U64 mSample = 0;
        const U8* mCode = nullptr;
    };

    // Any thread, for indexes below Published(); O(kGroupSize).
    U64 At(U64 index) const;
    // How many of the first `count` transitions (count at most Published()) lie at or
    // before `sample`; O(log count).
    U64 CountThrough(U64 sample, U64 count) const;

    // Bytes held, for memory accounting; any thread.
    U64 BytesUsed() const;

  private:
    void AppendSlow(U64 sample);

    // What readers read and what the writer changes at every transition lie on cache
    // lines of their own, so that a reader does not stall on the writer's stores.
    AppendOnlyBlocks<Group, kBlockBits - kGroupBits> mGroups;
    alignas(kCacheLine) std::atomic<U64> mPublished{0};
    alignas(kCacheLine) U8* mCode = nullptr;  // writer's next code byte
    U8* mCodeEnd = nullptr;
    U64 mWritten = 0;
    U64 mLast = 0;
    std::vector<std::unique_ptr<U8[]>> mCodeBlocks;
    std::atomic<U64> mCodeBytes{0};
};

struct LineInfo {
    std::string name;
    BitState initial_level = BIT_LOW;
};

class Capture {
  public:
    Capture(U32 sample_rate, std::vector<LineInfo> lines);
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    U32 SampleRate() const { return mSampleRate; }
    U64 TriggerSample() const { return mTriggerSample; }
    void SetTriggerSample(U64 s) { mTriggerSample = s; }
    U32 LineCount() const { return static_cast<U32>(mLines.size()); }
    const std::string& LineName(U32 line) const { return mLines[line]->info.name; }
    BitState InitialLevel(U32 line) const { return mLines[line]->info.initial_level; }
    const EdgeStore& Edges(U32 line) const { return mLines[line]->edges; }
    // Index of the line with this name, or -1.
    int FindLine(const std::string& name) const;

    // --- writer side (one thread) ---
    // Appends a transition at `sample` to `line`; ascending per line, and at or after the
    // samples already published.
    void AddTransition(U32 line, U64 sample) { mLines[line]->edges.Append(sample); }
    // Makes the transitions added so far visible and declares samples [0, count) read.
    void PublishSamples(U64 count);
    // The capture holds `total` samples and nothing more will come.
    void Finish(U64 total);
    // The reader failed; waiting readers stop as at the end of data.
    void Fail(std::string message);

    // --- reader side (any thread) ---
    U64 KnownSamples() const { return mKnownSamples.load(std::memory_order_acquire); }
    bool Finished() const { return mFinished.load(std::memory_order_acquire); }
    // Sample count; only final once Finished().
    U64 SampleCount() const { return KnownSamples(); }
    std::string FailureMessage() const;

    // Blocks until more is published than `known_samples`, the line has more than
    // `published_edges` transitions, the capture is finished, or `stop` is set.
    void WaitForMore(U32 line, U64 published_edges, U64 known_samples,
                     const std::atomic<bool>* stop) const;
    // Wakes all waiting readers (used when a worker is asked to stop).
    void WakeReaders() const;

    // Total bytes of transition storage.
    U64 BytesUsed() const;

  private:
    struct Line {
        LineInfo info;
        EdgeStore edges;
    };
    U32 mSampleRate;
    U64 mTriggerSample = 0;
    std::vector<std::unique_ptr<Line>> mLines;
    std::atomic<U64> mKnownSamples{0};
    std::atomic<bool> mFinished{false};
    mutable std::mutex mWaitMutex;
    mutable std::condition_variable mWaitCv;
    std::string mFailure;
};

// Level of a line at a sample of a finished (or sufficiently published) capture; for
// tests, writers and tools, not for the decoding path.
BitState LevelAt(const Capture& capture, U32 line, U64 sample);

// Builds a finished capture from levels and transitions known up front (tests, simulations).
struct LineSpec {
    std::string name;
    BitState initial_level = BIT_LOW;
    std::vector<U64> transitions;
};
std::shared_ptr<Capture> MakeCapture(U32 sample_rate, U64 sample_count,
                                     const std::vector<LineSpec>& lines);

}  // namespace host
