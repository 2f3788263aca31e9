#include "host/Capture.h"

#include <stdexcept>

namespace host {

namespace {

// Bytes of each block of distance codes. A group's codes never straddle two blocks.
constexpr std::size_t kCodeBlockBytes = std::size_t{1} << 16;
// The longest code of one distance (64 bits, seven a byte) and of a whole group.
constexpr std::size_t kMaxCodeBytes = 10;
constexpr std::size_t kMaxGroupCodeBytes = (EdgeStore::kGroupSize - 1) * kMaxCodeBytes;

}  // namespace

void EdgeStore::AppendSlow(U64 sample) {
    if ((mWritten & (kGroupSize - 1)) == 0) {
        if (static_cast<std::size_t>(mCodeEnd - mCode) < kMaxGroupCodeBytes) {
            mCodeBlocks.push_back(std::unique_ptr<U8[]>(new U8[kCodeBlockBytes]));
            mCode = mCodeBlocks.back().get();
            mCodeEnd = mCode + kCodeBlockBytes;
            mCodeBytes.fetch_add(kCodeBlockBytes, std::memory_order_relaxed);
        }
        mGroups.Slot(mWritten >> kGroupBits) = Group{sample, mCode};
    } else {
        PutVarint(sample - mLast, [this](U8 byte) { *mCode++ = byte; });
    }
    mLast = sample;
    ++mWritten;
}

void EdgeStore::Reader::Seek(U64 index) {
    mPosition = index & ~(kGroupSize - 1);
    while (mPosition < index) Read();
}

U64 EdgeStore::At(U64 index) const {
    Reader reader(*this);
    reader.Seek(index);
    return reader.Read();
}

U64 EdgeStore::CountThrough(U64 sample, U64 count) const {
    if (count == 0 || GroupAt(0).first > sample) return 0;
    // The last group whose first transition lies at or before `sample`.
    U64 lo = 0, hi = (count - 1) >> kGroupBits;
    while (lo < hi) {
        const U64 mid = lo + (hi - lo + 1) / 2;
        if (GroupAt(mid).first <= sample) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    Reader reader(*this);
    reader.Seek(lo << kGroupBits);
    while (reader.Position() < count) {
        const U64 position = reader.Position();
        if (reader.Read() > sample) return position;
    }
    return count;
}

U64 EdgeStore::BytesUsed() const {
    return mGroups.BytesUsed() + mCodeBytes.load(std::memory_order_relaxed);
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
    const U64 passed = edges.CountThrough(sample, edges.Published());
    const BitState initial = capture.InitialLevel(line);
    return (passed & 1) ? Invert(initial) : initial;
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
