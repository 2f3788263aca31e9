// The transitions found in one piece of samples, line by line: the sample numbers counted
// from the piece's first sample. A piece's lists are kept while the pieces before it are
// still to be added to the capture, and cleared for the next piece (their room is kept).
#pragma once

#include <cstddef>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class EdgeLists {
  public:
    explicit EdgeLists(U32 lines) : mLines(lines) {}

    // For TransitionFinder: samples below 2^32, ascending per line.
    void AddTransition(U32 line, U64 sample) { mLines[line].push_back(static_cast<U32>(sample)); }

    U32 LineCount() const { return static_cast<U32>(mLines.size()); }
    const std::vector<U32>& Line(U32 line) const { return mLines[line]; }

    void Clear() {
        for (std::vector<U32>& line : mLines) line.clear();
    }
    // Clears and gives back the room.
    void Release() {
        for (std::vector<U32>& line : mLines) std::vector<U32>().swap(line);
    }
    // Bytes of the transitions held.
    size_t Bytes() const {
        size_t bytes = 0;
        for (const std::vector<U32>& line : mLines) bytes += line.size() * sizeof(U32);
        return bytes;
    }

  private:
    std::vector<std::vector<U32>> mLines;
};

}  // namespace capture
