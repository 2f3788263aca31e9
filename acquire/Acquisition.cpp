// OpenAcquisition: the device found and set up as asked, the test hooks read, and the
// source made that acquires from it.
#include <cstdlib>
#include <memory>
#include <optional>

#include "acquire/Acquire.h"
#include "acquire/AcquisitionSource.h"
#include "acquire/DeviceOpen.h"
#include "acquire/DeviceSetup.h"
#include "acquire/SessionSave.h"
#include "acquire/Sigrok.h"

namespace acquire {

namespace {

// Test hooks, read once when an acquisition opens (no test runs without them set):
//   QUOBE_TEST_UNPLUG_AFTER=N   the device is lost after N samples, as when unplugged
//   QUOBE_TEST_SLOW_CAPTURE_US=U  the capture's writer waits U µs per block, as it does
//                               behind a decoder that cannot keep up
constexpr const char* kUnplugHook = "QUOBE_TEST_UNPLUG_AFTER";
// Without this wait a test could hardly fill the queue at will; the value is passed on as
// microseconds per block taken.
constexpr const char* kSlowHook = "QUOBE_TEST_SLOW_CAPTURE_US";

// Gives a value only when the whole text is a decimal number: unset, empty and "12x" all count as
// no hook, while "0" is a hook with the value 0.
std::optional<U64> HookValue(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

// Holds the libsigrok session until the source takes it over, so that a throw while the device is
// being set up still destroys it.
struct SessionOwner {
    sr_session* session = nullptr;
    ~SessionOwner() {
        if (session != nullptr) sr_session_destroy(session);
    }
    // Hands the session over and forgets it, so that the destructor does not destroy it a second
    // time.
    sr_session* Release() {
        sr_session* held = session;
        session = nullptr;
        return held;
    }
};

}  // namespace

bool Available() {
    return true;
}

// Sets the device up in the order the later steps depend on: session and device first, then the
// options, then the channels and the rate that results, and last the limit, which may be computed
// from that rate.
Acquisition OpenAcquisition(const AcquireRequest& request,
                            const capture::WarningCallback& /*warnings*/) {
    // Declared before the session and the device, so that when a step below throws, this function
    // lets go of the context after both of them.
    auto context = std::make_shared<SigrokContext>();
    SessionOwner session;
    std::unique_ptr<OpenedDevice> device;
    AcquisitionPlan plan;
    std::string name;
    if (!request.replay.empty()) {
        const int code = sr_session_load(context->Get(), request.replay.c_str(), &session.session);
        if (code != SR_OK) ThrowDeviceFailure(WithReason("cannot replay the session", code));
        GSList* devices = nullptr;
        sr_session_dev_list(session.session, &devices);
        const std::vector<sr_dev_inst*> found = ListItems<sr_dev_inst>(devices);
        g_slist_free(devices);
        if (found.empty()) ThrowDeviceFailure("the session holds no device");
        device = std::make_unique<OpenedDevice>(found.front());
        // A replayed session runs out of data in the ordinary way, so CheckEnding must not take
        // that for a lost device.
        plan.ends_by_itself = true;
        name = request.replay;
    } else {
        device = std::make_unique<OpenedDevice>(*context, request.device);
        int code = sr_session_new(context->Get(), &session.session);
        if (code == SR_OK) code = sr_session_dev_add(session.session, device->Device());
        if (code != SR_OK) ThrowDeviceFailure(WithReason("cannot start a session", code));
        name = device->Name();
    }
    // The options are set before the rate is read, as one of them may be the sample rate.
    ApplyConfig(*device, request.config);
    ChosenChannels channels = ChooseChannels(*device, request.channels);
    const U32 rate = ReadSampleRate(*device);
    if (request.samples) plan.limit = request.samples;
    // At least one sample, so that a very short time does not become a limit of 0. When both are
    // given, the time replaces the sample count.
    if (request.time_samples) plan.limit = std::max<U64>(1, request.time_samples(rate));
    // A replay has no device to limit; there the limit is kept by AcquisitionSource::Take alone,
    // which cuts the packets to it.
    if (!plan.ends_by_itself) SetLimit(*device, plan.limit, rate);
    plan.queue_samples = request.queue_samples;
    plan.unplug_after = HookValue(kUnplugHook);
    plan.slow_writer_us = static_cast<unsigned>(HookValue(kSlowHook).value_or(0));

    auto outcome = std::make_shared<AcquisitionOutcome>();
    std::unique_ptr<SessionSave> save;
    if (!request.save.empty()) {
        // The last argument is the bytes per sample, rounded up from one bit per channel: 8
        // channels give 15 / 8 = 1, and 9 give 16 / 8 = 2.
        save = std::make_unique<SessionSave>(request.save, rate, channels.names,
                                             static_cast<U32>((channels.names.size() + 7) / 8));
        outcome->saved = request.save;
    }
    Acquisition acquisition;
    acquisition.name = name;
    acquisition.outcome = outcome;
    acquisition.source = std::make_unique<AcquisitionSource>(
        context, std::move(device), session.Release(), std::move(channels), rate, plan,
        std::move(save), outcome, request.interrupted);
    return acquisition;
}

}  // namespace acquire
