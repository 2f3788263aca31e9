// The bundled sample's page, written once per test program by the real quobe-spi, and the
// fixture that opens it in headless Chromium (skipped when none is installed), with the
// sample decoded here by the real plug-in to hold the page against.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "HeadlessBrowser.h"
#include "ViewTestSupport.h"

namespace viewtest {

class SamplePage {
  public:
    SamplePage();
    std::string Path() const { return scratch.File("reader-session.html"); }

    ScratchDir scratch;
    RunResult result;
};

SamplePage& Page();
DecodedSample& Sample();

// The host's time text of a sample of the capture.
std::string HostTime(U64 sample, const host::Capture& capture);

class ViewPageTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 1400;
    static constexpr int kHeight = 900;

    void SetUp() override;

    // The state after the page has drawn what the last input asked for.
    nlohmann::json StateAfterDrawing();
    nlohmann::json Center(const std::string& selector);
    void ClickOn(const std::string& selector);
    // Scrolls the frame table so that frame `i` is in sight, as a person scrolling would.
    void ScrollTableTo(U64 i);

    std::unique_ptr<HeadlessBrowser> browser;
    nlohmann::json state;
};

}  // namespace viewtest
