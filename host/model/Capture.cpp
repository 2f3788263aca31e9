/*
 * Passes transitions from one writer to readers that wait for them, and holds the writer back when
 * it runs too far ahead. A publish makes the stored lines' edges visible, then raises the sample
 * count and wakes the readers, and last frees what the cursors have passed, waiting for room if a
 * window is set. mWaitMutex covers the waiting list, the failure text and the window flag; the
 * watcher has its own mutex and is called with neither held. Reaching the last kept sample and
 * failing both end in Finish.
 */
#include "host/model/Capture.h"

#include <algorithm>
#include <chrono>

namespace host {

namespace {

// How often a writer that waits for room looks again at how far the cursors have come.
// They do not wake it as they move (that would cost them at every group of transitions);
// a window holds tens of milliseconds of decoding, so a look every millisecond keeps the
// reader close behind.
constexpr auto kRoomPoll = std::chrono::milliseconds(1);

}  // namespace

namespace {

std::shared_ptr<const LineNames> NamesOf(const std::vector<LineInfo>& lines) {
    std::vector<std::string> names;
    names.reserve(lines.size());
    for (const LineInfo& line : lines) names.push_back(line.name);
    return std::make_shared<NameList>(std::move(names));
}

}  // namespace

// The lambda may borrow `lines` because the delegated constructor asks for levels only while it
// runs and does not store the function.
Capture::Capture(U32 sample_rate, std::vector<LineInfo> lines)
    : Capture(sample_rate, NamesOf(lines), LineSelection{},
              [&lines](U32 line) { return lines[line].initial_level; }) {}

Capture::Capture(U32 sample_rate, std::shared_ptr<const LineNames> names,
                 const LineSelection& selection, const std::function<BitState(U32)>& initial_level)
    : mSampleRate(sample_rate), mNames(std::move(names)) {
    const U32 count = mNames->Count();
    mLines.resize(count);
    const auto keep = [&](U32 line) {
        // A selection may name a line twice; the repeat must not replace the Line or ask for its
        // level again.
        if (mLines[line]) return;
        mLines[line] = std::make_unique<Line>();
        mLines[line]->initial_level = initial_level(line);
    };
    if (selection.rest == LineKeeping::Transitions) {
        for (U32 line = 0; line < count; ++line) keep(line);
    } else {
        for (U32 line : selection.transitions) {
            if (line < count) keep(line);
        }
    }
    // Walking by index gives ascending order, whatever the order of the selection.
    for (U32 line = 0; line < count; ++line) {
        if (mLines[line]) mStoredLines.push_back(line);
    }
    if (selection.rest == LineKeeping::Count) {
        // Both vectors are indexed by line number, so they span all lines. Elsewhere an empty
        // mCounts is the sign that lines without an entry keep nothing.
        mCounts.assign(count, 0);
        mCountedLevels.assign(count, BIT_LOW);
        for (U32 line = 0; line < count; ++line) {
            if (!mLines[line]) mCountedLevels[line] = static_cast<U8>(initial_level(line));
        }
    }
}

LineKeeping Capture::Kept(U32 line) const {
    if (mLines[line]) return LineKeeping::Transitions;
    return mCounts.empty() ? LineKeeping::Nothing : LineKeeping::Count;
}

BitState Capture::InitialLevel(U32 line) const {
    if (const Line* kept = mLines[line].get()) return kept->initial_level;
    return mCounts.empty() ? BIT_LOW : static_cast<BitState>(mCountedLevels[line]);
}

U64 Capture::TransitionCount(U32 line) const {
    if (const Line* kept = mLines[line].get()) return kept->edges.Published();
    return mCounts.empty() ? 0 : mCounts[line];
}

int Capture::FindLine(const std::string& name) const {
    for (U32 line = 0; line < LineCount(); ++line) {
        if (mNames->Name(line) == name) return static_cast<int>(line);
    }
    return -1;
}

void Capture::SetBounds(const SampleBounds& bounds) {
    const U64 first = bounds.first;
    const U64 last = bounds.last;
    mBounded = true;
    mFirst = first;
    // One past ~0 would wrap to 0, and the first publish would then finish the capture.
    mEnd = last == ~U64{0} ? last : last + 1;
    // A transition at `first` belongs to the starting level, so keeping begins one later. Bounds
    // 100 to 200 give mKeepFrom 101 and mKeepCount 100, which accepts 101 to 200; sample 100 wraps
    // to a huge difference and fails the same comparison.
    mKeepFrom = first + 1;
    mKeepCount = last - first;
}

void Capture::AddOutsideBounds(U32 line, U64 sample) {
    Line* kept = mLines[line].get();
    if (kept == nullptr) {
        if (mCounts.empty()) return;
        if (sample - mKeepFrom < mKeepCount || !mBounded) {
            ++mCounts[line];
        } else if (sample <= mFirst) {
            mCountedLevels[line] ^= 1;
        }
    } else if (!mBounded) {
        // Without bounds, the one sample that the writer's quick comparison turns away is ~0, and
        // it is appended here.
        kept->edges.Append(sample);
    } else if (sample <= mFirst) {
        // Before the capture begins a transition only changes the level it begins with.
        kept->initial_level = Invert(kept->initial_level);
    }
}

void Capture::PublishSamples(U64 count) {
    if (count >= mEnd) {
        Finish(mEnd);
        throw LastSampleReached{};
    }
    std::shared_ptr<PublishWatcher> watcher;
    {
        std::lock_guard<std::mutex> lock(mWatcherMutex);
        // The copy keeps the watcher alive through both calls even if it is replaced meanwhile.
        watcher = mWatcher;
    }
    if (watcher) watcher->BeforePublish(count);
    // Edges go before the count, so a reader that acquires the new count finds the transitions
    // below it.
    for (U32 line : mStoredLines) mLines[line]->edges.Publish();
    {
        // Storing under the mutex keeps a reader from testing the old count and then going to
        // sleep after the notification.
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mKnownSamples.store(count, std::memory_order_release);
    }
    mWaitCv.notify_all();
    if (watcher) watcher->AfterPublish();
    KeepWithinWindow();
}

void Capture::SetPublishWatcher(std::shared_ptr<PublishWatcher> watcher) const {
    std::lock_guard<std::mutex> lock(mWatcherMutex);
    mWatcher = std::move(watcher);
}

void Capture::KeepWithinWindow() {
    for (;;) {
        U64 held = 0;
        for (U32 line : mStoredLines) held += mLines[line]->edges.Release();
        const U64 window = mWindow.load(std::memory_order_relaxed);
        if (window == 0 || held <= window) return;
        // Cursors that have not come yet will need all that is held; cursors that came and
        // left need nothing more.
        bool marked = false, ever_marked = false;
        for (U32 line : mStoredLines) {
            marked = marked || mLines[line]->edges.Marked();
            ever_marked = ever_marked || mLines[line]->edges.EverMarked();
        }
        if (!marked && ever_marked) return;
        std::unique_lock<std::mutex> lock(mWaitMutex);
        if (mWindowOpen || CursorStarved()) return;
        // The marks were read before the lock was taken, so a cursor leaving in between may notify
        // nobody; the timed wait makes the loop look again.
        mRoomCv.wait_for(lock, kRoomPoll);
    }
}

void Capture::OpenWindow() {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mWindowOpen = true;
    }
    mRoomCv.notify_all();
}

void Capture::Finish(U64 total) {
    if (total > mEnd) total = mEnd;
    for (U32 line : mStoredLines) mLines[line]->edges.Publish();
    std::shared_ptr<PublishWatcher> watcher;
    {
        std::lock_guard<std::mutex> lock(mWatcherMutex);
        watcher = mWatcher;
    }
    if (watcher) watcher->BeforeFinish();
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        // The count is stored before the flag, so whoever sees the capture finished reads its
        // final count.
        mKnownSamples.store(total, std::memory_order_release);
        mFinished.store(true, std::memory_order_release);
    }
    mWaitCv.notify_all();
}

void Capture::Fail(std::string message) {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mFailure = std::move(message);
    }
    // The message is in place before the end becomes visible, and the lock is dropped because
    // Finish takes it again.
    Finish(KnownSamples());
}

std::string Capture::FailureMessage() const {
    std::lock_guard<std::mutex> lock(mWaitMutex);
    return mFailure;
}

void Capture::WaitForMore(U32 line, U64 published_edges, U64 known_samples,
                          const std::atomic<bool>* stop) const {
    std::unique_lock<std::mutex> lock(mWaitMutex);
    const auto ready = [&] {
        return Finished() || KnownSamples() > known_samples ||
               Edges(line).Published() > published_edges ||
               (stop != nullptr && stop->load(std::memory_order_acquire));
    };
    if (ready()) return;
    // Listing the position before waking the writer lets it see a starved cursor and go on
    // reading; the wait below gives up the mutex it needs for that.
    mWaitingAt.push_back(known_samples);
    mRoomCv.notify_all();
    mWaitCv.wait(lock, ready);
    // Several cursors may wait at the same count. Equal entries are interchangeable, so erasing
    // one leaves the right number.
    mWaitingAt.erase(std::find(mWaitingAt.begin(), mWaitingAt.end(), known_samples));
}

bool Capture::CursorStarved() const {
    // A cursor woken by the last publication has not left its wait yet, but is not starved.
    const U64 known = KnownSamples();
    // A cursor that waited at 500 is starved while 500 samples are known; once 800 are, its
    // leftover entry no longer counts.
    return std::any_of(mWaitingAt.begin(), mWaitingAt.end(),
                       [known](U64 waited_at) { return waited_at >= known; });
}

// A stop flag is set without the mutex. Passing through it first lets a reader that has just
// tested the flag reach its sleep, where the notification finds it.
void Capture::WakeReaders() const {
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mWaitCv.notify_all();
    mRoomCv.notify_all();
}

void Capture::DetachReader(U32 line, EdgeStore::Mark& mark) const {
    Edges(line).Detach(mark);
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mRoomCv.notify_all();
}

U64 Capture::BytesUsed() const {
    U64 total = 0;
    for (U32 line : mStoredLines) total += mLines[line]->edges.BytesUsed();
    return total;
}

}  // namespace host
