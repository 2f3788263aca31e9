// An acquisition read as a capture source. libsigrok runs the device on a thread of its
// own (the session thread, with a main loop of its own); its data-feed callback packs each
// logic packet to the chosen channels and queues it, never waiting. The capture's writer
// (CaptureStream's thread, in ReadSamples) takes the queued blocks, saves them (--save),
// turns them into transitions and publishes them, as a file reader does, and waits there
// for the decoder as a file reader does.
//
// The acquisition ends at its sample limit (cut to the sample), when the reading is asked
// to end (Ctrl-C, SIGTERM: what was queued is still taken), when the queue's bound is
// reached (stopped there: what was queued is taken, the outcome says so), or when the
// device ends it by itself before its limit: that is a device lost (unplugged), which
// fails the capture, so that no output is put in place.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquire/Acquire.h"
#include "acquire/DeviceOpen.h"
#include "acquire/DeviceSetup.h"
#include "acquire/LogicPacker.h"
#include "acquire/SampleQueue.h"
#include "acquire/SessionSave.h"
#include "acquire/Sigrok.h"
#include "capture/CaptureSource.h"
#include "capture/SampleScanner.h"

namespace acquire {

// What the device is to do, and the test hooks read at start.
struct AcquisitionPlan {
    std::optional<U64> limit;  // samples; none: until asked to end
    U64 queue_samples = kDefaultQueueSamples;
    // The device ends by itself when its data does (a replayed session): not a loss.
    bool ends_by_itself = false;
    // Test hook: after this many samples the source fails as an unplugged device does.
    std::optional<U64> unplug_after;
    // Test hook: the capture's writer waits this long per block taken, as it waits for
    // a decoder that falls behind.
    unsigned slow_writer_us = 0;
};

class AcquisitionSource : public capture::CaptureSource {
  public:
    // Starts the acquisition and waits for its first samples (the lines' levels at
    // sample 0). `session` is the libsigrok session holding the device; the source owns it.
    AcquisitionSource(std::shared_ptr<SigrokContext> context, std::unique_ptr<OpenedDevice> device,
                      sr_session* session, ChosenChannels channels, U32 sample_rate,
                      AcquisitionPlan plan, std::unique_ptr<SessionSave> save,
                      std::shared_ptr<AcquisitionOutcome> outcome,
                      const std::function<bool()>& interrupted);
    ~AcquisitionSource() override;

    U32 SampleRate() const override { return mSampleRate; }
    std::shared_ptr<const host::LineNames> Names() const override;
    BitState InitialLevel(U32 line) const override;
    void ReadSamples(host::Capture& capture, const capture::ReadControl& control) override;

  private:
    enum class Ending { None, Limit, Asked, Overflow, Unplugged, OutOfMemory };

    static void OnPacket(const sr_dev_inst* device, const sr_datafeed_packet* packet, void* self);
    static gboolean OnTimer(gpointer self);
    void Take(const sr_datafeed_logic& logic);
    void RunSession();
    // The first reason given wins; the session thread stops the device at its next timer.
    void End(Ending why);
    void Add(const std::vector<U8>& block, host::Capture& capture);
    // After the session thread ended: fails for a lost device or a failed session.
    void CheckEnding() const;
    // Writes the session of what was acquired (--save) and leaves its placing to the run.
    void SaveWhatWasAcquired();

    std::shared_ptr<SigrokContext> mContext;
    std::unique_ptr<OpenedDevice> mDevice;
    sr_session* mSession;
    std::string mName;
    ChosenChannels mChannels;
    U32 mSampleRate;
    AcquisitionPlan mPlan;
    std::unique_ptr<SessionSave> mSave;
    std::shared_ptr<AcquisitionOutcome> mOutcome;
    LogicPacker mPacker;
    SampleQueue mQueue;
    capture::SampleScanner mScanner;

    // Session thread only.
    U64 mAcquired = 0;  // samples queued
    bool mDiscarding = false;
    int mRunResult = SR_OK;
    bool mStopSent = false;
    // Any thread.
    std::atomic<int> mEnding{static_cast<int>(Ending::None)};
    std::atomic<bool> mSessionDone{false};
    std::thread mThread;
    std::vector<U8> mFirst;  // the first block, taken for the levels
};

}  // namespace acquire
