#include "host/AnalyzerResults.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "host/AppendOnlyBlocks.h"
#include "host/HostDiagnostics.h"
#include "host/Varint.h"
#include "host/WideInt.h"

namespace host {

namespace {

// A frame in 20 bytes: its start as an offset from the first frame of its block, its
// length, and data words of up to 32 bits. A frame that does not fit is kept whole in a
// side column, and its packed form holds the index there.
struct PackedFrame {
    U32 start_offset;
    U32 length;
    U32 data1;
    U32 data2;
    U8 type;
    U8 flags;
    U8 wide;
};

constexpr unsigned kFrameBlockBits = 12;
constexpr U64 kFits32 = U64{1} << 32;

// A byte stream for one writer, read below a published length.
class ByteColumn {
  public:
    void Put(U8 byte) {
        if (mNext == mEnd) {
            mNext = mBytes.BlockOf(mSize);
            mEnd = mNext + Bytes::kBlockSize;
        }
        *mNext++ = byte;
        ++mSize;
    }
    U64 Size() const { return mSize; }
    U8 At(U64 index) const { return mBytes.At(index); }
    U64 BytesUsed() const { return mBytes.BytesUsed(); }

  private:
    using Bytes = AppendOnlyBlocks<U8, 14>;
    Bytes mBytes;
    U8* mNext = nullptr;
    U8* mEnd = nullptr;
    U64 mSize = 0;
};

}  // namespace

// Frames, markers and packets. The worker writes them straight into append-only columns;
// CommitResults publishes how far each column is readable, so neither side takes a lock on
// the way (only a line's first marker takes one, to add the line).
struct ResultsStore {
    // Markers of a line as one number each: the distance from the previous marker's sample
    // (zig-zag, for markers out of order) times 2, plus 1 when the type differs from the
    // previous marker's, in which case the type follows as a number of its own. A line's
    // markers at a steady pace and of one type take a byte each.
    struct LineMarkers {
        Channel channel;
        ByteColumn codes;
        U64 count = 0;
        U64 last_sample = 0;
        U32 last_type = 0;
        bool has_type = false;
        std::atomic<U64> committed_bytes{0};
        std::atomic<U64> committed_count{0};
    };

    // Worker side.
    U64 frames_added = 0;
    U64 packets_added = 0;
    U64 open_packet_first = 0;
    U64 wide_frames = 0;
    LineMarkers* last_line = nullptr;

    AppendOnlyBlocks<PackedFrame, kFrameBlockBits> frames;
    AppendOnlyBlocks<U64, 10> frame_bases;  // start of the first frame of each block
    AppendOnlyBlocks<Frame, 8> wide;
    AppendOnlyBlocks<AnalyzerResults::Packet, 10> packets;
    std::atomic<U64> committed_frames{0};
    std::atomic<U64> committed_packets{0};

    // Lines with markers; the list grows under `lines_mutex`, and only the worker grows it.
    mutable std::mutex lines_mutex;
    std::vector<std::unique_ptr<LineMarkers>> lines;

    LineMarkers& MarkersOf(const Channel& channel) {
        for (auto& m : lines) {
            if (m->channel == channel) return *(last_line = m.get());
        }
        auto line = std::make_unique<LineMarkers>();
        line->channel = channel;
        std::lock_guard<std::mutex> lock(lines_mutex);
        lines.push_back(std::move(line));
        return *(last_line = lines.back().get());
    }

    void AddFrame(const Frame& frame) {
        const U64 index = frames_added;
        if ((index & ((U64{1} << kFrameBlockBits) - 1)) == 0) {
            frame_bases.Slot(index >> kFrameBlockBits) = frame.start_sample;
        }
        const U64 base = frame_bases.At(index >> kFrameBlockBits);
        PackedFrame& packed = frames.Slot(index);
        packed.type = frame.type;
        packed.flags = frame.flags;
        if (frame.start_sample >= base && frame.start_sample - base < kFits32 &&
            frame.end_sample >= frame.start_sample &&
            frame.end_sample - frame.start_sample < kFits32 && frame.data1 < kFits32 &&
            frame.data2 < kFits32) {
            packed.start_offset = static_cast<U32>(frame.start_sample - base);
            packed.length = static_cast<U32>(frame.end_sample - frame.start_sample);
            packed.data1 = static_cast<U32>(frame.data1);
            packed.data2 = static_cast<U32>(frame.data2);
            packed.wide = 0;
        } else {
            wide.Slot(wide_frames) = frame;
            packed.start_offset = static_cast<U32>(wide_frames);
            packed.length = static_cast<U32>(wide_frames >> 32);
            packed.data1 = packed.data2 = 0;
            packed.wide = 1;
            ++wide_frames;
        }
        ++frames_added;
    }

    Frame FrameAt(U64 index) const {
        const PackedFrame& packed = frames.At(index);
        if (packed.wide != 0) return wide.At(packed.start_offset | (U64{packed.length} << 32));
        Frame frame;
        frame.start_sample = frame_bases.At(index >> kFrameBlockBits) + packed.start_offset;
        frame.end_sample = frame.start_sample + packed.length;
        frame.data1 = packed.data1;
        frame.data2 = packed.data2;
        frame.type = packed.type;
        frame.flags = packed.flags;
        return frame;
    }
};

}  // namespace host

AnalyzerResults::AnalyzerResults() : mStore(std::make_unique<host::ResultsStore>()) {}

AnalyzerResults::~AnalyzerResults() = default;

void AnalyzerResults::AddMarker(U64 sample_number, MarkerType marker_type, const Channel& channel) {
    host::ResultsStore& s = *mStore;
    // A decoder adds its markers to one line after another most of the time.
    host::ResultsStore::LineMarkers& line =
        s.last_line != nullptr && s.last_line->channel == channel ? *s.last_line
                                                                  : s.MarkersOf(channel);
    const U32 type = static_cast<U32>(marker_type);
    const bool new_type = !line.has_type || type != line.last_type;
    const U64 distance = host::ZigZag(static_cast<S64>(sample_number - line.last_sample));
    const auto put = [&line](U8 byte) { line.codes.Put(byte); };
    host::PutVarintAndBit(distance, new_type, put);
    if (new_type) host::PutVarint(type, put);
    line.last_sample = sample_number;
    line.last_type = type;
    line.has_type = true;
    ++line.count;
}

U64 AnalyzerResults::AddFrame(const Frame& frame) {
    mStore->AddFrame(frame);
    return mStore->frames_added - 1;
}

U64 AnalyzerResults::CommitPacketAndStartNewPacket() {
    host::ResultsStore& s = *mStore;
    if (s.frames_added == s.open_packet_first) return INVALID_RESULT_INDEX;
    s.packets.Slot(s.packets_added) = {s.open_packet_first, s.frames_added - 1};
    s.open_packet_first = s.frames_added;
    return s.packets_added++;
}

void AnalyzerResults::CommitResults() {
    host::ResultsStore& s = *mStore;
    s.committed_frames.store(s.frames_added, std::memory_order_release);
    s.committed_packets.store(s.packets_added, std::memory_order_release);
    for (const auto& line : s.lines) {
        line->committed_bytes.store(line->codes.Size(), std::memory_order_release);
        line->committed_count.store(line->count, std::memory_order_release);
    }
}

void AnalyzerResults::CloseOpenPacket() {
    // Closing comes before committing, so that the last packet is published together with its
    // frames.
    CommitPacketAndStartNewPacket();
    CommitResults();
}

U64 AnalyzerResults::GetNumFrames() const {
    return mStore->committed_frames.load(std::memory_order_acquire);
}

Frame AnalyzerResults::GetFrame(U64 frame_index) const {
    if (frame_index >= mStore->committed_frames.load(std::memory_order_acquire)) return Frame();
    return mStore->FrameAt(frame_index);
}

U64 AnalyzerResults::GetPacketContainingFrameSequential(U64 frame_index) {
    const auto& packets = mStore->packets;
    const U64 count = mStore->committed_packets.load(std::memory_order_acquire);
    if (count == 0) return INVALID_RESULT_INDEX;
    // Asked for an earlier frame than last time: find the place again.
    if (mPacketCursor >= count || packets.At(mPacketCursor).first_frame > frame_index) {
        U64 lo = 0, hi = count;  // the first packet that starts after the frame
        while (lo < hi) {
            const U64 mid = lo + (hi - lo) / 2;
            if (packets.At(mid).first_frame <= frame_index) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        mPacketCursor = lo == 0 ? 0 : lo - 1;
    }
    while (mPacketCursor + 1 < count && packets.At(mPacketCursor).last_frame < frame_index) {
        ++mPacketCursor;
    }
    const Packet& p = packets.At(mPacketCursor);
    if (p.first_frame <= frame_index && frame_index <= p.last_frame) return mPacketCursor;
    return INVALID_RESULT_INDEX;
}

void AnalyzerResults::ClearResultStrings() {
    mResultStrings.clear();
}

void AnalyzerResults::AddResultString(const char* str1, const char* str2, const char* str3,
                                      const char* str4, const char* str5, const char* str6) {
    std::string text;
    for (const char* piece : {str1, str2, str3, str4, str5, str6}) {
        if (piece != nullptr) text += piece;
    }
    // Added even when every piece is null or empty, so each call yields exactly one text.
    mResultStrings.push_back(std::move(text));
}

void AnalyzerResults::AddChannelBubblesWillAppearOn(const Channel& channel) {
    mBubbleChannels.push_back(channel);
}

bool AnalyzerResults::UpdateExportProgressAndCheckForCancel(U64 completed_frames,
                                                            U64 total_frames) {
    // Without a handler an export is never cancelled from here.
    const bool cancel = mExportProgress ? mExportProgress(completed_frames, total_frames) : false;
    if (cancel) {
        if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) {
            scope->MarkExportCancelled();
        }
    }
    return cancel;
}

std::vector<AnalyzerResults::Marker> AnalyzerResults::GetMarkers(const Channel& channel) const {
    const host::ResultsStore::LineMarkers* line = nullptr;
    {
        std::lock_guard<std::mutex> lock(mStore->lines_mutex);
        for (const auto& m : mStore->lines) {
            if (m->channel == channel) line = m.get();
        }
    }
    if (line == nullptr) return {};
    const U64 count = line->committed_count.load(std::memory_order_acquire);
    const U64 bytes = line->committed_bytes.load(std::memory_order_acquire);
    std::vector<Marker> markers;
    markers.reserve(count);
    U64 at = 0;
    const auto next = [&](U8& byte) {
        if (at >= bytes) return false;
        byte = line->codes.At(at++);
        return true;
    };
    U64 sample = 0;
    U32 type = 0;
    while (markers.size() < count && at < bytes) {
        const U128 code = host::ReadBoundedVarint<U128>(next);
        if ((code & 1) != 0) type = static_cast<U32>(host::ReadBoundedVarint<U128>(next));
        sample += static_cast<U64>(host::UnZigZag(static_cast<U64>(code >> 1)));
        markers.push_back({sample, static_cast<MarkerType>(static_cast<S32>(type))});
    }
    return markers;
}

std::vector<AnalyzerResults::Packet> AnalyzerResults::GetPackets() const {
    const U64 count = mStore->committed_packets.load(std::memory_order_acquire);
    std::vector<Packet> packets;
    packets.reserve(count);
    for (U64 i = 0; i < count; ++i) packets.push_back(mStore->packets.At(i));
    return packets;
}

U64 AnalyzerResults::GetNumPackets() const {
    return mStore->committed_packets.load(std::memory_order_acquire);
}

void AnalyzerResults::SetExportProgressHandler(std::function<bool(U64, U64)> handler) {
    mExportProgress = std::move(handler);
}

U64 AnalyzerResults::BytesUsed() const {
    const host::ResultsStore& s = *mStore;
    U64 bytes = s.frames.BytesUsed() + s.frame_bases.BytesUsed() + s.wide.BytesUsed() +
                s.packets.BytesUsed();
    std::lock_guard<std::mutex> lock(s.lines_mutex);
    for (const auto& line : s.lines) bytes += sizeof(*line) + line->codes.BytesUsed();
    return bytes;
}
