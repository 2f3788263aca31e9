// The frames of a streamed decode, kept for `serve` in a temporary file instead of in
// memory (the file's name is removed once it is open: nothing is left however the program
// ends, SIGKILL included): blocks of 256 frames, each frame as
// varints (its start after the previous frame's start, its length, its two words, then its
// type and flags), with an index in memory of each block's offset, size, first start and
// last end (32 bytes a block). The block being filled stays in memory until it is full. Frames are read back
// with pread through a small cache of decoded blocks, bounded in size.
//
// One writer (the decode's worker, through ServeIndex::OnFrame) appends; any thread reads
// frames below FrameCount() meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/io/OutputTarget.h"
#include "host/model/AppendOnlyBlocks.h"
#include "host/model/FrameSource.h"
#include "host/types/AnalyzerTypes.h"

namespace app::serve {

class FrameSpool : public host::FrameSource {
  public:
    static constexpr U64 kBlockFrames = 256;
    // Decoded blocks kept for readers: 256 of 10 KB.
    static constexpr std::size_t kCachedBlocks = 256;

    // The file in `directory`; throws host::OutputError when it cannot be made.
    explicit FrameSpool(const std::string& directory);
    FrameSpool(const FrameSpool&) = delete;
    FrameSpool& operator=(const FrameSpool&) = delete;

    // The writer. Throws std::runtime_error when the file cannot be written (and for every
    // frame after that).
    void Append(const Frame& frame);

    // Any thread.
    U64 FrameCount() const override { return mCount.load(std::memory_order_acquire); }
    Frame FrameAt(U64 index) const override;
    // The first frame that starts after `sample` / that ends at or after it (FrameCount()
    // when none), for frames in the order of their samples: the block is found from the
    // index in memory, so that only one block (or the one being filled) is read.
    U64 FirstStartingAfter(U64 sample) const;
    U64 FirstEndingFrom(U64 sample) const;
    // Bytes written to the file so far.
    U64 FileBytes() const;

  private:
    struct BlockPlace {
        U64 offset;
        U64 bytes;
        U64 first_start;  // of its first frame
        U64 last_end;     // of its last frame
    };
    using Block = std::array<Frame, kBlockFrames>;

    void WriteOpenBlock();
    // Blocks in the file whose frames all count (below FrameCount()).
    U64 CountedBlocks(U64 count) const;
    std::shared_ptr<const Block> ReadBlock(U64 block) const;

    host::TemporaryFile mFile;
    // Guards the open block and its hand-over to the file.
    mutable std::mutex mOpenMutex;
    Block mOpen{};
    U64 mOpenCount = 0;
    U64 mFileSize = 0;
    std::vector<U8> mCode;  // the writer's
    host::AppendOnlyBlocks<BlockPlace, 12> mPlaces;
    std::atomic<U64> mWrittenBlocks{0};
    std::atomic<U64> mCount{0};

    // The readers' cache: most recently used first.
    mutable std::mutex mCacheMutex;
    mutable std::list<std::pair<U64, std::shared_ptr<const Block>>> mRecent;
    mutable std::unordered_map<U64, decltype(mRecent)::iterator> mCached;
};

}  // namespace app::serve
