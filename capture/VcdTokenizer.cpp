/*
 * Splits the stream into words inside one fixed buffer: mPos is where scanning stands and mEnd is
 * where the bytes read so far stop. When the bytes run out, ReadMore moves the part still needed
 * to the front and refills behind it. Next and SkipRestOfLine share that position, so calls to
 * them can alternate.
 */
#include "capture/VcdTokenizer.h"

#include <cstring>

#include "capture/CaptureError.h"

namespace capture {

namespace {

bool IsSpace(char c) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative where char
    // is signed.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

VcdTokenizer::VcdTokenizer(std::unique_ptr<InputFile> file, size_t chunk_bytes)
    : mFile(std::move(file)), mBuffer(chunk_bytes) {}

bool VcdTokenizer::ReadMore(size_t keep) {
    const size_t kept = mEnd - keep;
    std::memmove(mBuffer.data(), mBuffer.data() + keep, kept);
    mPos -= keep;
    mEnd = kept;
    if (mBeforeRead) mBeforeRead();
    const size_t n =
        mFile->Read(reinterpret_cast<U8*>(mBuffer.data() + kept), mBuffer.size() - kept);
    mEnd += n;
    mChunkRead = true;
    if (n == 0) mEof = true;
    return n > 0;
}

void VcdTokenizer::SkipRestOfLine() {
    for (;;) {
        while (mPos < mEnd && mBuffer[mPos] != '\n') ++mPos;
        // The newline itself stays unread, so that Next counts it in mLine.
        if (mPos < mEnd || mEof || !ReadMore(mPos)) return;
    }
}

std::string_view VcdTokenizer::Next() {
    for (;;) {
        while (mPos < mEnd && IsSpace(mBuffer[mPos])) {
            if (mBuffer[mPos] == '\n') ++mLine;
            ++mPos;
        }
        if (mPos < mEnd) break;
        if (mEof || !ReadMore(mPos)) return {};
    }
    size_t start = mPos;
    mTokenLine = mLine;
    for (;;) {
        while (mPos < mEnd && !IsSpace(mBuffer[mPos])) ++mPos;
        if (mPos < mEnd) break;
        if (mEof) {
            if (mFile->Ended()) return {};  // perhaps cut short
            break;
        }
        // With the buffer full of one word, a read would have no room and its 0 bytes would pass
        // for the end of the file.
        if (start == 0 && mEnd == mBuffer.size()) {
            ThrowMalformed("the word at line " + std::to_string(mTokenLine) + " is longer than " +
                           std::to_string(mBuffer.size()) + " bytes");
        }
        // A word begun at 10 and scanned to 14 moves to 0, and scanning resumes at 4.
        const size_t length = mPos - start;
        ReadMore(start);
        start = 0;
        mPos = length;
    }
    return {mBuffer.data() + start, mPos - start};
}

}  // namespace capture
