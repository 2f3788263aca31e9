#include "host/AnalyzerResults.h"

#include <algorithm>
#include <mutex>

#include "host/HostDiagnostics.h"

namespace host {

// Frames, markers and packets. The worker appends to the pending lists without a lock;
// CommitResults moves them, under the lock, to the committed lists that readers see.
struct ResultsStore {
    struct ChannelMarkers {
        Channel channel;
        std::vector<AnalyzerResults::Marker> markers;
    };
    struct PendingMarker {
        Channel channel;
        AnalyzerResults::Marker marker;
    };

    // Worker side.
    std::vector<Frame> pending_frames;
    std::vector<PendingMarker> pending_markers;
    std::vector<AnalyzerResults::Packet> pending_packets;
    U64 frames_added = 0;
    U64 packets_added = 0;
    U64 open_packet_first = 0;

    // Reader side, under `mutex`.
    mutable std::mutex mutex;
    std::vector<Frame> frames;
    std::vector<ChannelMarkers> markers;
    std::vector<AnalyzerResults::Packet> packets;

    ChannelMarkers& MarkersOf(const Channel& channel) {
        for (auto& m : markers) {
            if (m.channel == channel) return m;
        }
        markers.push_back({channel, {}});
        return markers.back();
    }
};

}  // namespace host

AnalyzerResults::AnalyzerResults() : mStore(std::make_unique<host::ResultsStore>()) {}

AnalyzerResults::~AnalyzerResults() = default;

void AnalyzerResults::AddMarker(U64 sample_number, MarkerType marker_type, const Channel& channel) {
    mStore->pending_markers.push_back({channel, {sample_number, marker_type}});
}

U64 AnalyzerResults::AddFrame(const Frame& frame) {
    mStore->pending_frames.push_back(frame);
    return mStore->frames_added++;
}

U64 AnalyzerResults::CommitPacketAndStartNewPacket() {
    host::ResultsStore& s = *mStore;
    if (s.frames_added == s.open_packet_first) return INVALID_RESULT_INDEX;
    s.pending_packets.push_back({s.open_packet_first, s.frames_added - 1});
    s.open_packet_first = s.frames_added;
    return s.packets_added++;
}

void AnalyzerResults::CommitResults() {
    host::ResultsStore& s = *mStore;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.frames.insert(s.frames.end(), s.pending_frames.begin(), s.pending_frames.end());
    s.pending_frames.clear();
    for (const auto& pm : s.pending_markers) s.MarkersOf(pm.channel).markers.push_back(pm.marker);
    s.pending_markers.clear();
    s.packets.insert(s.packets.end(), s.pending_packets.begin(), s.pending_packets.end());
    s.pending_packets.clear();
}

void AnalyzerResults::CloseOpenPacket() {
    CommitPacketAndStartNewPacket();
    CommitResults();
}

U64 AnalyzerResults::GetNumFrames() const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    return mStore->frames.size();
}

Frame AnalyzerResults::GetFrame(U64 frame_index) const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    if (frame_index >= mStore->frames.size()) return Frame();
    return mStore->frames[frame_index];
}

U64 AnalyzerResults::GetPacketContainingFrameSequential(U64 frame_index) {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    const auto& packets = mStore->packets;
    if (packets.empty()) return INVALID_RESULT_INDEX;
    // Asked for an earlier frame than last time: find the place again.
    if (mPacketCursor >= packets.size() || packets[mPacketCursor].first_frame > frame_index) {
        auto it = std::upper_bound(
            packets.begin(), packets.end(), frame_index,
            [](U64 f, const Packet& p) { return f < p.first_frame; });
        mPacketCursor = it == packets.begin() ? 0 : static_cast<U64>(it - packets.begin()) - 1;
    }
    while (mPacketCursor + 1 < packets.size() && packets[mPacketCursor].last_frame < frame_index) {
        ++mPacketCursor;
    }
    const Packet& p = packets[mPacketCursor];
    if (p.first_frame <= frame_index && frame_index <= p.last_frame) return mPacketCursor;
    return INVALID_RESULT_INDEX;
}

void AnalyzerResults::ClearResultStrings() { mResultStrings.clear(); }

void AnalyzerResults::AddResultString(const char* str1, const char* str2, const char* str3,
                                      const char* str4, const char* str5, const char* str6) {
    std::string text;
    for (const char* piece : {str1, str2, str3, str4, str5, str6}) {
        if (piece != nullptr) text += piece;
    }
    mResultStrings.push_back(std::move(text));
}

void AnalyzerResults::AddChannelBubblesWillAppearOn(const Channel& channel) {
    mBubbleChannels.push_back(channel);
}

bool AnalyzerResults::UpdateExportProgressAndCheckForCancel(U64 completed_frames,
                                                            U64 total_frames) {
    const bool cancel = mExportProgress ? mExportProgress(completed_frames, total_frames) : false;
    if (cancel) {
        if (host::DiagnosticsScope* scope = host::DiagnosticsScope::Current()) {
            scope->MarkExportCancelled();
        }
    }
    return cancel;
}

std::vector<AnalyzerResults::Marker> AnalyzerResults::GetMarkers(const Channel& channel) const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    for (const auto& m : mStore->markers) {
        if (m.channel == channel) return m.markers;
    }
    return {};
}

std::vector<AnalyzerResults::Packet> AnalyzerResults::GetPackets() const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    return mStore->packets;
}

U64 AnalyzerResults::GetNumPackets() const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    return mStore->packets.size();
}

void AnalyzerResults::SetExportProgressHandler(std::function<bool(U64, U64)> handler) {
    mExportProgress = std::move(handler);
}

U64 AnalyzerResults::BytesUsed() const {
    std::lock_guard<std::mutex> lock(mStore->mutex);
    U64 bytes = mStore->frames.capacity() * sizeof(Frame) +
                mStore->packets.capacity() * sizeof(Packet);
    for (const auto& m : mStore->markers) bytes += m.markers.capacity() * sizeof(Marker);
    return bytes;
}
