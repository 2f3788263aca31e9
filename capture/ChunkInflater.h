// The bytes of one zip entry, from its compressed bytes: a stored entry as it is, a
// deflated one inflated with zlib (a raw deflate stream); both are checked against the
// CRC-32 that the archive records. The inflated size that the archive claims is not used:
// an entry is what its compressed bytes hold.
//
//   ChunkInflater bytes(std::move(compressed), ChunkInflater::Method::Deflated, crc,
//                       "logic-1-7");
//   bytes.Read(...)   -> inflated bytes; CaptureError "sample chunk logic-1-7 is corrupt:
//                        CRC error" (or a zlib error) where they go wrong
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/BinarySource.h"

namespace capture {

class ChunkInflater : public ByteSource {
  public:
    enum class Method { Stored, Deflated };

    ChunkInflater(std::unique_ptr<ByteSource> compressed, Method method, U32 crc, std::string name);
    ~ChunkInflater() override;
    ChunkInflater(const ChunkInflater&) = delete;
    ChunkInflater& operator=(const ChunkInflater&) = delete;

    size_t Read(U8* data, size_t size) override;

  private:
    struct Stream;  // zlib's state

    size_t Inflate(U8* data, size_t size);
    // Reads more compressed bytes; false at their end.
    bool Refill();
    [[noreturn]] void Corrupt(const std::string& reason) const;

    std::unique_ptr<ByteSource> mCompressed;
    Method mMethod;
    U32 mExpectedCrc;
    std::string mName;
    std::unique_ptr<Stream> mStream;
    std::vector<U8> mInput;
    size_t mInputAt = 0;
    size_t mInputEnd = 0;
    bool mInputDone = false;
    bool mDone = false;
    unsigned long mCrc = 0;
};

}  // namespace capture
