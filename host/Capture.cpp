/*
 * Carries a capture's growth from its one writer to waiting readers. PublishSamples and Finish
 * update the counts and wake whoever sleeps in WaitForMore, which checks them again under the same
 * mutex. Fail stores its message and then ends the capture through Finish.
 */
#include "host/Capture.h"

namespace host {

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

void Capture::PublishSamples(U64 count) {
    // Transitions go first: a reader that acquires the new count must find every transition below
    // it published.
    for (auto& line : mLines) line->edges.Publish();
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mKnownSamples.store(count, std::memory_order_release);
    }
    mWaitCv.notify_all();
}

void Capture::Finish(U64 total) {
    for (auto& line : mLines) line->edges.Publish();
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mKnownSamples.store(total, std::memory_order_release);
        // Stored after the total, so a reader that sees the end also sees the final count.
        mFinished.store(true, std::memory_order_release);
    }
    mWaitCv.notify_all();
}

void Capture::Fail(std::string message) {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        mFailure = std::move(message);
    }
    // The mutex is released by now, as Finish locks it again.
    Finish(KnownSamples());
}

std::string Capture::FailureMessage() const {
    std::lock_guard<std::mutex> lock(mWaitMutex);
    return mFailure;
}

void Capture::WaitForMore(U32 line, U64 published_edges, U64 known_samples,
                          const std::atomic<bool>* stop) const {
    std::unique_lock<std::mutex> lock(mWaitMutex);
    mWaitCv.wait(lock, [&] {
        return Finished() || KnownSamples() > known_samples ||
               mLines[line]->edges.Published() > published_edges ||
               (stop != nullptr && stop->load(std::memory_order_acquire));
    });
}

// Passing through the mutex ensures that a reader which saw `stop` unset is already waiting when
// the notification comes.
void Capture::WakeReaders() const {
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mWaitCv.notify_all();
}

U64 Capture::BytesUsed() const {
    U64 total = 0;
    for (const auto& line : mLines) total += line->edges.BytesUsed();
    return total;
}

}  // namespace host
