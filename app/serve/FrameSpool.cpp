/*
 * Packs decoded frames into blocks of varints in a temporary file and unpacks them for readers
 * while the writer still appends. Append gathers frames in mOpen under mOpenMutex, and
 * WriteOpenBlock moves a full block to the file, publishing its place before mWrittenBlocks, and
 * that before mCount. Readers take a frame from mOpen or, through ReadBlock and its cache under
 * mCacheMutex, from the file. The two searches narrow down to a block with mPlaces, then look at
 * frames through FrameAt.
 */
#include "app/serve/FrameSpool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/serve/FirstIndex.h"
#include "host/model/Varint.h"

namespace app::serve {

namespace {

// pwrite may take only part of the data, so the loop moves on by what it took. A return of 0 sets
// no errno and is reported as EIO instead of being tried forever.
void WriteAll(int fd, const U8* data, std::size_t size, U64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw std::runtime_error(std::string("cannot write the frames' temporary file: ") +
                                     std::strerror(n < 0 ? errno : EIO));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<U64>(n);
    }
}

void ReadAll(int fd, U8* data, std::size_t size, U64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            throw std::runtime_error(std::string("cannot read the frames' temporary file: ") +
                                     std::strerror(n < 0 ? errno : EIO));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<U64>(n);
    }
}

}  // namespace

FrameSpool::FrameSpool(const std::string& directory) : mFile(directory, false) {
    mFile.RemoveName();
}

void FrameSpool::Append(const Frame& frame) {
    std::lock_guard<std::mutex> lock(mOpenMutex);
    // A block that could not be written stays full: nothing more is taken.
    if (mOpenCount == kBlockFrames) {
        throw std::runtime_error("the frames' temporary file could not be written");
    }
    mOpen[mOpenCount++] = frame;
    // The block is written before its last frame is counted: if the write throws, mOpenCount stays
    // at kBlockFrames, and the block's first 255 frames can still be read from mOpen.
    if (mOpenCount == kBlockFrames) WriteOpenBlock();
    mCount.fetch_add(1, std::memory_order_release);
}

void FrameSpool::WriteOpenBlock() {
    mCode.clear();
    const auto put = [this](U8 byte) { mCode.push_back(byte); };
    U64 previous = mOpen[0].start_sample;
    // The first start is written whole, so the first frame's own difference is 0. Starts 100, 130,
    // 120 give 100, then 0, 30 and 2^64 - 10, which ReadBlock's unsigned sum wraps back to 120.
    host::PutVarint(previous, put);
    for (const Frame& f : mOpen) {
        // Starts that go back, and ends before starts, are kept as they are (wrapping).
        host::PutVarint(f.start_sample - previous, put);
        host::PutVarint(f.end_sample - f.start_sample, put);
        host::PutVarint(f.data1, put);
        host::PutVarint(f.data2, put);
        put(f.type);
        put(f.flags);
        previous = f.start_sample;
    }
    WriteAll(mFile.Fd(), mCode.data(), mCode.size(), mFileSize);
    const U64 block = mWrittenBlocks.load(std::memory_order_relaxed);
    mPlaces.Slot(block) = BlockPlace{mFileSize, mCode.size(), mOpen.front().start_sample,
                                     mOpen.back().end_sample};
    mFileSize += mCode.size();
    // Raised last, with release order: a reader that sees the new number also sees the block's
    // place and can find its bytes in the file.
    mWrittenBlocks.store(block + 1, std::memory_order_release);
    mOpenCount = 0;
}

U64 FrameSpool::FileBytes() const {
    std::lock_guard<std::mutex> lock(mOpenMutex);
    return mFileSize;
}

Frame FrameSpool::FrameAt(U64 index) const {
    const U64 block = index / kBlockFrames;
    if (block >= mWrittenBlocks.load(std::memory_order_acquire)) {
        // The test is repeated under the lock because the writer may have handed the block over
        // and begun to refill mOpen since the first one.
        std::lock_guard<std::mutex> lock(mOpenMutex);
        // Still the open block, unless it went to the file meanwhile.
        if (block >= mWrittenBlocks.load(std::memory_order_relaxed)) {
            return mOpen[index % kBlockFrames];
        }
    }
    return (*ReadBlock(block))[index % kBlockFrames];
}

U64 FrameSpool::CountedBlocks(U64 count) const {
    // A block is written before its last frame is counted, so the writer can be one block ahead:
    // with 2 written blocks and a count of 511, the answer is 1.
    return std::min(mWrittenBlocks.load(std::memory_order_acquire), count / kBlockFrames);
}

U64 FrameSpool::FirstStartingAfter(U64 sample) const {
    const U64 count = FrameCount();
    const U64 blocks = CountedBlocks(count);
    // The first block that starts after the sample: the frame sought is its first one, or
    // lies in the block before it.
    const U64 b =
        FirstIndex(0, blocks, [&](U64 i) { return mPlaces.At(i).first_start > sample; });
    // For b = 3 this searches frames 512 to 767 and gives 768, the first of block 3, when none of
    // them starts later. For b = blocks it runs from the last counted block up to count.
    const U64 lo = b > 0 ? (b - 1) * kBlockFrames : 0;
    const U64 hi = b < blocks ? b * kBlockFrames : count;
    return FirstIndex(lo, hi, [&](U64 i) { return FrameAt(i).start_sample > sample; });
}

U64 FrameSpool::FirstEndingFrom(U64 sample) const {
    const U64 count = FrameCount();
    const U64 blocks = CountedBlocks(count);
    // The first block whose last frame ends at or after the sample holds the frame sought.
    const U64 b =
        FirstIndex(0, blocks, [&](U64 i) { return mPlaces.At(i).last_end >= sample; });
    const U64 lo = b * kBlockFrames;
    const U64 hi = b < blocks ? (b + 1) * kBlockFrames : count;
    return FirstIndex(lo, hi, [&](U64 i) { return FrameAt(i).end_sample >= sample; });
}

std::shared_ptr<const FrameSpool::Block> FrameSpool::ReadBlock(U64 block) const {
    std::lock_guard<std::mutex> lock(mCacheMutex);
    if (const auto found = mCached.find(block); found != mCached.end()) {
        mRecent.splice(mRecent.begin(), mRecent, found->second);
        return found->second->second;
    }
    const BlockPlace place = mPlaces.At(block);
    std::vector<U8> code(place.bytes);
    ReadAll(mFile.Fd(), code.data(), code.size(), place.offset);
    auto frames = std::make_shared<Block>();
    const U8* at = code.data();
    U64 start = host::ReadVarint(at);
    for (Frame& f : *frames) {
        start += host::ReadVarint(at);
        f.start_sample = start;
        f.end_sample = start + host::ReadVarint(at);
        f.data1 = host::ReadVarint(at);
        f.data2 = host::ReadVarint(at);
        f.type = *at++;
        f.flags = *at++;
    }
    mRecent.emplace_front(block, frames);
    mCached[block] = mRecent.begin();
    // Eviction drops only the cache's own reference: a reader that still holds the block's
    // shared_ptr keeps its frames.
    if (mRecent.size() > kCachedBlocks) {
        mCached.erase(mRecent.back().first);
        mRecent.pop_back();
    }
    return frames;
}

}  // namespace app::serve
