// What the reading of a capture is asked while it goes on: to stop (the capture then
// fails), to end where it stands (the capture ends normally, holding what was read), and,
// through the caller's predicate, whether the user interrupted it: that fails the reading,
// or, once EndOnInterrupt() was called (a live capture past its header), ends it. Waiting for input
// (a pipe, a terminal, a followed file) looks at these every kPollInterval, so that a
// reader blocked on its input ends within a moment of being asked.
//
// The reading also tells through it why its input ended by itself before the capture's
// end (a followed file that was truncated, replaced or deleted): the capture is then
// finished with what was read, and the stream reports the reason as an error.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace capture {

// Thrown inside the reader when it is asked to stop; the stream fails the capture.
struct ReadStopped {};

class ReadControl {
  public:
    static constexpr std::chrono::milliseconds kPollInterval{50};

    ReadControl(std::function<bool()> interrupted, bool follow)
        : mInterrupted(std::move(interrupted)), mFollow(follow) {}

    void Stop() { mStop.store(true, std::memory_order_relaxed); }
    void End() { mEnd.store(true, std::memory_order_relaxed); }
    void EndOnInterrupt() { mEndOnInterrupt.store(true, std::memory_order_relaxed); }
    bool Stopped() const { return mStop.load(std::memory_order_relaxed); }
    bool EndRequested() const { return mEnd.load(std::memory_order_relaxed); }
    // At the end of a regular file, wait for more as `tail -f` does.
    bool Follow() const { return mFollow; }

    // Throws ReadStopped when asked to stop and CaptureError(Interrupted) when the user
    // interrupted (unless that ends the reading); true when asked to end.
    bool Check() const;

    // Set by the reading when its input ended early by itself; read on the reading's own
    // thread once it has ended.
    void NoteInputEnded(std::string why) {
        if (!mInputEnded) mInputEnded = std::move(why);
    }
    const std::optional<std::string>& InputEnded() const { return mInputEnded; }

  private:
    std::function<bool()> mInterrupted;
    bool mFollow;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mEnd{false};
    std::atomic<bool> mEndOnInterrupt{false};
    std::optional<std::string> mInputEnded;  // the reading's thread only
};

}  // namespace capture
