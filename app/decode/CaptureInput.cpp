#include "app/decode/CaptureInput.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "acquire/Acquire.h"
#include "app/acquire/AcquisitionReport.h"
#include "app/acquire/SaveTarget.h"
#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/decode/CaptureExitStatus.h"
#include "app/terminal/Console.h"
#include "app/terminal/Interrupt.h"
#include "app/terminal/Progress.h"
#include "capture/CaptureSource.h"
#include "host/model/Capture.h"

namespace app {

namespace {

const std::vector<std::pair<std::string, capture::Format>> kFormats{
    {"sr", capture::Format::Sigrok},
    {"vcd", capture::Format::Vcd},
    {"raw", capture::Format::Raw},
};

constexpr auto kPollInterval = std::chrono::milliseconds(20);

[[noreturn]] void ThrowCaptureError(const std::string& path, const capture::CaptureError& e) {
    if (e.Kind() == capture::ErrorKind::Interrupted) throw Interrupted();
    throw AppError(CaptureExitStatus(e.Kind()), ShownCaptureName(path) + ": " + e.what());
}

}  // namespace

void AddCaptureFlags(CLI::App& command, CaptureFlags& flags) {
    const std::string group = "Capture file";
    command.add_option("--rate", flags.rate, "sample rate (raw samples; resamples a VCD)")
        ->transform(CountOption({"the sample rate", 1, kMaxSampleRate}))
        ->type_name("HZ")
        ->group(group);
    command.add_option("--unitsize", flags.unitsize, "bytes per sample of raw samples, 1 to 8")
        ->transform(CountOption({"the unit size", 1, 8}))
        ->type_name("N")
        ->group(group);
    command
        .add_option("--format", flags.format, "capture format (default: by extension or content)")
        ->transform(ChoiceOption(kFormats, "the capture format"))
        ->type_name("sr|vcd|raw")
        ->group(group);
}

CaptureInput::CaptureInput(const std::string& path, const CaptureFlags& flags, bool show_warnings,
                           LineSelector select)
    : mPath(path), mWindow(flags.window) {
    capture::ReadOptions options;
    if (select) {
        // Asked while this input is made, once Path() names the capture (an acquisition's
        // name is known only when it is opened).
        options.select = [this, select = std::move(select)](const host::LineNames& names) {
            return select(names, mPath);
        };
    }
    options.rate = flags.rate;
    options.unitsize = flags.unitsize;
    options.format = flags.format;
    options.follow = flags.follow;
    // Ctrl-C also ends a wait for input: the header's on this thread, the samples' after.
    // Past the header of a live capture, the reader takes it as the capture's end.
    options.interrupted = [] { return SignalReceived(); };
    if (mWindow.Given()) {
        options.bounds = [window = mWindow](const host::Capture& capture) {
            return WindowBounds(window, capture);
        };
    }
    const std::string shown = ShownCaptureName(path);
    auto warn = [shown, show_warnings](const std::string& message) {
        if (show_warnings) PrintWarning(shown + ": " + message);
    };
    if (flags.acquire.Given() || path.empty()) {
        Acquire(flags, std::move(options));
        return;
    }
    // A live capture makes the run live before its header is read, so that no signal
    // falls between; Ctrl-C while the header is read still aborts (the reader fails).
    mLive = capture::IsLiveInput(path, options);
    if (mLive) EndCaptureOnFirstInterrupt();
    try {
        mStream = std::make_unique<capture::CaptureStream>(path, options, warn);
    } catch (const capture::CaptureError& e) {
        ThrowCaptureError(path, e);
    } catch (const std::bad_alloc&) {
        ThrowFailure(shown + ": out of memory while reading the capture");
    }
}

CaptureInput::~CaptureInput() {
    // After Ctrl-C a reader that has not ended is waiting for input (a pipe whose writer
    // lives on); joining it could wait for ever, so the program ends here instead.
    if (mStream && InterruptRequested() && !mStream->Capture()->Finished()) ExitInterrupted();
}

const std::shared_ptr<host::Capture>& CaptureInput::Capture() const {
    return mStream->Capture();
}

template <typename Reading>
void CaptureInput::WaitWhile(Reading reading, ProgressLine& progress) {
    const host::Capture& capture = *Capture();
    while (!capture.Finished() && reading()) {
        if (InterruptRequested()) {
            Stop();
            throw Interrupted();
        }
        progress.ShowCount("reading", capture.KnownSamples());
        std::this_thread::sleep_for(kPollInterval);
    }
    progress.Clear();
    ThrowIfInterrupted();
}

void CaptureInput::WaitForFirstSample(ProgressLine& progress) {
    if (!mWindow.from) return;
    const host::Capture& capture = *Capture();
    WaitWhile([&capture] { return capture.KnownSamples() <= capture.FirstSample(); }, progress);
    if (capture.KnownSamples() > capture.FirstSample()) return;
    // The reading ended before the window: an error that ended it comes first.
    Finish();
    ThrowUsage(ShownName() + ": --from " + *mWindow.from + " lies past the capture's end (" +
               std::to_string(capture.SampleCount()) + " samples)");
}

void CaptureInput::WaitUntilRead(ProgressLine& progress) {
    WaitWhile([] { return true; }, progress);
    Finish();
}

void CaptureInput::Finish() {
    std::exception_ptr error = mStream->Wait();
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const capture::CaptureError& e) {
        ThrowCaptureError(mPath, e);
    }
}

void CaptureInput::Stop() {
    mStream->Stop();
}

void CaptureInput::Acquire(const CaptureFlags& flags, capture::ReadOptions options) {
    if (!flags.acquire.Given()) {
        ThrowUsage(
            "give a capture file (CAPTURE), or --driver NAME to acquire from a logic analyzer");
    }
    if (!mPath.empty()) {
        ThrowUsage(ShownName() + ": give a capture file or --driver, not both");
    }
    const acquire::AcquireRequest request = MakeAcquireRequest(flags.acquire);
    RefuseSessionOverInput(request.save, request.replay);
    // Live from the start: the first Ctrl-C or SIGTERM ends the acquisition where it stands.
    mLive = true;
    EndCaptureOnFirstInterrupt();
    try {
        acquire::Acquisition acquisition = acquire::OpenAcquisition(request, {});
        mPath = acquisition.name;
        mAcquired = acquisition.outcome;
        mStream = std::make_unique<capture::CaptureStream>(std::move(acquisition.source),
                                                           capture::Format::Sigrok, options);
    } catch (const capture::CaptureError& e) {
        if (e.Kind() == capture::ErrorKind::Interrupted) throw Interrupted();
        throw AppError(CaptureExitStatus(e.Kind()), e.what());
    }
}

void CaptureInput::ReportAcquisition() const {
    if (!mAcquired) return;
    // What was acquired is kept once the run has succeeded, and after an overflow too.
    if (mAcquired->place_saved) {
        try {
            mAcquired->place_saved();
        } catch (const capture::CaptureError& e) {
            throw AppError(CaptureExitStatus(e.Kind()), mAcquired->saved + ": " + e.what());
        }
    }
    if (!mAcquired->overflowed.load()) return;
    ThrowFailure(AcquisitionShortfall(mPath, *mAcquired));
}

}  // namespace app
