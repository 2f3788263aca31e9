// Many short texts kept end to end in one block, each found by its number: what a header of
// a million names costs is the names' bytes and four bytes each, not a string object each.
//   TextArena a; a.Add("top"); a.Add("SCK");  -> a.At(1) == "SCK"
// The texts together are bounded (kMaxBytes unless given); Add throws CaptureError(Malformed)
// past the bound, naming what the texts are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class TextArena {
  public:
    static constexpr size_t kMaxBytes = size_t{1} << 30;

    // `what` names the texts in the error past the bound ("wire names").
    explicit TextArena(std::string what, size_t max_bytes = kMaxBytes)
        : mWhat(std::move(what)), mMaxBytes(max_bytes) {}

    // Adds a text; its number is Count() before the call.
    U32 Add(std::string_view text);
    U32 Count() const { return static_cast<U32>(mEnds.size()); }
    std::string_view At(U32 index) const {
        const U32 begin = index == 0 ? 0 : mEnds[index - 1];
        return std::string_view(mBytes).substr(begin, mEnds[index] - begin);
    }
    // Gives back the room reserved beyond what is held.
    void Trim();

  private:
    std::string mWhat;
    size_t mMaxBytes;
    std::string mBytes;
    std::vector<U32> mEnds;  // one past each text's last byte
};

}  // namespace capture
