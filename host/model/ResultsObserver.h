// A host-side listener to what an analyzer commits: figures that need every frame, marker
// or packet once (error frames, the spacing of sampling-edge markers, packet lengths) are
// computed from it while nothing of it needs to be kept.
//
// Called on the worker thread from inside CommitResults, with what was added since the
// previous commit: its markers first, then its frames, then its closed packets, each in the
// order they were added. It must be quick and must not call back into the results object.
#pragma once

#include "host/types/AnalyzerTypes.h"

namespace host {

class ResultsObserver {
  public:
    virtual ~ResultsObserver() = default;

    // Asked once, when the observer is set: an observer that needs no markers spares the
    // worker a call per marker (a decoder adds one per clock edge).
    virtual bool WantsMarkers() const { return true; }

    virtual void OnMarker(const Channel& channel, U64 sample, MarkerType type) = 0;
    virtual void OnFrame(U64 frame_index, const Frame& frame) = 0;
    virtual void OnPacket(U64 packet_id, U64 first_frame, U64 last_frame) = 0;
};

}  // namespace host
