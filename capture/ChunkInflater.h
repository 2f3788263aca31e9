// The bytes of zip entries, one after another, from their compressed bytes: a stored entry
// as it is, a deflated one inflated with zlib (a raw deflate stream); each is checked
// against the CRC-32 that the archive records. An entry that libzip inflates (another
// method, or encrypted) is passed on as it comes, checked by libzip. The inflated size that the
// archive claims is not used: an entry is what its compressed bytes hold. One inflater serves many
// entries in turn (zlib's state is reset, not made again).
//
//   ChunkInflater inflater;
//   inflater.Start(std::move(compressed), ChunkInflater::Method::Deflated, crc, "logic-1-7");
//   inflater.Read(...)   -> inflated bytes, 0 at the entry's end; CaptureError "sample chunk
//                           logic-1-7 is corrupt: CRC error" (or a zlib error) where they
//                           go wrong
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/BinarySource.h"

namespace capture {

class ChunkInflater {
  public:
    enum class Method { Stored, Deflated, Inflated };

    ChunkInflater();
    ~ChunkInflater();
    ChunkInflater(const ChunkInflater&) = delete;
    ChunkInflater& operator=(const ChunkInflater&) = delete;

    // Begins an entry; `name` names it in errors.
    void Start(std::unique_ptr<ByteSource> compressed, Method method, U32 crc, std::string name);
    // Begins an entry whose compressed bytes are in memory (kept until its end).
    void Start(const U8* compressed, size_t size, Method method, U32 crc, std::string name);
    // Up to `size` bytes of the entry; 0 at its end.
    size_t Read(U8* data, size_t size);

  private:
    struct Stream;  // zlib's state

    size_t Inflate(U8* data, size_t size);
    // Reads more compressed bytes; false at their end.
    bool Refill();
    [[noreturn]] void Corrupt(const std::string& reason) const;

    std::unique_ptr<ByteSource> mCompressed;
    Method mMethod = Method::Stored;
    U32 mExpectedCrc = 0;
    std::string mName;
    void Begin(Method method, U32 crc, std::string name);

    std::unique_ptr<Stream> mStream;
    std::vector<U8> mBuffer;  // compressed bytes read from mCompressed
    const U8* mInput = nullptr;
    size_t mInputAt = 0;
    size_t mInputEnd = 0;
    bool mInputDone = true;
    bool mDone = true;
    unsigned long mCrc = 0;
};

}  // namespace capture
