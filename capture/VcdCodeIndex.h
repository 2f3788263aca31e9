// The identifier codes of a VCD header ("!", "#", "n0b"), each numbered once in the order
// declared, and found again for every value change: one table of numbers over the codes
// kept end to end, so that a header of a million codes costs their bytes and about a dozen
// bytes each.
//   VcdCodeIndex codes; codes.Add("!") == 0; codes.Add("#") == 1; codes.Add("!") == 0;
//   codes.Find("#") == 1; codes.Find("$") == VcdCodeIndex::kNone
#pragma once

#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "capture/TextArena.h"
#include "host/types/AnalyzerTypes.h"

namespace capture {

class VcdCodeIndex {
  public:
    static constexpr U32 kNone = std::numeric_limits<U32>::max();

    VcdCodeIndex();

    // The number of `code`, numbered now if it is new.
    U32 Add(std::string_view code);
    // The number of `code`, or kNone.
    U32 Find(std::string_view code) const {
        if (code.size() == 1) return mSingle[static_cast<unsigned char>(code[0])];
        return FindLonger(code);
    }
    U32 Count() const { return mCodes.Count(); }
    // Gives back the room reserved beyond what is held, once the header is read.
    void Trim() { mCodes.Trim(); }

  private:
    U32 FindLonger(std::string_view code) const;
    // The slot of `code` in mTable: where it is, or the empty one where it would go.
    size_t SlotOf(std::string_view code) const;
    void Grow();

    TextArena mCodes{"identifier codes"};
    // Codes of one character, the most common, by their byte.
    std::array<U32, 256> mSingle;
    // Open addressing over the longer codes: their number + 1, 0 for an empty slot.
    std::vector<U32> mTable;
    U32 mLonger = 0;
};

}  // namespace capture
