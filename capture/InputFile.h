// A capture file opened for reading, or the standard input for "-". Failures to open or
// read are CaptureError(Io) with the system's reason.
//
// Input that arrives as it comes (a pipe, a FIFO, a terminal) is waited for in short
// polls, so that a ReadControl can stop, end or interrupt the wait; a FIFO is opened
// without waiting for its writer. The first bytes can be looked at before they are read
// (Peek), so that the format is told from bytes that are then used, never by reading
// and opening again.
//
// A regular file that the control asks to follow is read past its end as it grows; when
// it is truncated, replaced or deleted (FollowedFile.h) the input ends where it stands,
// as if asked to end, and the control is told why (ReadControl::InputEnded).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/types/AnalyzerTypes.h"

namespace capture {

class FollowedFile;
class ReadControl;

// True when the input at `path` ("-": standard input) arrives as it comes: a pipe, FIFO,
// terminal or socket, as InputFile::Live() would tell once it is open.
bool IsLivePath(const std::string& path);

// The error for a sigrok session given as anything but a regular file.
[[noreturn]] void ThrowSessionNotAFile();

class InputFile {
  public:
    // Without a control, reads wait as long as the input does.
    explicit InputFile(const std::string& path, ReadControl* control = nullptr);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes; 0 only at the end of the input, or once the control asks
    // to end (Ended()) and what had arrived by then is read: the bytes ready on a pipe, a
    // followed file up to its end. Following a regular file, its end is waited past, until
    // the file is truncated, replaced or deleted (then Ended() too).
    size_t Read(U8* data, size_t size);
    // The first bytes of the input, at least `size` unless it ends first; they are still
    // given by Read.
    std::string_view Peek(size_t size);

    bool IsRegular() const { return mRegular; }
    // Input that arrives as it comes: a pipe, FIFO, terminal or socket.
    bool Live() const { return mLive; }
    // True once Read ended because the control asked to end, or a followed file changed.
    bool Ended() const { return mEnded; }

    // Hands the descriptor, at the start of the file, to a reader that seeks (a zip
    // archive); this object no longer owns it. Throws when the input is not a regular file.
    int ReleaseSeekable();

  private:
    size_t ReadSome(U8* data, size_t size);
    // Waits until a live input has bytes or has ended: true then; false when the control
    // asks to end or stop meanwhile, or when `ending` and nothing is ready now.
    bool WaitForInput(bool ending);
    size_t EndHere();
    // Following: ends the input when the file changed as FollowedFile tells.
    bool EndsOnChange(bool at_end);

    ReadControl* mControl;
    std::unique_ptr<FollowedFile> mFollowed;  // a regular file that is followed
    U64 mOffset = 0;                          // bytes read from the descriptor
    int mFd = -1;
    bool mOwned = true;
    bool mRegular = false;
    bool mLive = false;
    bool mEnded = false;
    std::string mAhead;  // bytes peeked and not yet read
    size_t mAheadAt = 0;
};

}  // namespace capture
