/*
 * Numbers identifier codes and finds them again. One-character codes go through a direct array,
 * others through a hash table with linear probing, but both draw their numbers from the same
 * arena, so one sequence covers them. The table holds no text: a probe compares against the arena.
 */
#include "capture/VcdCodeIndex.h"

namespace capture {

namespace {

constexpr size_t kFirstTableSize = 64;

U64 Hash(std::string_view text) {
    // FNV-1a.
    U64 hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

VcdCodeIndex::VcdCodeIndex() : mTable(kFirstTableSize, 0) {
    mSingle.fill(kNone);
}

size_t VcdCodeIndex::SlotOf(std::string_view code) const {
    // This mask needs a power-of-two size, which doubling keeps. The loop ends because Add leaves
    // at least half the slots empty.
    const size_t mask = mTable.size() - 1;
    for (size_t slot = Hash(code) & mask;; slot = (slot + 1) & mask) {
        const U32 entry = mTable[slot];
        if (entry == 0 || mCodes.At(entry - 1) == code) return slot;
    }
}

U32 VcdCodeIndex::FindLonger(std::string_view code) const {
    const U32 entry = mTable[SlotOf(code)];
    return entry == 0 ? kNone : entry - 1;
}

void VcdCodeIndex::Grow() {
    std::vector<U32> old(mTable.size() * 2, 0);
    old.swap(mTable);
    for (const U32 entry : old) {
        if (entry != 0) mTable[SlotOf(mCodes.At(entry - 1))] = entry;
    }
}

U32 VcdCodeIndex::Add(std::string_view code) {
    if (code.size() == 1) {
        U32& single = mSingle[static_cast<unsigned char>(code[0])];
        if (single == kNone) single = mCodes.Add(code);
        return single;
    }
    size_t slot = SlotOf(code);
    if (mTable[slot] != 0) return mTable[slot] - 1;
    // At most half full, so that a search ends soon.
    if ((mLonger + 1) * 2 > mTable.size()) {
        // The 33rd longer code turns 64 slots into 128; the slot found before belongs to the old
        // table, so it is searched again.
        Grow();
        slot = SlotOf(code);
    }
    const U32 number = mCodes.Add(code);
    mTable[slot] = number + 1;
    ++mLonger;
    return number;
}

}  // namespace capture
