// The host's line model. A captured line is its level at sample 0 plus the ascending
// sample numbers of its transitions (an EdgeStore); a capture is its lines, a sample rate
// and a sample count. Memory grows with the number of transitions, never with the number
// of samples.
//
// A capture may keep only a part of what is written to it (SetBounds): it then begins at
// its first sample, where each line's level is its initial level, and ends after its last;
// sample numbers stay those of the whole.
//
// A capture may be filled while it is read: a writer (a file reader on its own thread)
// appends transitions and publishes how many samples it has read; readers (the worker's
// cursors) see what is published and wait for more until the capture is finished.
//
// A capture that is decoded once, forward, need not keep what its cursors have passed: each
// line has a keeping (EdgeStore::Keeping), everything by default. With a window set, the
// writer also waits in PublishSamples while the transitions kept ahead of the cursors take
// more than the window, so that reading does not run ahead of decoding without bound. It
// goes on while some cursor waits for data (a clock that pauses while other lines toggle
// would otherwise stop the decode), once the cursors that came have all left (the worker
// ended), and once the window is opened (OpenWindow: the owner gives up on the decode).
//
// What a capture keeps of each line is chosen when it is made (LineSelection.h): the lines
// that someone reads keep their transitions; the others may keep only their count, or
// nothing but their name, so that a file of a million lines costs what the few read cost.
// A line that keeps no transitions reads as having none.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/model/EdgeStore.h"
#include "host/model/LineNames.h"
#include "host/model/LineSelection.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

// A line as a capture starts: its name and its level at sample 0.
struct LineInfo {
    std::string name;
    BitState initial_level = BIT_LOW;
};

// The first and the last sample that a capture keeps.
struct SampleBounds {
    U64 first = 0;
    U64 last = 0;
};

// Told by the writer's thread of every publish (Capture::SetPublishWatcher): before it,
// with the transitions written for it not yet visible to readers, and after it; and of the
// end (on the writer's or the failing thread), with the last transitions published and
// the capture not yet finished, so that no decode of it can end before the watcher has
// seen them.
class PublishWatcher {
  public:
    virtual ~PublishWatcher() = default;
    // `count` samples are about to be declared read.
    virtual void BeforePublish(U64 count) = 0;
    virtual void AfterPublish() = 0;
    // The capture is about to be finished.
    virtual void BeforeFinish() {}
};

// Thrown to the writer by PublishSamples once the last sample that the capture keeps is
// read: the capture is finished, and reading ends there.
struct LastSampleReached {};

class Capture {
  public:
    // Every line keeps its transitions.
    Capture(U32 sample_rate, std::vector<LineInfo> lines);
    // The lines that `names` lists, each keeping what `selection` says, from the level that
    // `initial_level` gives (asked once for each line that keeps anything).
    Capture(U32 sample_rate, std::shared_ptr<const LineNames> names, const LineSelection& selection,
            const std::function<BitState(U32)>& initial_level);
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    U32 SampleRate() const { return mSampleRate; }
    U64 TriggerSample() const { return mTriggerSample; }
    void SetTriggerSample(U64 s) { mTriggerSample = s; }
    U32 LineCount() const { return mNames->Count(); }
    std::string LineName(U32 line) const { return mNames->Name(line); }
    const LineNames& Names() const { return *mNames; }
    // What the line keeps (LineSelection.h).
    LineKeeping Kept(U32 line) const;
    // The lines that keep their transitions, ascending.
    const std::vector<U32>& LinesWithTransitions() const { return mStoredLines; }
    // The level at FirstSample(); final once KnownSamples() is past it or the capture is
    // finished. Low for a line that keeps nothing.
    BitState InitialLevel(U32 line) const;
    // The line's transitions; none for a line that does not keep them.
    const EdgeStore& Edges(U32 line) const {
        const Line* kept = mLines[line].get();
        return kept != nullptr ? kept->edges : mNoEdges;
    }
    // How many transitions the line has, also one that only counts them; final once the
    // capture is finished. 0 for a line that keeps nothing.
    U64 TransitionCount(U32 line) const;
    // Index of the line with this name, or -1.
    int FindLine(const std::string& name) const;

    // What each line that keeps its transitions keeps of what its cursors passed; may
    // change while the writer runs (see EdgeStore::SetKeeping).
    void SetKeeping(U32 line, EdgeStore::Keeping keeping) {
        if (Line* kept = mLines[line].get()) kept->edges.SetKeeping(keeping);
    }
    // The most bytes of transitions that the writer keeps ahead of the cursors before it
    // waits for them; 0 (the default) for no bound.
    void SetWindow(U64 bytes) { mWindow.store(bytes, std::memory_order_relaxed); }
    // The writer waits no more for the cursors (for an owner that ends reading, or was
    // never going to decode); any thread.
    void OpenWindow();
    // Keeps samples `first` to `last` (inclusive) of what the writer writes and drops the rest: the
    // transitions up to `first` only set the lines' levels there, and the capture finishes
    // once `last` is read. Set before anything is written.
    void SetBounds(const SampleBounds& bounds);
    // The sample at which the capture begins: 0 unless bounds are set.
    U64 FirstSample() const { return mFirst; }
    // Called on the writer's thread around each PublishSamples; none by default. Any
    // thread, while the writer runs: a publish under way keeps the watcher it began with.
    // Watching changes nothing the capture holds, so a reader of it may set one.
    void SetPublishWatcher(std::shared_ptr<PublishWatcher> watcher) const;

    // --- writer side (one thread) ---
    // Appends a transition at `sample` to `line`; ascending per line, and at or after the
    // samples already published. A line that keeps no transitions counts it, or drops it.
    void AddTransition(U32 line, U64 sample) {
        Line* kept = mLines[line].get();
        if (kept != nullptr && sample - mKeepFrom < mKeepCount) {
            kept->edges.Append(sample);
        } else {
            AddOutsideBounds(line, sample);
        }
    }
    // Appends transitions at `offset + samples[i]` to `line`, as AddTransition does for each.
    void AddTransitions(U32 line, const U32* samples, std::size_t count, U64 offset) {
        if (count == 0) return;
        Line* kept = mLines[line].get();
        if (kept != nullptr && offset + samples[0] - mKeepFrom < mKeepCount &&
            offset + samples[count - 1] - mKeepFrom < mKeepCount) {
            kept->edges.AppendRun(samples, count, offset);
        } else if (kept != nullptr || !mCounts.empty()) {
            for (std::size_t i = 0; i < count; ++i) AddTransition(line, offset + samples[i]);
        }
    }
    // Makes the transitions added so far visible and declares samples [0, count) read.
    // Once that reaches past the last sample that the capture keeps, it finishes the
    // capture and throws LastSampleReached.
    void PublishSamples(U64 count);
    // The capture holds `total` samples (fewer when its bounds end before) and nothing
    // more will come.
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
    // `published_edges` transitions, the capture is finished, or `stop` is set. While it
    // waits, the writer does not wait for the window.
    void WaitForMore(U32 line, U64 published_edges, U64 known_samples,
                     const std::atomic<bool>* stop) const;
    // Wakes all waiting readers (used when a worker is asked to stop), and the writer.
    void WakeReaders() const;

    // A cursor's position on its line, for what the line keeps (EdgeStore::Mark). Attach
    // is false when the line's first transitions are no longer kept. Detach wakes the
    // writer, which no longer waits for that cursor.
    bool AttachReader(U32 line, EdgeStore::Mark& mark) const { return Edges(line).Attach(mark); }
    // A mark at `group` of the line's transitions; false when that group was released.
    bool AttachReaderAt(U32 line, EdgeStore::Mark& mark, U64 group) const {
        return Edges(line).AttachAt(mark, group);
    }
    void DetachReader(U32 line, EdgeStore::Mark& mark) const;

    // Total bytes of transition storage.
    U64 BytesUsed() const;

  private:
    struct Line {
        BitState initial_level = BIT_LOW;
        EdgeStore edges;
    };
    // Releases what the lines need not keep and, with a window, waits while too much is
    // kept ahead of the cursors.
    void KeepWithinWindow();
    // A transition outside the bounds, or on a line that keeps no transitions.
    void AddOutsideBounds(U32 line, U64 sample);

    U32 mSampleRate;
    U64 mTriggerSample = 0;
    std::shared_ptr<const LineNames> mNames;
    // One entry per line: null for a line that keeps no transitions.
    std::vector<std::unique_ptr<Line>> mLines;
    std::vector<U32> mStoredLines;  // the lines with an entry, ascending
    // When the lines without an entry count their transitions: one count and one level a
    // line (else none); the writer's, read once the capture is finished.
    std::vector<U64> mCounts;
    std::vector<U8> mCountedLevels;
    // What a line that keeps no transitions reads.
    EdgeStore mNoEdges;
    // Kept transitions lie at samples mKeepFrom to mKeepFrom + mKeepCount - 1: one
    // comparison on the writer's path. Without bounds that is every sample but the last.
    U64 mKeepFrom = 0;
    U64 mKeepCount = ~U64{0};
    bool mBounded = false;
    U64 mFirst = 0;
    U64 mEnd = ~U64{0};  // one past the last sample kept
    std::atomic<U64> mKnownSamples{0};
    std::atomic<bool> mFinished{false};
    mutable std::mutex mWaitMutex;
    mutable std::condition_variable mWaitCv;
    std::string mFailure;
    std::atomic<U64> mWindow{0};
    mutable std::mutex mWatcherMutex;
    mutable std::shared_ptr<PublishWatcher> mWatcher;
    // Under mWaitMutex: whether a cursor waits for samples not published yet.
    bool CursorStarved() const;

    // Under mWaitMutex: the samples known to each cursor waiting in WaitForMore, and the
    // writer's wait for room.
    mutable std::vector<U64> mWaitingAt;
    bool mWindowOpen = false;
    mutable std::condition_variable mRoomCv;
};

}  // namespace host
