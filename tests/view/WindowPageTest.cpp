// `quobe-spi view --from --to`: the page holds and draws the window only, with the sample
// numbers and times of the whole capture.
#include <gtest/gtest.h>

#include "HeadlessBrowser.h"
#include "ViewTestSupport.h"

namespace viewtest {
namespace {

using nlohmann::json;

TEST(ViewWindow, DrawsTheWindowOnly) {
    const std::optional<std::string> chromium = FindChromium();
    if (!chromium) GTEST_SKIP() << "no Chromium found (PATH or QUOBE_CHROMIUM)";
    ScratchDir scratch;
    const std::string page = scratch.File("window.html");
    // Samples 6400 to 8000 of the sample at 16 MHz.
    const RunResult run =
        RunQuobe({"view", kSample, "--clock", "CLK", "--mosi", "MOSI", "--miso", "MISO", "--enable",
                  "CS", "--from", "0.4ms", "--to", "0.5ms", "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;

    HeadlessBrowser browser(*chromium, 1200, 800);
    browser.Open("file://" + page);
    const json state = browser.Evaluate("window.__viewReady.then(() => window.__viewState)");
    ASSERT_TRUE(state.value("ready", false)) << state.dump();
    // Fitted to the window: it starts at the window's first sample and shows no more.
    const double start = state["view"]["start"].get<double>();
    const double end = state["view"]["end"].get<double>();
    EXPECT_NEAR(start, 6400.0, 1.0);
    EXPECT_NEAR(end, 8001.0, 2.0);
    // The frames keep their sample numbers: the first is the full decode's at 6895.
    EXPECT_EQ(browser.Evaluate("__view.frame(0)")["start"], 6895);
    for (const json& edge : browser.Evaluate("__view.edges('CLOCK', 0, 1e9)")) {
        EXPECT_GT(edge.get<double>(), 6400.0);
        EXPECT_LE(edge.get<double>(), 8000.0);
    }
    EXPECT_NE(browser.Evaluate("document.getElementById('facts').textContent")
                  .get<std::string>()
                  .find("samples 6,400 to 8,000 (0.00040000 to 0.00050006 s)"),
              std::string::npos);
}

}  // namespace
}  // namespace viewtest
