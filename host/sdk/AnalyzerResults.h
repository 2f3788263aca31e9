// Base of an analyzer's results object: the plug-in's way into the host's store of frames,
// packets and markers that the worker adds (ResultsStore.h), and the texts that the
// plug-in builds for them on request.
//
// The worker adds frames, markers and packets; readers on other threads see what the
// worker has committed (CommitResults). Packet ids are dense from 0 and given only to
// packets that hold at least one frame.
//
// Kept versus streamed: what a plug-in may assume of the reading operations (GetNumFrames,
// GetFrame, GetPacketContainingFrameSequential) depends on how the host reads the results
// (host::ResultsMode, set before the worker adds anything):
//   - kept (the default; a display, or an export after decoding, as the analyzer's own host
//     runs it): everything stays until the results go; the frame count is what was
//     committed; any committed frame can be read, on any thread, in any order.
//   - streamed (quobe-spi's decode, whose export runs on a thread of its own beside the
//     worker): the results have one reader, which reads the frames in ascending order.
//     GetNumFrames may wait while decoding goes on, until there is a frame after the highest
//     one asked of GetFrame, and it grows from call to call; once decoding has ended it is
//     final. A frame in an earlier block than the highest one asked may be released (the
//     worker reuses the blocks of frames and packets below what the reader has read, and
//     waits while it is more than a window of frames ahead of it): GetFrame then answers an
//     empty Frame(), and GetPacketContainingFrameSequential answers INVALID_RESULT_INDEX for
//     a frame before those of the packet it last answered. A frame of the packet still open
//     is given the id that packet will get.
// An export loop that reads GetNumFrames at each turn, and its frames in order, works the
// same in both.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/model/ResultRecords.h"
#include "host/types/AnalyzerTypes.h"

namespace host {
class FrameSource;
class ResultsAccess;
class ResultsStore;
struct ResultsMode;
}  // namespace host

class AnalyzerResults {
  public:
    AnalyzerResults();
    virtual ~AnalyzerResults();
    AnalyzerResults(const AnalyzerResults&) = delete;
    AnalyzerResults& operator=(const AnalyzerResults&) = delete;

    // Slot 1: bubble texts of a frame on a line.
    virtual void BuildBubbleText(U64 frame_index, const Channel& channel,
                                 DisplayBase display_base) = 0;
    // Slot 2: writes the export file.
    virtual void WriteExportFile(const char* file, DisplayBase display_base,
                                 U32 export_type_user_id) = 0;
    // Slot 3: the table text of a frame.
    virtual void BuildFrameTabularText(U64 frame_index, DisplayBase display_base) = 0;
    // Slots 4 and 5: table texts of packets and transactions.
    virtual void BuildPacketTabularText(U64 packet_id, DisplayBase display_base) = 0;
    virtual void BuildTransactionTabularText(U64 transaction_id, DisplayBase display_base) = 0;

    // --- called by the plug-in's worker ---
    // A decoder adds a marker at every sampling edge, and a streamed decode wants none: the
    // test is made here, in the caller, without a call into the host.
    void AddMarker(U64 sample_number, MarkerType marker_type, const Channel& channel) {
        if (mMarkersWanted) AddWantedMarker(sample_number, marker_type, channel);
    }
    // Index of the new frame.
    U64 AddFrame(const Frame& frame);
    // Closes the open packet and opens the next; the closed packet's id, or
    // INVALID_RESULT_INDEX when it held no frame.
    U64 CommitPacketAndStartNewPacket();
    // Makes everything added so far visible to readers.
    void CommitResults();

    // --- called by the plug-in's text and export operations ---
    U64 GetNumFrames() const;
    Frame GetFrame(U64 frame_index) const;
    // The id of the packet holding the frame, or INVALID_RESULT_INDEX. O(1) amortised for
    // ascending frame indexes.
    U64 GetPacketContainingFrameSequential(U64 frame_index);
    void ClearResultStrings();
    // Adds one text made of the given pieces (null pieces are left out).
    void AddResultString(const char* str1, const char* str2 = nullptr, const char* str3 = nullptr,
                         const char* str4 = nullptr, const char* str5 = nullptr,
                         const char* str6 = nullptr);
    void AddChannelBubblesWillAppearOn(const Channel& channel);
    // Reports export progress; true when the export is to stop (the user cancelled).
    bool UpdateExportProgressAndCheckForCancel(U64 completed_frames, U64 total_frames);

    // --- host side ---
    using Marker = host::Marker;
    using Packet = host::Packet;
    const std::vector<std::string>& GetResultStrings() const { return mResultStrings; }
    const std::vector<Channel>& GetBubbleChannels() const { return mBubbleChannels; }
    // Committed markers of a line, in the order they were added.
    std::vector<Marker> GetMarkers(const Channel& channel) const;
    // Committed packets, by id.
    std::vector<Packet> GetPackets() const;
    U64 GetNumPackets() const;
    // Closes the open packet if it holds frames and commits (the capture's end); the closed
    // packet's id, or INVALID_RESULT_INDEX when it held no frame.
    U64 CloseOpenPacket();
    // How the results are read (ResultsMode.h); before the worker adds anything. `stop` is
    // the worker's stop request, which ends a wait of the worker for a streamed reader.
    void SetResultsMode(const host::ResultsMode& mode, const std::atomic<bool>* stop);
    // The worker has ended: a streamed reader waits no more. `complete`: it decoded the
    // whole capture. A streamed export that reads the results of a worker that did not is
    // cancelled (the thread's DiagnosticsScope, HostDiagnostics.h), as it holds only a part.
    void EndOfResults(bool complete);
    // The streamed reader is done: the worker no longer waits for it.
    void EndStreamedReading();
    // Answers the export's progress checks; returning true cancels the export.
    void SetExportProgressHandler(std::function<bool(U64 completed, U64 total)> handler);
    // Bytes held by the store, for memory accounting.
    U64 BytesUsed() const;
    // Kept results only: GetFrame of a frame at or past the store's count answers the
    // source's frame (when the source has it) instead of an empty Frame(). A results
    // object that no worker fills, given a source, makes the plug-in's texts of the
    // source's frames (FrameSource.h). Set while no text operation runs; not owned.
    void SetFrameSource(const host::FrameSource* source) { mFrameSource = source; }
  private:
    // The host's engine reads the store itself (host/sdk/ResultsAccess.h).
    friend class host::ResultsAccess;

    void AddWantedMarker(U64 sample_number, MarkerType marker_type, const Channel& channel);

    std::unique_ptr<host::ResultsStore> mStore;
    bool mMarkersWanted = true;  // the store's MarkersWanted(), set with the results mode
    std::vector<std::string> mResultStrings;
    std::vector<Channel> mBubbleChannels;
    std::function<bool(U64, U64)> mExportProgress;
    // Cursor of GetPacketContainingFrameSequential (kept results).
    U64 mPacketCursor = 0;
    const host::FrameSource* mFrameSource = nullptr;
};
