// Finds the transitions in whole samples held in memory: `unitsize` bytes per sample,
// little-endian, where bit b belongs to a line or to none.
//
// The samples are compared with themselves shifted by one sample, eight bytes at a time,
// so runs of identical samples (most of a capture) go by at memory speed; only a sample
// that differs in a line's bit is looked at on its own. With one byte per sample, 64
// samples are compared at once.
//
//   data[-unitsize .. -1]   the sample before the first (a copy of the first: no transition)
//   data[0 .. count * unitsize)
//   Scan(data, count, base, sink)  -> sink.AddTransition(line, base + i) for each sample i
//                                     where the line's bit differs from the sample before
//
// A sink is host::Capture (straight into the line model) or EdgeLists (one piece, to be
// added to the capture later in order).
#pragma once

#include <cstddef>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class TransitionFinder {
  public:
    // `bit_lines[b]` is the capture line of bit b, or -1; it has unitsize * 8 entries.
    TransitionFinder(U32 unitsize, std::vector<int> bit_lines);

    U32 Unitsize() const { return mUnitsize; }
    // One more than the highest line that a bit belongs to.
    U32 LineCount() const { return mLineCount; }

    template <typename Sink>
    void Scan(const U8* data, size_t count, U64 base, Sink& sink) const;
    // The lines whose bits differ between two samples change at `sample`.
    template <typename Sink>
    void Compare(U64 before, U64 after, U64 sample, Sink& sink) const;

    // The sample at `at`, in the low bytes of a word.
    U64 Load(const U8* at) const;
    // The levels of lines [0, line_count) in a sample.
    std::vector<BitState> Levels(U64 sample, U32 line_count) const;

  private:
    template <typename Sink>
    void Emit(const U8* data, size_t sample, U64 base, Sink& sink) const;

    U32 mUnitsize;
    std::vector<int> mBitLines;
    U32 mLineCount = 0;
    U64 mLineMask = 0;
    U64 mMaskWord[8] = {};  // mLineMask's bytes repeated, for each byte phase in a sample
};

}  // namespace capture
