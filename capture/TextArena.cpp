/*
 * Appends texts to one byte string and records each end offset, whose index is the text's number.
 */
#include "capture/TextArena.h"

#include "capture/CaptureError.h"

namespace capture {

U32 TextArena::Add(std::string_view text) {
    // Checked before appending, so a refused text leaves the arena as it was.
    if (mBytes.size() + text.size() > mMaxBytes) {
        ThrowMalformed("the VCD header's " + mWhat + " take more than " +
                       std::to_string(mMaxBytes) + " bytes; this reader keeps at most that");
    }
    mBytes.append(text);
    mEnds.push_back(static_cast<U32>(mBytes.size()));
    return static_cast<U32>(mEnds.size() - 1);
}

void TextArena::Trim() {
    mBytes.shrink_to_fit();
    mEnds.shrink_to_fit();
}

}  // namespace capture
