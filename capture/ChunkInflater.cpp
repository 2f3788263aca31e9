/*
 * Turns one zip entry at a time into its plain bytes and checks them against the expected CRC. A
 * Start call sets the input, either a ByteSource read through mBuffer or memory the caller keeps,
 * and Begin resets the state for the entry. Read then calls Inflate until bytes come out or mDone
 * is set, while Refill supplies compressed bytes. The zlib state outlives the entries and is reset
 * for the next deflated one.
 */
#include "capture/ChunkInflater.h"

// zlib's input pointers are const with ZLIB_CONST.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "capture/CaptureError.h"

namespace capture {

namespace {

constexpr size_t kInputBytes = size_t{1} << 16;

}  // namespace

struct ChunkInflater::Stream {
    z_stream z{};
    bool open = false;
};

ChunkInflater::ChunkInflater() : mStream(std::make_unique<Stream>()) {}

ChunkInflater::~ChunkInflater() {
    // inflateEnd needs a stream that inflateInit2 has set up, which never happens if no deflated
    // entry was started.
    if (mStream->open) inflateEnd(&mStream->z);
}

void ChunkInflater::Start(std::unique_ptr<ByteSource> compressed, Method method, U32 crc,
                          std::string name) {
    mCompressed = std::move(compressed);
    if (mBuffer.empty()) mBuffer.resize(kInputBytes);
    mInput = mBuffer.data();
    mInputAt = mInputEnd = 0;
    mInputDone = false;
    Begin(method, crc, std::move(name));
}

void ChunkInflater::Start(const U8* compressed, size_t size, Method method, U32 crc,
                          std::string name) {
    mCompressed.reset();
    mInput = compressed;
    mInputAt = 0;
    mInputEnd = size;
    // All the input is already there, so Refill returns false at its end and never reads through
    // the empty mCompressed. Method::Inflated therefore needs the other Start, as Inflate reads it
    // from mCompressed.
    mInputDone = true;
    Begin(method, crc, std::move(name));
}

void ChunkInflater::Begin(Method method, U32 crc, std::string name) {
    mMethod = method;
    mExpectedCrc = crc;
    mName = std::move(name);
    mDone = false;
    mCrc = crc32_z(0, nullptr, 0);
    if (mMethod != Method::Deflated) return;
    // A raw deflate stream: zip entries carry no zlib header.
    const int status =
        mStream->open ? inflateReset(&mStream->z) : inflateInit2(&mStream->z, -MAX_WBITS);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) Corrupt(std::string("Zlib error: ") + zError(status));
    mStream->open = true;
}

void ChunkInflater::Corrupt(const std::string& reason) const {
    ThrowMalformed("sample chunk " + mName + " is corrupt: " + reason);
}

bool ChunkInflater::Refill() {
    if (mInputDone) return false;
    mInputAt = 0;
    mInputEnd = mCompressed->Read(mBuffer.data(), mBuffer.size());
    mInputDone = mInputEnd == 0;
    return !mInputDone;
}

size_t ChunkInflater::Inflate(U8* data, size_t size) {
    if (mMethod == Method::Inflated) {
        const size_t n = mCompressed->Read(data, size);
        mDone = n == 0;
        return n;
    }
    if (mMethod == Method::Stored) {
        if (mInputAt == mInputEnd && !Refill()) {
            mDone = true;
            return 0;
        }
        const size_t n = std::min(size, mInputEnd - mInputAt);
        std::memcpy(data, mInput + mInputAt, n);
        mInputAt += n;
        return n;
    }
    z_stream& z = mStream->z;
    z.next_out = data;
    // zlib counts in uInt, so a larger request is capped and the caller gets the rest from later
    // calls.
    z.avail_out = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    const uInt room = z.avail_out;
    // inflate can take input without giving output, for instance while it reads a block's header,
    // so this goes on until a byte comes out or the stream ends.
    while (z.avail_out == room) {
        if (mInputAt == mInputEnd && !Refill()) {
            Corrupt("the compressed data ends early");
        }
        z.next_in = mInput + mInputAt;
        z.avail_in = static_cast<uInt>(mInputEnd - mInputAt);
        const int status = inflate(&z, Z_NO_FLUSH);
        mInputAt = mInputEnd - z.avail_in;
        if (status == Z_STREAM_END) {
            mDone = true;
            break;
        }
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status == Z_NEED_DICT) Corrupt(std::string("Zlib error: ") + zError(Z_DATA_ERROR));
        // Z_BUF_ERROR only means that no progress was possible with this input, so the loop goes
        // on and refills.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            Corrupt(std::string("Zlib error: ") + zError(status));
        }
    }
    return room - z.avail_out;
}

size_t ChunkInflater::Read(U8* data, size_t size) {
    if (size == 0) return 0;
    while (!mDone) {
        const size_t n = Inflate(data, size);
        if (mMethod != Method::Inflated) {
            mCrc = crc32_z(mCrc, data, n);
            // The CRC is known only at the entry's end, so earlier Reads have already handed out
            // bytes by the time a mismatch throws.
            if (mDone && mCrc != mExpectedCrc) Corrupt("CRC error");
        }
        if (mDone) mCompressed.reset();
        if (n > 0) return n;
    }
    return 0;
}

}  // namespace capture
