/*
 * Construction does the work: it reads the sample, maps the plug-in's channels to capture lines by
 * name and runs a session, throwing if a line is missing or the run stops short. The text queries
 * then share one results object, building a frame's strings and reading them back at once.
 */
#include "ViewTestSupport.h"

#include <filesystem>
#include <stdexcept>

#include "capture/CaptureReader.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace viewtest {

std::string ArtifactPath(const std::string& name) {
    const std::filesystem::path artifacts = QUOBE_VIEW_ARTIFACTS;
    std::filesystem::create_directories(artifacts);
    return (artifacts / name).string();
}

DecodedSample::DecodedSample() : mCapture(capture::ReadCapture(kSample, {})) {
    QuobeSPIAnalyzerSettings& settings = *mAnalyzer.settings;
    settings.mosi_channel = Channel(CAPTURE_DEVICE_ID, Line("MOSI"));
    settings.miso_channel = Channel(CAPTURE_DEVICE_ID, Line("MISO"));
    settings.clock_channel = Channel(CAPTURE_DEVICE_ID, Line("CLK"));
    settings.enable_channel = Channel(CAPTURE_DEVICE_ID, Line("CS"));
    // The channels must be set before the run. Declared after mAnalyzer, mSession is destroyed
    // before the analyzer it was given.
    mSession = std::make_unique<host::Session>(mAnalyzer);
    mSession->SetCapture(mCapture);
    if (!mSession->Run()) throw std::runtime_error("the sample did not decode to its end");
}

U32 DecodedSample::Line(const std::string& name) const {
    const int line = mCapture->FindLine(name);
    // Tested before the cast, since -1 as a U32 would become 4294967295.
    if (line < 0) throw std::runtime_error("the sample has no line " + name);
    return static_cast<U32>(line);
}

std::vector<std::string> DecodedSample::BubbleTexts(U64 frame, const Channel& channel) {
    Results().BuildBubbleText(frame, channel, Hexadecimal);
    return Results().GetResultStrings();
}

std::vector<std::string> DecodedSample::TableTexts(U64 frame) {
    Results().BuildFrameTabularText(frame, Hexadecimal);
    return Results().GetResultStrings();
}

}  // namespace viewtest
