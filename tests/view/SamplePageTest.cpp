// The sample's page and the browser fixture that the page tests share (SamplePageTest.h).
#include "SamplePageTest.h"

#include "host/sdk/AnalyzerHelpers.h"

namespace viewtest {

using nlohmann::json;

// Runs quobe-spi view on the sample once, at the first call of Page(), and shares the result
// between tests. SetUp checks that run and opens the page in a new browser for each test. The
// helpers then work through scripts and mouse input in that browser.
SamplePage::SamplePage() {
    std::vector<std::string> args = {"view", kSample};
    args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
    args.insert(args.end(), {"-o", Path()});
    result = RunQuobe(args);
}

SamplePage& Page() {
    static SamplePage page;
    return page;
}

DecodedSample& Sample() {
    static DecodedSample sample;
    return sample;
}

std::string HostTime(U64 sample, const host::Capture& capture) {
    char text[128];
    AnalyzerHelpers::GetTimeString(sample, capture.TriggerSample(), capture.SampleRate(), text,
                                   sizeof text);
    return text;
}

void ViewPageTest::SetUp() {
    const std::optional<std::string> chromium = FindChromium();
    if (!chromium) GTEST_SKIP() << "no Chromium found (PATH or QUOBE_CHROMIUM)";
    ASSERT_EQ(Page().result.status, 0) << Page().result.err;
    browser = std::make_unique<HeadlessBrowser>(*chromium, kWidth, kHeight);
    browser->Open("file://" + Page().Path());
    state = browser->Evaluate("window.__viewReady.then(() => window.__viewState)");
    ASSERT_TRUE(state.value("ready", false)) << state.dump();
}

// The first callback may run before the page's own drawing in that frame; the second, a frame
// later, sees its outcome.
json ViewPageTest::StateAfterDrawing() {
    return browser->Evaluate(
        "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => "
        "done(window.__viewState))))");
}

// The selector lands in a single-quoted script string, so it must hold no single quote; one that
// matches nothing makes Evaluate throw.
json ViewPageTest::Center(const std::string& selector) {
    return browser->Evaluate("(() => { const r = document.querySelector('" + selector +
                             "').getBoundingClientRect(); return {x: r.x + r.width / 2, y: "
                             "r.y + r.height / 2}; })()");
}

void ViewPageTest::ClickOn(const std::string& selector) {
    const json at = Center(selector);
    browser->Click(at["x"].get<double>(), at["y"].get<double>());
}

// The script subtracts the 44, as U64 arithmetic would wrap for rows 0 and 1; the browser clamps
// their negative offset to 0. Row 10 gives 220 - 44 = 176.
void ViewPageTest::ScrollTableTo(U64 i) {
    browser->Evaluate("document.getElementById('list').scrollTop = " + std::to_string(i * 22) +
                      " - 44");
    StateAfterDrawing();
}

}  // namespace viewtest
