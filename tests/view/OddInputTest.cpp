// Pages of captures other than the sample: texts from the capture that HTML or JSON would
// take as markup, and a decode with one data line, which has no transcript.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "HeadlessBrowser.h"
#include "ViewTestSupport.h"

namespace viewtest {
namespace {

using nlohmann::json;

// The string mixes what HTML reads as markup (<, >, &), what a JSON string must escape (the double
// quote and the backslash) and </script>, which ends a script element even inside a string
// literal. It has no space, so it still stands as one word between the identifier and $end in the
// VCD.
constexpr const char* kOddName = "<b>&\"M\\'</script>";

// A simulated capture whose MOSI wire has a name full of markup, in a file whose name has
// some too.
std::string WriteOddCapture(const ScratchDir& scratch) {
    const std::string simulated = scratch.File("sim.vcd");
    const RunResult run = RunQuobe({"simulate", "-o", simulated, "--samples", "5000", "--mosi", "0",
                                    "--miso", "1", "--clock", "2", "--enable", "3"});
    // Failures here throw because ASSERT macros need a function that returns void; GoogleTest
    // turns the exception into a failure of the calling test.
    if (run.status != 0) throw std::runtime_error("simulate failed: " + run.err);
    std::string vcd = ReadFile(simulated);
    // The leading space and the trailing $end tie the match to the whole name of a declared wire,
    // so a name that merely ends in MOSI is not taken for it.
    const std::string wire = " MOSI $end";
    const std::size_t at = vcd.find(wire);
    if (at == std::string::npos) throw std::runtime_error("no MOSI wire in the simulation");
    vcd.replace(at, wire.size(), std::string(" ") + kOddName + " $end");
    const std::string odd = scratch.File("a&b<c>.vcd");
    WriteFile(odd, vcd);
    return odd;
}

TEST(ViewOddInput, MarkupInNamesStaysTextAndOneDataLineHasNoTranscript) {
    const std::optional<std::string> chromium = FindChromium();
    if (!chromium) GTEST_SKIP() << "no Chromium found (PATH or QUOBE_CHROMIUM)";
    ScratchDir scratch;
    const std::string capture = WriteOddCapture(scratch);
    const std::string page = scratch.File("odd.html");
    const RunResult run = RunQuobe({"view", capture, "--mosi", kOddName, "--clock", "CLOCK",
                                    "--enable", "ENABLE", "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;

    HeadlessBrowser browser(*chromium, 1200, 800);
    browser.Open("file://" + page);
    // Evaluate hands back what the promise resolves to, so the state is read after the page has
    // reported itself ready.
    const json state = browser.Evaluate("window.__viewReady.then(() => window.__viewState)");
    ASSERT_TRUE(state.value("ready", false)) << state.dump();
    EXPECT_EQ(browser.Evaluate("document.title"), "a&b<c>.vcd · SPI decode");
    EXPECT_EQ(browser.Evaluate("document.getElementById('title').textContent"), "a&b<c>.vcd");

    // The lines stand in the order MOSI, MISO, CLOCK, ENABLE. MISO was not given to the command,
    // yet it keeps its place at index 1 with inUse false.
    EXPECT_EQ(state["lines"][0]["name"], kOddName);
    EXPECT_TRUE(state["lines"][0]["inUse"].get<bool>());
    EXPECT_FALSE(state["lines"][1]["inUse"].get<bool>());
    EXPECT_GT(state["frames"].get<int>(), 10);
    EXPECT_TRUE(state["transcriptLines"].is_null());
    EXPECT_TRUE(
        browser.Evaluate("document.querySelector('#tabs button[data-tab=\"transcript\"]').hidden")
            .get<bool>());

    // Simulated words count up: MOSI 0x00, 0x01, ... with a bubble on MOSI only.
    const json frame = browser.Evaluate("__view.frame(1)");
    // Frames count from 0 like the simulated words, so frame 1 carries 0x01. The single entry in
    // bubbles shows that the unused MISO has no key at all.
    EXPECT_EQ(frame["table"], json::array({"MOSI: 0x01"}));
    EXPECT_EQ(frame["bubbles"].size(), 1u);
    EXPECT_EQ(frame["bubbles"]["MOSI"], json::array({"0x01"}));
    const json row = browser.Evaluate(
        "document.querySelector('#list-rows [data-frame=\"1\"]').children[3].textContent");
    EXPECT_EQ(row, "MOSI: 0x01");
}

// Two quiet lines for 3 s at 1 GHz: nothing to decode. The page still draws, and zooming
// and keys work; the axis counts in seconds for the whole capture, in nanoseconds close up.
TEST(ViewOddInput, ACaptureWithoutFramesStillDraws) {
    const std::optional<std::string> chromium = FindChromium();
    if (!chromium) GTEST_SKIP() << "no Chromium found (PATH or QUOBE_CHROMIUM)";
    ScratchDir scratch;
    const std::string capture = scratch.File("quiet.vcd");
    // The last timestamp changes no wire; it just stretches the capture to 3,000,000,000 ns. The
    // values at #0 are starting levels, so B beginning high is not counted as an edge below.
    WriteFile(capture,
              "$timescale 1 ns $end\n$scope module top $end\n"
              "$var wire 1 ! A $end\n$var wire 1 \" B $end\n$upscope $end\n"
              "$enddefinitions $end\n#0\n0!\n1\"\n#3000000000\n");
    const std::string page = scratch.File("quiet.html");
    const RunResult run = RunQuobe({"view", capture, "--clock", "A", "--miso", "B", "-o", page});
    ASSERT_EQ(run.status, 0) << run.err;

    HeadlessBrowser browser(*chromium, 1000, 700);
    browser.Open("file://" + page);
    const json state = browser.Evaluate("window.__viewReady.then(() => window.__viewState)");
    ASSERT_TRUE(state.value("ready", false)) << state.dump();
    EXPECT_EQ(state["frames"].get<int>(), 0);
    EXPECT_EQ(state["packets"].get<int>(), 0);
    EXPECT_EQ(state["table"]["rendered"].get<int>(), 0);
    EXPECT_EQ(state["lines"][1]["edges"].get<int>(), 0);
    EXPECT_EQ(browser.Evaluate("document.querySelector('#bar h1').textContent"),
              "SPI decode quiet.vcd · 0 frames");
    const json& whole = state["drawn"]["axis"];
    EXPECT_EQ(whole["unit"], "s");
    EXPECT_EQ(whole["step"], "0.5 s");
    EXPECT_EQ(whole["ticks"][1]["text"], "0.5 s");
    const std::string drawn_axis = "__view.render().axis";
    // The comma expression sets the view and then draws at once, so the axis comes back without
    // waiting for an animation frame. From 990 the first multiple of 20 is 1000, then 1020; the
    // labels stay in nanoseconds because the unit follows the span of 100 ns and not the size of
    // the time.
    const json close = browser.Evaluate("(__view.show(990, 1090), " + drawn_axis + ")");
    EXPECT_EQ(close["unit"], "ns");
    EXPECT_EQ(close["step"], "20 ns");
    EXPECT_EQ(close["ticks"][0]["text"], "1000 ns");
    EXPECT_EQ(close["ticks"][1]["text"], "1020 ns");
    // This view runs from 999.9 ms to 1001.9 ms, a span of 2 ms. The first multiple of 0.5 ms in
    // it is 1000.0, and the step's one decimal is kept on whole numbers too.
    const json ms = browser.Evaluate("(__view.show(1e9 - 1e5, 1.0019e9), " + drawn_axis + ")");
    EXPECT_EQ(ms["unit"], "ms");
    EXPECT_EQ(ms["step"], "0.5 ms");
    EXPECT_EQ(ms["ticks"][0]["text"], "1000.0 ms");
    EXPECT_EQ(ms["ticks"][1]["text"], "1000.5 ms");

    browser.Evaluate("__view.fit()");
    browser.Key("+");
    browser.Key("ArrowRight");
    const json after = browser.Evaluate(
        "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => "
        "done(window.__viewState))))");
    // The page's state was copied at load, with the whole capture in view, so it serves as the
    // state before the keys.
    EXPECT_LT(after["view"]["spp"].get<double>(), state["view"]["spp"].get<double>());
    EXPECT_GT(after["view"]["start"].get<double>(), state["view"]["start"].get<double>());
}

}  // namespace
}  // namespace viewtest
