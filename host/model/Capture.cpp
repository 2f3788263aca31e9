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

Capture::Capture(U32 sample_rate, std::vector<LineInfo> lines) : mSampleRate(sample_rate) {
    mLines.reserve(lines.size());
    for (auto& info : lines) {
        auto line = std::make_unique<Line>();
        line->info = std::move(info);
        mLines.push_back(std::move(line));
    }
}

int Capture::FindLine(const std::string& name) const {
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (mLines[i]->info.name == name) return static_cast<int>(i);
    }
    return -1;
}

void Capture::SetBounds(const SampleBounds& bounds) {
    const U64 first = bounds.first;
    const U64 last = bounds.last;
    mBounded = true;
    mFirst = first;
    mEnd = last == ~U64{0} ? last : last + 1;
    mKeepFrom = first + 1;
    mKeepCount = last - first;
}

void Capture::AddOutsideBounds(U32 line, U64 sample) {
    if (!mBounded) {
        mLines[line]->edges.Append(sample);
    } else if (sample <= mFirst) {
        // Before the capture begins a transition only changes the level it begins with.
        BitState& level = mLines[line]->info.initial_level;
        level = Invert(level);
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
        watcher = mWatcher;
    }
    if (watcher) watcher->BeforePublish(count);
    for (auto& line : mLines) line->edges.Publish();
    {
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
        for (auto& line : mLines) held += line->edges.Release();
        const U64 window = mWindow.load(std::memory_order_relaxed);
        if (window == 0 || held <= window) return;
        // Cursors that have not come yet will need all that is held; cursors that came and
        // left need nothing more.
        bool marked = false, ever_marked = false;
        for (auto& line : mLines) {
            marked = marked || line->edges.Marked();
            ever_marked = ever_marked || line->edges.EverMarked();
        }
        if (!marked && ever_marked) return;
        std::unique_lock<std::mutex> lock(mWaitMutex);
        if (mWindowOpen || CursorStarved()) return;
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
    for (auto& line : mLines) line->edges.Publish();
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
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
               mLines[line]->edges.Published() > published_edges ||
               (stop != nullptr && stop->load(std::memory_order_acquire));
    };
    if (ready()) return;
    mWaitingAt.push_back(known_samples);
    mRoomCv.notify_all();
    mWaitCv.wait(lock, ready);
    mWaitingAt.erase(std::find(mWaitingAt.begin(), mWaitingAt.end(), known_samples));
}

bool Capture::CursorStarved() const {
    // A cursor woken by the last publication has not left its wait yet, but is not starved.
    const U64 known = KnownSamples();
    return std::any_of(mWaitingAt.begin(), mWaitingAt.end(),
                       [known](U64 waited_at) { return waited_at >= known; });
}

void Capture::WakeReaders() const {
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mWaitCv.notify_all();
    mRoomCv.notify_all();
}

void Capture::DetachReader(U32 line, EdgeStore::Mark& mark) const {
    mLines[line]->edges.Detach(mark);
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mRoomCv.notify_all();
}

U64 Capture::BytesUsed() const {
    U64 total = 0;
    for (const auto& line : mLines) total += line->edges.BytesUsed();
    return total;
}

}  // namespace host
