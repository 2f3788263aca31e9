/*
 * Declares the acquisition options on a command and turns the parsed values into an
 * AcquireRequest. CLI11 writes the values into AcquireFlags while parsing, so that object must
 * outlive the parse, and MakeAcquireRequest is called afterwards. It splits the driver text and
 * the KEY=VALUE items and throws usage errors for what the parser let through. The request also
 * carries callbacks, for a sample count that depends on the rate and for a received signal.
 */
#include "app/acquire/AcquireFlags.h"

#include <CLI/CLI.hpp>

#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/decode/CaptureWindow.h"
#include "app/terminal/Interrupt.h"

namespace app {

namespace {

constexpr const char* kGroup = "Acquisition (libsigrok)";
// Samples acquired in one run, at most: 2^48 (more than a day at 1 GHz).
constexpr U64 kMaxSamples = U64{1} << 48;

acquire::Setting ReadSetting(const std::string& text, const std::string& flag) {
    // The split is at the first equals sign, so "a=b=c" gives the key "a" and the value "b=c".
    // "a=" is accepted with an empty value, but "=b" has no key and is refused.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        ThrowUsage(flag + ": \"" + text + "\" is not KEY=VALUE (samplerate=16M, conn=1.5)");
    }
    return {text.substr(0, equals), text.substr(equals + 1)};
}

}  // namespace

void AddAcquireFlags(CLI::App& command, AcquireFlags& flags) {
    command
        .add_option("--driver", flags.driver,
                    "acquire from a logic analyzer through libsigrok instead of reading a "
                    "capture file (quobe-spi devices lists the drivers and devices)")
        ->type_name("NAME[:KEY=VALUE...]")
        ->group(kGroup);
    // Each --config takes one item, so words after it are not swallowed as further settings;
    // repeating the option adds to the list.
    command
        .add_option("--config", flags.config,
                    "set a device option before acquiring, e.g. samplerate=16M (repeatable)")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false)
        ->group(kGroup);
    // "--channels D0,D1" gives two names. A word after a space is left to the command's other
    // arguments.
    command
        .add_option("--channels", flags.channels,
                    "the logic channels to acquire, by the device's names (default: all)")
        ->type_name("CH,CH...")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->group(kGroup);
    CLI::Option* samples =
        command.add_option("--samples", flags.samples, "acquire this many samples")
            ->transform(CountOption({"the sample count", 1, kMaxSamples}))
            ->type_name("N")
            ->group(kGroup);
    CLI::Option* time = command
                            .add_option("--time", flags.time,
                                        "acquire for this long (10s, 250ms, 40us)")
                            ->type_name("T")
                            ->group(kGroup);
    CLI::Option* continuous =
        command
            .add_flag("--continuous", flags.continuous,
                      "acquire until Ctrl-C or SIGTERM, which end the capture and finish the "
                      "output")
            ->group(kGroup);
    // excludes returns the option it was called on, so this line pairs samples with both others
    // and the next adds the remaining pair. CLI11 applies an exclusion in both directions, so
    // three calls cover all combinations.
    samples->excludes(time)->excludes(continuous);
    time->excludes(continuous);
    command
        .add_option("--queue", flags.queue,
                    "samples that may wait between the device and the decoder; past them "
                    "acquisition stops (default 64M)")
        ->transform(CountOption({"the queue's bound", 1, kMaxSamples}))
        ->type_name("N")
        ->group(kGroup);
    command
        .add_option("--save", flags.save,
                    "also write the acquired samples as a sigrok session, placed when complete")
        ->type_name("FILE.sr")
        ->group(kGroup);
    // Replays a sigrok session through the acquisition path, as a device delivers it: for
    // the tests, which have no analyzer with real SPI traffic on it. Not listed.
    command.add_option("--replay", flags.replay, "")->group("");
}

acquire::DeviceRequest ReadDeviceRequest(const std::string& text) {
    acquire::DeviceRequest request;
    size_t colon = text.find(':');
    // Without a colon the search gives npos, and substr then takes the whole text as the driver's
    // name.
    request.driver = text.substr(0, colon);
    if (request.driver.empty()) ThrowUsage("--driver: give the driver's name (demo, fx2lafw, ...)");
    while (colon != std::string::npos) {
        // In "demo:a=1:b=2" colon is 4 and next is 8, so the item is the three characters from 5,
        // "a=1". The next round finds no colon and takes the rest, "b=2". A colon thus ends a
        // value, and a trailing one leaves an empty item that ReadSetting refuses.
        const size_t next = text.find(':', colon + 1);
        const std::string item =
            text.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
        request.options.push_back(ReadSetting(item, "--driver"));
        colon = next;
    }
    return request;
}

acquire::AcquireRequest MakeAcquireRequest(const AcquireFlags& flags) {
    acquire::AcquireRequest request;
    if (flags.driver) request.device = ReadDeviceRequest(*flags.driver);
    request.replay = flags.replay;
    for (const std::string& item : flags.config) request.config.push_back(ReadSetting(item, "--config"));
    request.channels = flags.channels;
    request.samples = flags.samples;
    if (flags.time) {
        const std::optional<CapturePoint> point = ReadCapturePoint(*flags.time);
        // Refuses text that cannot be read, a position given in samples, and a length of zero.
        if (!point || point->is_sample || point->units == 0) {
            ThrowUsage("--time: \"" + *flags.time +
                       "\" is not a length of time (10s, 250ms, 40us, 1.5)");
        }
        // The sample rate is not known while the flags are read, so the length is kept and
        // converted when a rate is passed in. The point is copied into the lambda because the
        // optional ends with this block. Rounding up keeps a fraction of a sample from shortening
        // the acquisition.
        request.time_samples = [point = *point](U32 rate) {
            return SampleOf(point, rate, 0, Rounding::Up);
        };
    }
    request.continuous = flags.continuous;
    // A replay may go without a limit; otherwise one of the three must be given.
    if (!request.samples && !request.time_samples && !request.continuous && request.replay.empty()) {
        ThrowUsage("--driver: say how long to acquire: --samples N, --time T or --continuous");
    }
    request.queue_samples = flags.queue;
    request.save = flags.save;
    // "-" is let through here so that it gets its own message below instead of the one about the
    // ending.
    if (!request.save.empty() && request.save != "-" && !request.save.ends_with(".sr")) {
        ThrowUsage("--save " + request.save + ": a sigrok session's name ends in .sr");
    }
    if (request.save == "-") ThrowUsage("--save: a sigrok session cannot go to standard output");
    // The signal state is read each time the callback is called, not once when the request is
    // made.
    request.interrupted = [] { return SignalReceived(); };
    return request;
}

}  // namespace app
