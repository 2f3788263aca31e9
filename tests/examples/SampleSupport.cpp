/*
 * Looks up the sample's lines by name, points the analyzer's settings at them and runs the session
 * inside the constructor, so a finished DecodedSample already holds the outcome.
 */
#include "SampleSupport.h"

#include <stdexcept>

#include "capture/CaptureReader.h"

namespace examples_test {

std::shared_ptr<host::Capture> ReadSample(const std::string& path) {
    return capture::ReadCapture(path, {});
}

DecodedSample::DecodedSample(std::shared_ptr<host::Capture> capture)
    : mCapture(std::move(capture)), mSession(mAnalyzer) {
    QuobeSPIAnalyzerSettings& s = *mAnalyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, LineOf("MOSI"));
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, LineOf("MISO"));
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, LineOf("CLK"));
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, LineOf("CS"));
    s.shift_order = MSB_FIRST;
    s.bits_per_transfer = 8;
    s.clock_inactive_level = BIT_LOW;
    s.data_valid_edge = LEADING_EDGE;
    s.enable_active_level = BIT_LOW;
    // Run comes last, once the settings and the capture are in place.
    mSession.SetCapture(mCapture);
    mReachedEnd = mSession.Run();
    mWorkerError = mSession.WorkerError();
}

U32 DecodedSample::LineOf(const char* name) const {
    const int line = mCapture->FindLine(name);
    // FindLine gives a negative index for an unknown name. Thrown during construction, this leaves
    // no half-configured object behind.
    if (line < 0) throw std::runtime_error(std::string("the sample has no line ") + name);
    return static_cast<U32>(line);
}

}  // namespace examples_test
