/*
 * Reads a list of chunks as one stream of bytes. Read drains the inflater and calls StartNext
 * whenever a chunk ends. StartNext opens large chunks, and those left to libzip, as sources of
 * their own, and serves small ones from a batch that Fetch loads into mFetched. The inflater
 * points into that buffer, so a new batch is loaded only once the chunk before has ended.
 */
#include "capture/ChunkRun.h"

#include <algorithm>
#include <cstring>

namespace capture {

namespace {

// Compressed bytes read under one taking of the lock; a chunk larger than this is read in
// pieces.
constexpr size_t kFetchBytes = size_t{1} << 20;

bool Inflatable(const ZipHandle::Entry& entry) {
    return !entry.encrypted && (entry.stored || entry.deflated);
}

bool Small(const ZipHandle::Entry& entry) {
    return Inflatable(entry) && entry.compressed_size <= kFetchBytes;
}

}  // namespace

ChunkRun::ChunkRun(std::shared_ptr<const ZipHandle> zip, std::vector<ZipHandle::Entry> chunks)
    : mZip(std::move(zip)), mChunks(std::move(chunks)) {}

void ChunkRun::Fetch(size_t first) {
    std::vector<const ZipHandle::Entry*> entries;
    U64 bytes = 0;
    for (size_t i = first; i < mChunks.size() && Small(mChunks[i]); ++i) {
        // The first chunk is taken whatever the sum. With chunks of 600 KiB and 500 KiB, the
        // second would pass 1 MiB and waits for the next batch.
        if (!entries.empty() && bytes + mChunks[i].compressed_size > kFetchBytes) break;
        bytes += mChunks[i].compressed_size;
        entries.push_back(&mChunks[i]);
    }
    mFetched.clear();
    mEnds.clear();
    mFetchedFirst = first;
    mFetchError = mZip->ReadCompressed(entries, "sample chunk ", mFetched, mEnds);
}

bool ChunkRun::StartNext() {
    if (mNext == mChunks.size()) return false;
    const size_t index = mNext++;
    const ZipHandle::Entry& chunk = mChunks[index];
    const std::string label = "sample chunk " + chunk.name;
    if (!Inflatable(chunk)) {
        // libzip inflates and checks it.
        mInflater.Start(ZipHandle::Open(mZip, chunk, false, label), ChunkInflater::Method::Inflated,
                        chunk.crc, chunk.name);
        return true;
    }
    const auto method =
        chunk.stored ? ChunkInflater::Method::Stored : ChunkInflater::Method::Deflated;
    if (!Small(chunk)) {
        mInflater.Start(ZipHandle::Open(mZip, chunk, true, label), method, chunk.crc, chunk.name);
        return true;
    }
    // With a batch of chunks 0 to 2, index 3 fetches anew, unless an error is held for it. At the
    // start the batch is empty, so index 0 fetches.
    if (index < mFetchedFirst || index > mFetchedFirst + mEnds.size() ||
        (index == mFetchedFirst + mEnds.size() && !mFetchError)) {
        Fetch(index);
    }
    const size_t fetched = index - mFetchedFirst;
    // An error in a batch is thrown only here, after the chunks before it have been read.
    if (fetched == mEnds.size()) std::rethrow_exception(mFetchError);
    const size_t start = fetched == 0 ? 0 : mEnds[fetched - 1];
    mInflater.Start(mFetched.data() + start, mEnds[fetched] - start, method, chunk.crc, chunk.name);
    return true;
}

size_t ChunkRun::Read(U8* data, size_t size) {
    for (;;) {
        if (!mReading) {
            if (!StartNext()) return 0;
            mReading = true;
        }
        const size_t n = mInflater.Read(data, size);
        // Zero ends the chunk, not the run, so an empty chunk is passed over.
        if (n > 0) return n;
        mReading = false;
    }
}

}  // namespace capture
