// The inflated bytes of a run of sample chunks, one after another. The compressed bytes of
// small chunks are read together (up to about 1 MiB under one taking of the archive's
// lock) and inflated outside the lock; a large chunk is read in pieces. So thousands of
// 4 KiB chunks cost about what one chunk of their size does, and runs read on several
// threads rarely wait for each other.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "capture/BinarySource.h"
#include "capture/ChunkInflater.h"
#include "capture/ZipHandle.h"

namespace capture {

class ChunkRun : public ByteSource {
  public:
    ChunkRun(std::shared_ptr<const ZipHandle> zip, std::vector<ZipHandle::Entry> chunks);

    size_t Read(U8* data, size_t size) override;

  private:
    // Starts the next chunk in the inflater; false after the last.
    bool StartNext();
    // Reads the compressed bytes of the small chunks from `first` on.
    void Fetch(size_t first);

    std::shared_ptr<const ZipHandle> mZip;
    std::vector<ZipHandle::Entry> mChunks;
    size_t mNext = 0;
    bool mReading = false;
    ChunkInflater mInflater;

    // The compressed bytes of chunks [mFetchedFirst, mFetchedFirst + mEnds.size()), and the
    // error of the chunk after them, if reading it failed.
    std::vector<U8> mFetched;
    std::vector<size_t> mEnds;
    size_t mFetchedFirst = 0;
    std::exception_ptr mFetchError;
};

}  // namespace capture
