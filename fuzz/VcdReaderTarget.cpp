// A VCD file: read as it is and resampled to a fixed rate; what reads is written as VCD and
// read again, which must give the same lines.
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"

namespace fuzz {

namespace {

constexpr U32 kResampleRate = 1'000'000;

std::shared_ptr<host::Capture> Read(const std::string& path, std::optional<U32> rate) {
    capture::ReadOptions options;
    options.format = capture::Format::Vcd;
    options.rate = rate;
    try {
        auto capture = capture::ReadCapture(
            path, options, [](const std::string& warning) { CheckErrorMessage(warning); });
        CheckLineModel(*capture);
        return capture;
    } catch (const capture::CaptureError& e) {
        CheckErrorMessage(e.what());
        return nullptr;
    }
}

void RoundTrip(const host::Capture& capture) {
    const ScratchFile scratch(".vcd");
    try {
        capture::WriteVcd(scratch.Path(), capture);
    } catch (const capture::CaptureError& e) {
        // A capture that VCD cannot hold is refused with a reason; nothing else may fail.
        if (e.Kind() != capture::ErrorKind::Malformed) Fail(std::string("vcd write: ") + e.what());
        CheckErrorMessage(e.what());
        return;
    }
    const auto again = Read(scratch.Path(), std::nullopt);
    if (!again) Fail("vcd round trip: the written file does not read");
    CheckSameLines(capture, *again, "vcd round trip");
}

}  // namespace

int VcdReader(const U8* data, size_t size) {
    const MemoryFile file(data, size);
    if (const auto capture = Read(file.Path(), std::nullopt)) RoundTrip(*capture);
    Read(file.Path(), kResampleRate);
    return 0;
}

}  // namespace fuzz
