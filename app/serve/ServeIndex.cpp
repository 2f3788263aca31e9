/*
 * Copies a decode's transitions, markers, frames and packets into append-only stores while it
 * runs, and answers lookups from them. Transitions come by way of the feeder, which the capture
 * calls around its publishes; the rest arrives through the observer callbacks. Error frames and
 * packets are written first and counted after, so a query that reads the count finds the entries
 * below it complete. The plug-in's texts are made under a mutex and need SetTextResults to have
 * run; until then the frame and packet counts read as zero.
 */
#include "app/serve/ServeIndex.h"

#include <algorithm>
#include <stdexcept>

#include "app/serve/FirstIndex.h"
#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/types/FrameFlags.h"

namespace app::serve {

// Spools the capture's transitions after each publish, before the capture releases what
// its cursors passed, and once more before it is finished (so that the decode does not end
// before the last ones are spooled).
class ServeIndex::Feeder : public host::PublishWatcher {
  public:
    explicit Feeder(ServeIndex* index) : mIndex(index) {}
    void BeforePublish(U64) override {}
    void AfterPublish() override { Feed(); }
    void BeforeFinish() override { Feed(); }
    void Feed() {
        // The constructor's own call and the capture's callbacks may overlap; the lock makes them
        // take turns, and makes Detach wait while the index is in use.
        std::lock_guard<std::mutex> lock(mMutex);
        if (mIndex != nullptr) mIndex->SpoolPublished();
    }
    // A publish under way may still hold the feeder; it then spools nothing.
    void Detach() {
        std::lock_guard<std::mutex> lock(mMutex);
        mIndex = nullptr;
    }

  private:
    std::mutex mMutex;
    ServeIndex* mIndex;
};

ServeIndex::ServeIndex(std::shared_ptr<const host::Capture> capture, std::vector<ServedLine> lines,
                       DisplayBase base, U32 bits_per_word, host::ResultsObserver* forward,
                       const std::string& spool_directory)
    : mCapture(std::move(capture)),
      mLines(std::move(lines)),
      mBase(base),
      mBitsPerWord(bits_per_word),
      mForward(forward),
      mSpoolFile(std::make_shared<host::SpoolFile>(spool_directory)),
      mNoEdges(mSpoolFile, false),
      mFrames(spool_directory) {
    for (const ServedLine& line : mLines) {
        mMarkers.push_back(
            MarkerLine{line.channel, std::make_unique<host::SampleSpool>(mSpoolFile, true)});
        // Two served lines may name the same capture line; it gets one spool, as a second would
        // only repeat its transitions.
        if (line.index && std::none_of(mEdges.begin(), mEdges.end(),
                                       [&](const EdgeLine& e) { return e.line == *line.index; })) {
            mEdges.push_back(
                EdgeLine{*line.index, std::make_unique<host::SampleSpool>(mSpoolFile, false)});
        }
    }
    mFeeder = std::make_shared<Feeder>(this);
    // Watching starts before the catch-up, so nothing published between the two is missed. An
    // overlap does no harm, as spooling resumes from what is already written.
    mCapture->SetPublishWatcher(mFeeder);
    // What the reader published before the feeder watched (all of it, for a small capture
    // read to its end already).
    mFeeder->Feed();
}

// Once Detach returns, no callback is inside this object and a later one finds a null index, so
// the members can be destroyed.
ServeIndex::~ServeIndex() {
    mCapture->SetPublishWatcher(nullptr);
    mFeeder->Detach();
}

void ServeIndex::SpoolPublished() {
    for (EdgeLine& line : mEdges) {
        const host::EdgeStore& edges = mCapture->Edges(line.line);
        const U64 published = edges.Published();
        // Resumes where the spool ends: with 100 written and 130 published, it reads transitions
        // 100 to 129.
        U64 index = line.spool->Written();
        if (published <= index) continue;
        // A gap would shift every later index and could flip the level that LevelAt derives from
        // the count, so it throws instead.
        if (edges.FirstKept() > index) {
            throw std::logic_error(
                "serve: the capture released transitions before they were spooled");
        }
        host::EdgeStore::Reader reader(edges);
        reader.Seek(index);
        for (; index < published; ++index) line.spool->Append(reader.Read());
        line.spool->Commit();
    }
}

const host::SampleSpool& ServeIndex::EdgesOf(U32 line) const {
    for (const EdgeLine& e : mEdges) {
        if (e.line == line) return *e.spool;
    }
    return mNoEdges;
}

host::SampleSpool::Reader ServeIndex::EdgeReader(U32 line) const {
    return host::SampleSpool::Reader(EdgesOf(line));
}

host::SampleSpool::Reader ServeIndex::MarkerReader(std::size_t line) const {
    return host::SampleSpool::Reader(*mMarkers[line].spool);
}

void ServeIndex::OnMarker(const Channel& channel, U64 sample, MarkerType type) {
    for (MarkerLine& line : mMarkers) {
        // The first line with the channel takes the marker; one on a channel that is not served is
        // dropped.
        if (line.channel == channel) {
            line.spool->Append(sample, static_cast<U8>(type));
            line.spool->Commit();
            return;
        }
    }
}

void ServeIndex::SetTextResults(AnalyzerResults* results) {
    // The frame source is set before the pointer is stored, because other threads take a non-null
    // pointer to mean that frames and texts can be asked for.
    if (results != nullptr) results->SetFrameSource(&mFrames);
    mResults.store(results);
}

void ServeIndex::OnFrame(U64 frame_index, const Frame& frame) {
    mFrames.Append(frame);
    if ((frame.flags & kFrameErrorFlag) != 0) {
        // Relaxed is enough for the writer's own count; the release store below pairs with the
        // acquire in AnyErrorFrame, which makes the slot visible before the count that covers it.
        const U64 count = mErrorCount.load(std::memory_order_relaxed);
        mErrorFrames.Slot(count) = frame_index;
        mErrorCount.store(count + 1, std::memory_order_release);
    }
    if (mForward != nullptr) mForward->OnFrame(frame_index, frame);
}

void ServeIndex::OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) {
    const U64 count = mPacketCount.load(std::memory_order_relaxed);
    // Ids must come in order without gaps, since the slot is the id: with 3 stored, only id 3 is
    // kept. Others are still forwarded.
    if (packet_id == count) {
        mPackets.Slot(count) = PacketEntry{first_frame, last_frame};
        mPacketCount.store(count + 1, std::memory_order_release);
    }
    if (mForward != nullptr) mForward->OnPacket(packet_id, first_frame, last_frame);
}

U64 ServeIndex::PublishedEdges(U32 line) const {
    return EdgesOf(line).Count();
}

U64 ServeIndex::EdgeSample(U32 line, U64 index) const {
    return EdgeReader(line).At(index).sample;
}

U64 ServeIndex::CountThrough(U32 line, U64 sample) const {
    return EdgeReader(line).CountThrough(sample);
}

BitState ServeIndex::LevelAt(U32 line, U64 sample) const {
    const bool high = mCapture->InitialLevel(line) == BIT_HIGH;
    // Each transition toggles the line, so an odd count means the opposite of the initial level.
    // Starting high with 3 transitions through the sample gives low; with 2 it stays high. One
    // exactly at the sample counts.
    return ((CountThrough(line, sample) & 1) != 0) != high ? BIT_HIGH : BIT_LOW;
}

U64 ServeIndex::MarkerCount(std::size_t line) const {
    return mMarkers[line].spool->Count();
}

ServeIndex::MarkerEntry ServeIndex::MarkerAt(std::size_t line, U64 index) const {
    const host::SampleSpool::Item item = MarkerReader(line).At(index);
    return MarkerEntry{item.sample, item.tag};
}

U64 ServeIndex::FirstMarkerFrom(std::size_t line, U64 sample) const {
    // The number of markers before the sample is the index of the first one at or after it: with
    // markers at 10, 20 and 30, sample 20 gives 1. When there is none, the result is the count.
    return MarkerReader(line).CountBefore(sample);
}

U64 ServeIndex::FrameCount() const {
    return HasResults() ? mFrames.FrameCount() : 0;
}

Frame ServeIndex::FrameAt(U64 index) const {
    return mFrames.FrameAt(index);
}

U64 ServeIndex::FirstFrameEndingFrom(U64 sample) const {
    return HasResults() ? mFrames.FirstEndingFrom(sample) : 0;
}

U64 ServeIndex::FirstFrameStartingAfter(U64 sample) const {
    return HasResults() ? mFrames.FirstStartingAfter(sample) : 0;
}

bool ServeIndex::AnyErrorFrame(U64 first, U64 end) const {
    const U64 count = mErrorCount.load(std::memory_order_acquire);
    // The indices ascend, so the first one not below the range decides. With errors at 5, 9 and
    // 40, [6, 10) finds 9 and holds; [6, 9) finds 9 too, which is outside.
    const U64 at = FirstIndex(0, count, [&](U64 i) { return mErrorFrames.At(i) >= first; });
    return at < count && mErrorFrames.At(at) < end;
}

std::optional<U64> ServeIndex::PacketOf(U64 frame_index) const {
    const U64 p = FirstPacketEndingFrom(frame_index);
    // The packet found may begin after the frame: with packets over frames 0-3 and 6-9, frame 4
    // finds the second, whose first frame is 6, and so belongs to none.
    if (p < PacketCount() && PacketAt(p).first_frame <= frame_index) return p;
    return std::nullopt;
}

U64 ServeIndex::FirstPacketEndingFrom(U64 frame_index) const {
    return FirstIndex(0, PacketCount(),
                      [&](U64 p) { return PacketAt(p).last_frame >= frame_index; });
}

std::vector<std::string> ServeIndex::BubbleTexts(U64 frame_index, const Channel& channel) {
    // Clearing, building and fetching share one results object, so the lock spans all three; the
    // returned strings are made before it is released.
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
