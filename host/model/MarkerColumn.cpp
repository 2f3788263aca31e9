/*
 * Rebuilds a line's markers from its committed codes, summing distances and carrying the type
 * forward until a code changes it.
 */
#include "host/model/MarkerColumn.h"

#include "host/types/WideInt.h"

namespace host {

std::vector<Marker> MarkerColumn::Committed() const {
    // Loaded before the bytes, the reverse of Commit's stores, so the bytes cover every marker
    // counted.
    const U64 count = mCommittedCount.load(std::memory_order_acquire);
    const U64 bytes = mCommittedBytes.load(std::memory_order_acquire);
    std::vector<Marker> markers;
    markers.reserve(count);
    U64 at = 0;
    const auto next = [&](U8& byte) {
        if (at >= bytes) return false;
        byte = mCodes.At(at++);
        return true;
    };
    U64 sample = 0;
    U32 type = 0;
    while (markers.size() < count && at < bytes) {
        // A 64-bit zig-zag distance plus the type bit needs 65 bits.
        const U128 code = ReadBoundedVarint<U128>(next);
        if ((code & 1) != 0) type = static_cast<U32>(ReadBoundedVarint<U128>(next));
        // Code 15 gives 7, unzigzagged -4: 108 becomes 104.
        sample += static_cast<U64>(UnZigZag(static_cast<U64>(code >> 1)));
        markers.push_back({sample, static_cast<MarkerType>(static_cast<S32>(type))});
    }
    return markers;
}

}  // namespace host
