#include "host/Capture.h"

#include <stdexcept>

namespace host {

void EdgeStore::Append(U64 sample) {
    const U64 offset = mWritten & (kBlockSize - 1);
    if (offset == 0) {
        auto block = std::make_unique<U64[]>(kBlockSize);
        mTail = block.get();
        std::lock_guard<std::mutex> lock(mBlocksMutex);
        mBlocks.push_back(std::move(block));
    }
    mTail[offset] = sample;
    mLast = sample;
    ++mWritten;
}

const U64* EdgeStore::Block(U64 block_index) const {
    std::lock_guard<std::mutex> lock(mBlocksMutex);
    return mBlocks[block_index].get();
}

U64 EdgeStore::BytesUsed() const {
    std::lock_guard<std::mutex> lock(mBlocksMutex);
    return mBlocks.size() * kBlockSize * sizeof(U64) + mBlocks.capacity() * sizeof(void*);
}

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
    mWaitCv.wait(lock, [&] {
        return Finished() || KnownSamples() > known_samples ||
               mLines[line]->edges.Published() > published_edges ||
               (stop != nullptr && stop->load(std::memory_order_acquire));
    });
}

void Capture::WakeReaders() const {
    { std::lock_guard<std::mutex> lock(mWaitMutex); }
    mWaitCv.notify_all();
}

U64 Capture::BytesUsed() const {
    U64 total = 0;
    for (const auto& line : mLines) total += line->edges.BytesUsed();
    return total;
}

BitState LevelAt(const Capture& capture, U32 line, U64 sample) {
    const EdgeStore& edges = capture.Edges(line);
    // Count transitions at or before `sample` by binary search.
    U64 lo = 0, hi = edges.Published();
    while (lo < hi) {
        const U64 mid = lo + (hi - lo) / 2;
        if (edges.At(mid) <= sample) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const BitState initial = capture.InitialLevel(line);
    return (lo & 1) ? Invert(initial) : initial;
}

std::shared_ptr<Capture> MakeCapture(U32 sample_rate, U64 sample_count,
                                     const std::vector<LineSpec>& lines) {
    std::vector<LineInfo> infos;
    for (const auto& l : lines) infos.push_back({l.name, l.initial_level});
    auto capture = std::make_shared<Capture>(sample_rate, std::move(infos));
    for (U32 i = 0; i < lines.size(); ++i) {
        U64 previous = 0;
        bool first = true;
        for (U64 t : lines[i].transitions) {
            if (t == 0 || (!first && t <= previous) || t >= sample_count) {
                throw std::invalid_argument("transitions must be ascending and inside the capture");
            }
            capture->AddTransition(i, t);
            previous = t;
            first = false;
        }
    }
    capture->Finish(sample_count);
    return capture;
}

}  // namespace host
