/*
 * Moves samples from libsigrok to the capture across two threads joined by a bounded queue. The
 * session thread runs libsigrok's loop, packs and queues each logic packet, and closes the queue
 * when the run is over; the reading thread pops blocks, saves them, scans them into transitions
 * and publishes them. Either side ends the acquisition by recording a reason in one atomic, which
 * a timer in the session's loop turns into a stop. The run result and the count of queued samples
 * have no lock, so the reader looks at them only after joining the session thread.
 */
#include "acquire/AcquisitionSource.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "capture/CaptureError.h"

namespace acquire {

namespace {

// How often the session thread looks whether the acquisition is to stop, and the
// capture's writer whether the reading is to end.
constexpr guint kTimerMs = 10;
// Bounds how long the reader sleeps on an empty queue before it asks again whether it was
// interrupted or told to end.
constexpr std::chrono::milliseconds kPopWait{20};
constexpr const char* kSessionThreadName = "acquisition";

// Maps bit i of a packed sample to line i and marks the spare bits with -1: 3 lines in 1 byte give
// 0, 1, 2 and then five times -1.
std::vector<int> IdentityBits(U32 lines, U32 unitsize) {
    std::vector<int> bits(unitsize * 8, -1);
    for (U32 i = 0; i < lines; ++i) bits[i] = static_cast<int>(i);
    return bits;
}

}  // namespace

// Returns only once the first block is there, because InitialLevel must be answerable before
// ReadSamples runs. That block stays in mFirst for ReadSamples to add. The member order matters:
// the queue and the scanner are built from the packer's unit size, and the packer from the
// channels.
AcquisitionSource::AcquisitionSource(std::shared_ptr<SigrokContext> context,
                                     std::unique_ptr<OpenedDevice> device, sr_session* session,
                                     ChosenChannels channels, U32 sample_rate, AcquisitionPlan plan,
                                     std::unique_ptr<SessionSave> save,
                                     std::shared_ptr<AcquisitionOutcome> outcome,
                                     const std::function<bool()>& interrupted)
    : mContext(std::move(context)),
      mDevice(std::move(device)),
      mSession(session),
      mName(mDevice->Name()),
      mChannels(std::move(channels)),
      mSampleRate(sample_rate),
      mPlan(plan),
      mSave(std::move(save)),
      mOutcome(std::move(outcome)),
      mPacker(mChannels.indexes),
      mQueue(plan.queue_samples, mPacker.Unitsize()),
      mScanner(mPacker.Unitsize(),
               IdentityBits(static_cast<U32>(mChannels.names.size()), mPacker.Unitsize())) {
    mOutcome->sample_rate = mSampleRate;
    mOutcome->queue_bound = plan.queue_samples;
    // Registered before the thread starts, so that no packet can arrive without a receiver.
    sr_session_datafeed_callback_add(mSession, &AcquisitionSource::OnPacket, this);
    try {
        mThread = std::thread([this] { RunSession(); });
    } catch (const std::system_error& e) {
        ThrowDeviceFailure("cannot start the acquisition thread: " + e.code().message());
    }
    // The lines' levels at sample 0 are those of the first sample.
    for (;;) {
        const SampleQueue::Taken taken = mQueue.Pop(mFirst, kPopWait);
        if (taken == SampleQueue::Taken::Block) break;
        if (taken == SampleQueue::Taken::Ended) {
            // The join comes first because CheckEnding reads what the session thread wrote. It
            // throws the more exact error if there is one; the line after it covers the rest, such
            // as a replay without samples.
            mThread.join();
            CheckEnding();
            ThrowDeviceFailure("the device ended the acquisition before its first sample");
        }
        if (interrupted && interrupted()) {
            // The session thread leaves its loop only after the timer has seen a reason, so
            // joining without this could wait for as long as the device runs.
            End(Ending::Asked);
            mThread.join();
            throw capture::CaptureError(capture::ErrorKind::Interrupted, "interrupted");
        }
    }
    const U32 unitsize = mPacker.Unitsize();
    // Only the first sample goes in here, enough for the levels; Add skips these bytes when it
    // gets the same block.
    std::memcpy(mScanner.FreeSpace(), mFirst.data(), unitsize);
    mScanner.Commit(unitsize);
}

// Safe to reach with the acquisition running or long over: a reason already recorded stays, and
// the thread is joined before the session it uses is destroyed.
AcquisitionSource::~AcquisitionSource() {
    End(Ending::Asked);
    if (mThread.joinable()) mThread.join();
    sr_session_destroy(mSession);
}

std::shared_ptr<const host::LineNames> AcquisitionSource::Names() const {
    return std::make_shared<host::NameList>(mChannels.names);
}

BitState AcquisitionSource::InitialLevel(U32 line) const {
    return mScanner.InitialLevels(static_cast<U32>(mChannels.names.size()))[line];
}

void AcquisitionSource::End(Ending why) {
    int none = static_cast<int>(Ending::None);
    // Succeeds only while no reason is set, so a Ctrl-C that comes just after the limit was
    // reached leaves Limit in place.
    mEnding.compare_exchange_strong(none, static_cast<int>(why));
}

void AcquisitionSource::OnPacket(const sr_dev_inst* /*device*/, const sr_datafeed_packet* packet,
                                 void* self) {
    // Analog packets, triggers and frames are not samples of the logic lines.
    if (packet->type != SR_DF_LOGIC) return;
    auto* source = static_cast<AcquisitionSource*>(self);
    // Nothing may be thrown back into libsigrok's C code: memory that ran out for a block
    // ends the acquisition, and the capture's writer says so.
    try {
        source->Take(*static_cast<const sr_datafeed_logic*>(packet->payload));
    } catch (const std::bad_alloc&) {
        source->End(Ending::OutOfMemory);
    }
}

// Runs on the session thread for each logic packet. It cuts the packet to what is still wanted,
// packs it and queues it, and records why the acquisition ends when a bound is met.
void AcquisitionSource::Take(const sr_datafeed_logic& logic) {
    // Packets can still come between the recorded reason and the timer's stop; they are dropped,
    // so nothing is queued past the end.
    if (mEnding.load(std::memory_order_relaxed) != static_cast<int>(Ending::None)) return;
    if (logic.unitsize == 0) return;
    U64 count = logic.length / logic.unitsize;
    // With a limit of 1000 and 900 samples queued, a packet of 256 is cut to 100. As the count is
    // always cut this way, mAcquired never passes the limit and the subtraction cannot wrap.
    if (mPlan.limit) count = std::min(count, *mPlan.limit - mAcquired);
    if (mPlan.unplug_after) count = std::min(count, *mPlan.unplug_after - mAcquired);
    if (count > 0) {
        std::vector<U8> block;
        mPacker.Pack(static_cast<const U8*>(logic.data), count, logic.unitsize, block);
        // A refused block is not added to mAcquired, which therefore counts queued samples only.
        if (!mQueue.Push(block)) {
            mOutcome->overflowed.store(true);
            End(Ending::Overflow);
            return;
        }
        mAcquired += count;
    }
    // Tested before the unplug hook: when both fall on the same sample, the acquisition ends as
    // complete, not as lost.
    if (mPlan.limit && mAcquired >= *mPlan.limit) End(Ending::Limit);
    if (mPlan.unplug_after && mAcquired >= *mPlan.unplug_after) End(Ending::Unplugged);
}

gboolean AcquisitionSource::OnTimer(gpointer data) {
    auto* self = static_cast<AcquisitionSource*>(data);
    // Runs on the session thread, so mStopSent needs no lock; it keeps later ticks from sending
    // the stop again while the session winds down.
    if (!self->mStopSent && self->mEnding.load() != static_cast<int>(Ending::None)) {
        // From the session's own loop, between the driver's events: stops the device.
        self->mStopSent = true;
        sr_session_stop(self->mSession);
    }
    return G_SOURCE_CONTINUE;
}

// Body of the session thread. Its own main context is made the thread's default before the session
// starts, so that libsigrok's events and the stop timer are served by the same loop.
void AcquisitionSource::RunSession() {
    pthread_setname_np(pthread_self(), kSessionThreadName);
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GSource* timer = g_timeout_source_new(kTimerMs);
    g_source_set_callback(timer, &AcquisitionSource::OnTimer, this, nullptr);
    g_source_attach(timer, context);
    int code = sr_session_start(mSession);
    if (code == SR_OK) code = sr_session_run(mSession);
    g_source_destroy(timer);
    g_source_unref(timer);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    mRunResult = code;
    // Closed on failure as well as success: this is what ends the reader's loop, which would
    // otherwise go on polling.
    mQueue.Close();
}

// Feeds one block to the scanner in pieces that fit its free space, scanning whenever it is full,
// then publishes the new sample count.
void AcquisitionSource::Add(const std::vector<U8>& block, host::Capture& capture) {
    if (mSave) mSave->Append(block.data(), block.size());
    // The first block's first sample is in the scanner already.
    size_t at = &block == &mFirst ? mPacker.Unitsize() : 0;
    while (at < block.size()) {
        const size_t n = std::min(mScanner.FreeSize(), block.size() - at);
        std::memcpy(mScanner.FreeSpace(), block.data() + at, n);
        mScanner.Commit(n);
        at += n;
        if (mScanner.FreeSize() == 0) mScanner.Scan(capture);
    }
    // Scans what the last piece left behind, so that the published count has its transitions in
    // the capture.
    mScanner.Scan(capture);
    capture.PublishSamples(mScanner.SampleCount());
}

// Call only after the join. A failed run is reported before any recorded reason. Limit, Asked and
// Overflow pass as good endings; no reason at all passes only for a replay, since a live device
// that stops unasked was lost.
void AcquisitionSource::CheckEnding() const {
    if (mRunResult != SR_OK) ThrowDeviceFailure(WithReason("the acquisition failed", mRunResult));
    const auto ending = static_cast<Ending>(mEnding.load());
    if (ending == Ending::OutOfMemory) throw std::bad_alloc();
    if (ending == Ending::Unplugged || (ending == Ending::None && !mPlan.ends_by_itself)) {
        ThrowDeviceFailure("the device was lost after " + std::to_string(mAcquired) +
                           " samples (unplugged?); nothing was written in place of the outputs: "
                           "reconnect it and run again");
    }
}

void AcquisitionSource::ReadSamples(host::Capture& capture, const capture::ReadControl& control) {
    auto stop_and_wait = [this] {
        End(Ending::Asked);
        if (mThread.joinable()) mThread.join();
    };
    try {
        Add(mFirst, capture);
        // Swapping with an empty vector releases the first block's memory, which clear() would
        // keep for the whole acquisition.
        std::vector<U8>().swap(mFirst);
        std::vector<U8> block;
        bool asked = false;
        for (;;) {
            // Being asked to end does not leave the loop: the blocks already queued are still
            // taken until the queue reports its end.
            if (!asked && control.Check()) {
                asked = true;
                End(Ending::Asked);
            }
            const SampleQueue::Taken taken = mQueue.Pop(block, kPopWait);
            if (taken == SampleQueue::Taken::Ended) break;
            if (taken == SampleQueue::Taken::None) continue;
            if (mPlan.slow_writer_us > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(mPlan.slow_writer_us));
            Add(block, capture);
        }
    } catch (const host::LastSampleReached&) {
        // The capture's bounds end here (--to): what was saved is kept.
        stop_and_wait();
        mOutcome->samples.store(mScanner.SampleCount());
        SaveWhatWasAcquired();
        throw;
    } catch (...) {
        // The session thread uses this object, so it is stopped and joined before the exception
        // leaves.
        stop_and_wait();
        throw;
    }
    mThread.join();
    // Checked before saving and finishing: a lost device throws here, so its session is not
    // written and the capture is not finished.
    CheckEnding();
    const U64 total = mScanner.SampleCount();
    mOutcome->samples.store(total);
    SaveWhatWasAcquired();
    capture.Finish(total);
}

void AcquisitionSource::SaveWhatWasAcquired() {
    if (!mSave) return;
    mSave->Write();
    // The session goes with the outcome, which the run holds after this source has gone;
    // one never placed is removed with it.
    mOutcome->place_saved = [save = std::shared_ptr<SessionSave>(std::move(mSave))] {
        save->Place();
    };
}

}  // namespace acquire
