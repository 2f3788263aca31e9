// Acquisition from a logic analyzer through libsigrok, as the rest of the program sees it:
// no libsigrok type appears here, so that the app builds the same with or without it (a
// build without libsigrok has no acquisition: every call throws a usage error saying so).
//
// An acquisition is a capture source (capture/CaptureSource.h) that a CaptureStream reads
// on its thread as it reads a file: libsigrok's thread hands each logic packet (only the
// chosen logic channels, never an analog one) to a bounded queue, and the stream's thread
// turns the queued samples into transitions on the capture and publishes them. The capture
// is live: it ends at its sample limit, or where it stands when asked (Ctrl-C, SIGTERM).
//
// Errors are capture::CaptureError: Malformed (status 2) for what the user can correct on
// the command line (an unknown driver, option, rate or channel; the choices listed), Io
// (status 1) for a device that is not found, busy or lost.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "host/types/AnalyzerTypes.h"

namespace capture {
class CaptureSource;
}

namespace acquire {

// KEY=VALUE, as --driver's options and --config give them.
struct Setting {
    std::string key;
    std::string value;
};

// --driver NAME[:KEY=VALUE...]: the driver and its scan options (conn=..., serialcomm=...,
// or what the driver takes, such as the demo's analog_channels=0).
struct DeviceRequest {
    std::string driver;
    std::vector<Setting> options;
};

// The default bound of the queue between the device and the decode, in samples.
inline constexpr U64 kDefaultQueueSamples = U64{64} << 20;

struct AcquireRequest {
    DeviceRequest device;
    // --config KEY=VALUE, set on the device (or on its logic channel group) in order.
    std::vector<Setting> config;
    // --channels: the logic channels to acquire, by name; empty: every logic channel.
    std::vector<std::string> channels;
    // --samples N, or --time T as the samples it covers at the device's rate; neither
    // with continuous.
    std::optional<U64> samples;
    std::function<U64(U32 rate)> time_samples;
    bool continuous = false;
    // Samples acquired but not yet taken into the capture, at most.
    U64 queue_samples = kDefaultQueueSamples;
    // --save FILE.sr: the acquired samples as a sigrok session, placed when complete.
    std::string save;
    // A sigrok session replayed as a device instead of a driver's device (the tests' real
    // SPI traffic through the acquisition path).
    std::string replay;
    // Asked while waiting for the device's first sample; true gives up
    // (CaptureError(Interrupted)). Any thread.
    std::function<bool()> interrupted;
};

// How an acquisition ended, read once its capture is finished.
struct AcquisitionOutcome {
    // The samples the capture holds.
    std::atomic<U64> samples{0};
    U32 sample_rate = 0;
    // The queue's bound was reached: acquisition stopped at `samples`.
    std::atomic<bool> overflowed{false};
    U64 queue_bound = 0;
    // Where the session was saved (empty when not asked).
    std::string saved;
    // Puts the saved session in place; set by the reader's thread once the session is
    // written, called by the run once it has succeeded (the reader has been waited for).
    std::function<void()> place_saved;
};

struct Acquisition {
    std::unique_ptr<capture::CaptureSource> source;
    std::shared_ptr<const AcquisitionOutcome> outcome;
    // The device as messages name it: "demo", "fx2lafw (conn=1.5)".
    std::string name;
};

// Whether this build acquires.
bool Available();

// Opens the device, sets its options and channels and prepares the acquisition, which
// starts when the source is read. Throws CaptureError.
Acquisition OpenAcquisition(const AcquireRequest& request,
                            const capture::WarningCallback& warnings);

// What `quobe-spi devices` lists.
struct OptionDescription {
    std::string group;        // the channel group it belongs to; empty for the device
    std::string key;          // "samplerate"
    std::string name;         // "Sample rate"
    std::string access;       // "get", "set", "list", joined by "/"
    std::optional<std::string> value;  // the current value, when it can be read
    std::vector<std::string> choices;  // the listed values, or one range text
};
struct ChannelDescription {
    std::string name;
    bool logic = true;
    bool enabled = true;
};
struct DeviceDescription {
    std::string driver;
    std::string vendor, model, version, connection;
    std::vector<ChannelDescription> channels;
    // The sample rates offered: listed, or a range with its step.
    std::vector<U64> samplerates;
    struct Range {
        U64 min = 0, max = 0, step = 0;
    };
    std::optional<Range> samplerate_range;
    // Why the device's options could not be read (it could not be opened), if so.
    std::string unavailable;
    std::vector<OptionDescription> options;
};
struct DriverDescription {
    std::string name;
    std::string description;
    std::vector<std::string> scan_options;
};
struct DeviceList {
    std::vector<DriverDescription> drivers;
    std::vector<DeviceDescription> devices;
};

// The drivers, and the devices a scan finds: of every driver, or of `device`'s alone.
DeviceList ListDevices(const std::optional<DeviceRequest>& device);

}  // namespace acquire
