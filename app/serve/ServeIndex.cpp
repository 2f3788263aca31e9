#include "app/serve/ServeIndex.h"

#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/AnalyzerResults.h"

namespace app::serve {

namespace {

// The first index in [0, count) at which `after(index)` holds, for a predicate that holds
// from some index on.
template <typename After>
U64 FirstWhere(U64 count, After after) {
    U64 lo = 0, hi = count;
    while (lo < hi) {
        const U64 mid = lo + (hi - lo) / 2;
        if (after(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace

ServeIndex::ServeIndex(std::shared_ptr<const host::Capture> capture, std::vector<ServedLine> lines,
                       DisplayBase base, U32 bits_per_word, host::ResultsObserver* forward,
                       const std::string& spool_directory)
    : mCapture(std::move(capture)),
      mLines(std::move(lines)),
      mBase(base),
      mBitsPerWord(bits_per_word),
      mForward(forward),
      mFrames(spool_directory) {
    for (const ServedLine& line : mLines) {
        mMarkers.push_back(std::make_unique<MarkerLine>());
        mMarkers.back()->channel = line.channel;
    }
}

void ServeIndex::OnMarker(const Channel& channel, U64 sample, MarkerType type) {
    for (auto& line : mMarkers) {
        if (line->channel == channel) {
            line->entries.Slot(line->written) = MarkerEntry{sample, static_cast<U8>(type)};
            line->committed.store(++line->written, std::memory_order_release);
            return;
        }
    }
}

void ServeIndex::SetTextResults(AnalyzerResults* results) {
    if (results != nullptr) results->SetFrameSource(&mFrames);
    mResults.store(results);
}

void ServeIndex::OnFrame(U64 frame_index, const Frame& frame) {
    mFrames.Append(frame);
    if (mForward != nullptr) mForward->OnFrame(frame_index, frame);
}

void ServeIndex::OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) {
    const U64 count = mPacketCount.load(std::memory_order_relaxed);
    if (packet_id == count) {
        mPackets.Slot(count) = PacketEntry{first_frame, last_frame};
        mPacketCount.store(count + 1, std::memory_order_release);
    }
    if (mForward != nullptr) mForward->OnPacket(packet_id, first_frame, last_frame);
}

U64 ServeIndex::PublishedEdges(U32 line) const {
    return mCapture->Edges(line).Published();
}

U64 ServeIndex::EdgeSample(U32 line, U64 index) const {
    host::EdgeStore::Reader reader(mCapture->Edges(line));
    reader.Seek(index);
    return reader.Read();
}

U64 ServeIndex::CountThrough(U32 line, U64 sample) const {
    const host::EdgeStore& edges = mCapture->Edges(line);
    const U64 published = edges.Published();
    if (published == 0) return 0;
    constexpr U64 kGroup = host::EdgeStore::kGroupSize;
    const U64 groups = (published + kGroup - 1) / kGroup;
    // The first group that begins after the sample; the count lies in the one before.
    const U64 after = FirstWhere(groups, [&](U64 g) { return edges.GroupAt(g).first > sample; });
    if (after == 0) return 0;
    U64 index = (after - 1) * kGroup;
    host::EdgeStore::Reader reader(edges);
    reader.Seek(index);
    while (index < published && reader.Read() <= sample) ++index;
    return index;
}

BitState ServeIndex::LevelAt(U32 line, U64 sample) const {
    const bool high = mCapture->InitialLevel(line) == BIT_HIGH;
    return ((CountThrough(line, sample) & 1) != 0) != high ? BIT_HIGH : BIT_LOW;
}

U64 ServeIndex::MarkerCount(std::size_t line) const {
    return mMarkers[line]->committed.load(std::memory_order_acquire);
}

ServeIndex::MarkerEntry ServeIndex::MarkerAt(std::size_t line, U64 index) const {
    return mMarkers[line]->entries.At(index);
}

U64 ServeIndex::FirstMarkerFrom(std::size_t line, U64 sample) const {
    return FirstWhere(MarkerCount(line), [&](U64 i) { return MarkerAt(line, i).sample >= sample; });
}

U64 ServeIndex::FrameCount() const {
    return HasResults() ? mFrames.FrameCount() : 0;
}

Frame ServeIndex::FrameAt(U64 index) const {
    return mFrames.FrameAt(index);
}

U64 ServeIndex::FirstFrameEndingFrom(U64 sample) const {
    return FirstWhere(FrameCount(), [&](U64 i) { return FrameAt(i).end_sample >= sample; });
}

U64 ServeIndex::FirstFrameStartingAfter(U64 sample) const {
    return FirstWhere(FrameCount(), [&](U64 i) { return FrameAt(i).start_sample > sample; });
}

std::optional<U64> ServeIndex::PacketOf(U64 frame_index) const {
    const U64 p = FirstPacketEndingFrom(frame_index);
    if (p < PacketCount() && PacketAt(p).first_frame <= frame_index) return p;
    return std::nullopt;
}

U64 ServeIndex::FirstPacketEndingFrom(U64 frame_index) const {
    return FirstWhere(PacketCount(), [&](U64 p) { return PacketAt(p).last_frame >= frame_index; });
}

std::vector<std::string> ServeIndex::BubbleTexts(U64 frame_index, const Channel& channel) {
    std::lock_guard<std::mutex> lock(mTextMutex);
    AnalyzerResults* results = mResults.load();
    results->ClearResultStrings();
    results->BuildBubbleText(frame_index, channel, mBase);
    return results->GetResultStrings();
}

std::vector<std::string> ServeIndex::TableTexts(U64 frame_index) {
    std::lock_guard<std::mutex> lock(mTextMutex);
    AnalyzerResults* results = mResults.load();
    results->ClearResultStrings();
    results->BuildFrameTabularText(frame_index, mBase);
    return results->GetResultStrings();
}

}  // namespace app::serve
