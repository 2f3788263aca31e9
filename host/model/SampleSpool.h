// A non-decreasing sequence of sample numbers, each with a small tag (a marker's type; 0
// for a line's transitions), kept in a SpoolFile rather than in memory: in blocks of
// kBlockSize items, each item the distance from the previous one as a varint (Varint.h)
// with the tag in its low four bits when the spool is tagged, the first distance taken
// from the block's first sample. Memory holds an index entry per block (its first and
// last sample, where it lies), the blocks not yet written out and a few decoded blocks
// read back (LRU), so it grows with the number of blocks only.
//   untagged 100 130 400 -> block {first 100, last 400} 00 1E 8E 02
//   tagged (100,5) (108,4) -> block {first 100, last 108} 05 84 01
//
// One writer appends and commits; readers on any thread (a Reader each) see what was
// committed when they were made. Blocks are written out kOpenBlocks at a time, with one
// write; until then readers read them from memory.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "host/model/AppendOnlyBlocks.h"
#include "host/model/SpoolFile.h"
#include "host/types/AnalyzerTypes.h"

namespace host {

class SampleSpool {
  public:
    static constexpr unsigned kBlockBits = 9;
    static constexpr U64 kBlockSize = U64{1} << kBlockBits;
    // Full blocks kept in memory before they are written out together.
    static constexpr std::size_t kOpenBlocks = 16;
    // Decoded blocks kept for readers.
    static constexpr std::size_t kCachedBlocks = 32;

    struct Item {
        U64 sample;
        U8 tag;
    };

    // `file` may be shared by several spools (and their writers). Tags of an untagged spool
    // are read as 0.
    SampleSpool(std::shared_ptr<SpoolFile> file, bool tagged);
    SampleSpool(const SampleSpool&) = delete;
    SampleSpool& operator=(const SampleSpool&) = delete;

    // --- the writer ---
    // At or after the previous sample.
    void Append(U64 sample, U8 tag = 0);
    // Makes what was appended visible to readers made from now on.
    void Commit() { mCommitted.store(mWritten, std::memory_order_release); }
    U64 Written() const { return mWritten; }

    // --- any thread ---
    U64 Count() const { return mCommitted.load(std::memory_order_acquire); }
    // Bytes of memory held: the index, the blocks in memory, the cache.
    U64 BytesUsed() const;

  private:
    struct Decoded {  // a block's items; only the first ones of the last block are set
        std::array<U64, kBlockSize> samples;
        std::array<U8, kBlockSize> tags;
    };
    struct Entry {
        U64 first;
        U64 offset;  // in the file
        U32 bytes;
        U32 span;  // the last sample less the first, kWideSpan when that does not fit
    };
    static constexpr U32 kWideSpan = ~U32{0};
    struct CacheSlot {
        U64 block = ~U64{0};
        U64 used = 0;
        std::shared_ptr<const Decoded> decoded;
    };

  public:
    // Reads what was committed when it was made; one thread at a time. Reads near the
    // previous one (the same block, or further on) are the cheapest.
    class Reader {
      public:
        explicit Reader(const SampleSpool& spool);
        U64 Count() const { return mCount; }
        // Index below Count().
        Item At(U64 index);
        // How many items lie at or before `sample`, and how many before it.
        U64 CountThrough(U64 sample) { return CountWhere(sample, true); }
        U64 CountBefore(U64 sample) { return CountWhere(sample, false); }

      private:
        // The items before `sample` (or, `through`, at or before it).
        U64 CountWhere(U64 sample, bool through);
        const Decoded& Block(U64 block);

        const SampleSpool* mSpool;
        U64 mCount;
        U64 mWrittenBlocks;  // blocks in the file; the rest lie in mOpen
        std::vector<std::shared_ptr<const Decoded>> mOpen;
        std::shared_ptr<const Decoded> mCurrent;
        U64 mCurrentBlock = ~U64{0};
        U64 mHint = 0;              // the block the previous search ended in
        U64 mPartlyRead = ~U64{0};  // the block the previous count read in part
        // The item after the previous count, which a caller often asks for next.
        U64 mNextIndex = ~U64{0};
        Item mNext{};
    };

  private:
    // Writer: codes the full open block and starts a new one; writes the coded blocks out
    // once kOpenBlocks are full.
    void CloseBlock();
    void WriteOut();
    // Any thread: block `block` (written out), from the cache or the file.
    std::shared_ptr<const Decoded> Load(U64 block) const;
    void Decode(const Entry& entry, Decoded& decoded) const;
    // Any thread: block `block` if a reader decoded it lately, else null.
    std::shared_ptr<const Decoded> Cached(U64 block) const;
    // Any thread: how many of the block's items lie before `sample` (or, `through`, at or
    // before it), read from the file as far as needed, without decoding the whole block;
    // `next` is set to the first item not counted, when there is one.
    U64 CountInBlock(const Entry& entry, U64 sample, bool through, Item& next) const;

    std::shared_ptr<SpoolFile> mFile;
    bool mTagged;

    // The writer's.
    U64 mWritten = 0;
    std::shared_ptr<Decoded> mFilling;  // the block being appended to
    std::vector<U8> mCoded;             // the closed blocks not written out, coded
    std::vector<Entry> mCodedEntries;   // theirs, with offsets into mCoded

    std::atomic<U64> mCommitted{0};
    // Entries of the blocks written out, below mWrittenBlocks.
    AppendOnlyBlocks<Entry, 10> mIndex;
    // Guards what follows, which readers copy as they are made.
    mutable std::mutex mMutex;
    U64 mWrittenBlocks = 0;
    // The blocks from mWrittenBlocks on: the closed ones, then the one being filled.
    std::vector<std::shared_ptr<const Decoded>> mOpen;

    mutable std::mutex mCacheMutex;
    mutable std::array<CacheSlot, kCachedBlocks> mCache;
    mutable U64 mCacheClock = 0;
};

}  // namespace host
