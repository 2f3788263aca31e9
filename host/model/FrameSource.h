// Frames that a host keeps outside a results object's store (a spool on disk, say), handed
// to the plug-in's text operations through an otherwise empty results object
// (AnalyzerResults::SetFrameSource): the streamed results of a decode have one reader and
// release what it has passed, so texts of any frame at any time are made on a second
// results object whose frames come from here.
#pragma once

#include "host/types/AnalyzerTypes.h"

namespace host {

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // Frames that can be read now; it may grow.
    virtual U64 FrameCount() const = 0;
    // Only below FrameCount().
    virtual Frame FrameAt(U64 index) const = 0;
};

}  // namespace host
