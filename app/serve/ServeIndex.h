// What `quobe-spi serve` answers from, gathered as the decode goes: the transitions of each
// line in use, spooled from the capture as its reader publishes them (so that the capture
// need not keep them), the markers of each line and the frames, spooled as the worker
// commits them (host/model/SampleSpool.h, FrameSpool.h), and the packets. The plug-in's
// texts are made on a results object of their own (a second analyzer's, given the spooled
// frames), as the decode's streamed results keep only what their one reader has yet to
// read. Every query may run on any thread while the decode goes on; it sees what is
// committed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/serve/FrameSpool.h"
#include "host/model/AppendOnlyBlocks.h"
#include "host/model/ResultsObserver.h"
#include "host/model/SampleSpool.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerResults;

namespace host {
class Capture;
}

namespace app::serve {

struct ServedLine {
    std::string label;  // MOSI, MISO, CLOCK, ENABLE
    Channel channel;
    std::optional<U32> index;  // the capture's line, when in use
};

class ServeIndex : public host::ResultsObserver {
  public:
    // `forward` (not owned, may be null) also sees the frames and packets. The spool files
    // go in `spool_directory`. Watches the capture's publishes (Capture::SetPublishWatcher)
    // from now until it goes. Throws std::runtime_error when a temporary file cannot be made.
    ServeIndex(std::shared_ptr<const host::Capture> capture, std::vector<ServedLine> lines,
               DisplayBase base, U32 bits_per_word, host::ResultsObserver* forward,
               const std::string& spool_directory);
    ~ServeIndex() override;
    ServeIndex(const ServeIndex&) = delete;
    ServeIndex& operator=(const ServeIndex&) = delete;

    // --- the worker's thread, inside CommitResults ---
    bool WantsMarkers() const override { return true; }
    void OnMarker(const Channel& channel, U64 sample, MarkerType type) override;
    void OnFrame(U64 frame_index, const Frame& frame) override;
    void OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) override;

    // --- the owner, before the queries begin ---
    // The results object that makes the texts (not owned): one that no worker fills; it
    // is given the spooled frames.
    void SetTextResults(AnalyzerResults* results);

    // --- any thread ---
    const host::Capture& Capture() const { return *mCapture; }
    const std::vector<ServedLine>& Lines() const { return mLines; }
    DisplayBase Base() const { return mBase; }
    U32 BitsPerWord() const { return mBitsPerWord; }
    bool HasResults() const { return mResults.load() != nullptr; }

    // Transitions of a capture line in use at or before `sample`, among those spooled (a
    // line not in use has none).
    U64 CountThrough(U32 line, U64 sample) const;
    U64 PublishedEdges(U32 line) const;
    U64 EdgeSample(U32 line, U64 index) const;
    BitState LevelAt(U32 line, U64 sample) const;

    struct MarkerEntry {
        U64 sample;
        U8 type;
    };
    U64 MarkerCount(std::size_t line) const;
    MarkerEntry MarkerAt(std::size_t line, U64 index) const;
    // The first marker of the line at or after `sample`.
    U64 FirstMarkerFrom(std::size_t line, U64 sample) const;

    // For many queries on one line, each cheaper near the previous one: the transitions
    // of a capture line (samples), the markers of a served line (samples, types as tags),
    // as far as they were spooled when the reader is made.
    host::SampleSpool::Reader EdgeReader(U32 line) const;
    host::SampleSpool::Reader MarkerReader(std::size_t line) const;

    U64 FrameCount() const;
    Frame FrameAt(U64 index) const;
    // The first frame that ends at or after `sample` / that starts after `sample`.
    U64 FirstFrameEndingFrom(U64 sample) const;
    U64 FirstFrameStartingAfter(U64 sample) const;

    struct PacketEntry {
        U64 first_frame;
        U64 last_frame;
    };
    // None until the results are set: a packet's samples are read from its frames.
    U64 PacketCount() const {
        return HasResults() ? mPacketCount.load(std::memory_order_acquire) : 0;
    }
    PacketEntry PacketAt(U64 id) const { return mPackets.At(id); }
    // The packet holding the frame, or none.
    std::optional<U64> PacketOf(U64 frame_index) const;
    // The first packet whose last frame is at or after `frame_index`.
    U64 FirstPacketEndingFrom(U64 frame_index) const;

    // Whether a frame in [first, end) is marked as an error: from an index of the error
    // frames (8 bytes each), so that a column of thousands of frames is answered without
    // reading them.
    bool AnyErrorFrame(U64 first, U64 end) const;

    // The plug-in's texts of a frame (its text operations, one caller at a time): the
    // bubble texts on a line, the table texts.
    std::vector<std::string> BubbleTexts(U64 frame_index, const Channel& channel);
    std::vector<std::string> TableTexts(U64 frame_index);

  private:
    class Feeder;
    struct EdgeLine {
        U32 line;
        std::unique_ptr<host::SampleSpool> spool;
    };
    struct MarkerLine {
        Channel channel;
        std::unique_ptr<host::SampleSpool> spool;
    };

    // Spools what the capture published beyond what was spooled; one caller at a time.
    void SpoolPublished();
    const host::SampleSpool& EdgesOf(U32 line) const;

    std::shared_ptr<const host::Capture> mCapture;
    std::vector<ServedLine> mLines;
    DisplayBase mBase;
    U32 mBitsPerWord;
    host::ResultsObserver* mForward;
    std::shared_ptr<host::SpoolFile> mSpoolFile;
    std::vector<EdgeLine> mEdges;      // one per capture line in use
    host::SampleSpool mNoEdges;        // what a line not in use reads
    std::vector<MarkerLine> mMarkers;  // one per line, as mLines
    std::shared_ptr<Feeder> mFeeder;
    host::AppendOnlyBlocks<PacketEntry, 12> mPackets;
    host::AppendOnlyBlocks<U64, 12> mErrorFrames;  // their indices, ascending
    std::atomic<U64> mErrorCount{0};
    std::atomic<U64> mPacketCount{0};
    FrameSpool mFrames;
    std::atomic<AnalyzerResults*> mResults{nullptr};
    std::mutex mTextMutex;
};

}  // namespace app::serve
