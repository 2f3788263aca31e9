// The page of a 100-million-sample capture (bench/gen-capture: 16 MHz, a 2 MHz clock,
// random words, about 14 million clock edges and 900 000 frames): written by the real
// quobe-spi, it stays small, opens in headless Chromium, zooms from the whole capture
// down to single samples and back without stalling, searches its lists in short slices,
// and leads from a row deep in its million-row table to that frame. The times are printed
// for the record; nothing here asserts a speed. Runs only in optimised builds with the capture
// generator and a browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "HeadlessBrowser.h"
#include "ViewTestSupport.h"

namespace viewtest {
namespace {

using nlohmann::json;

#if defined(QUOBE_GEN_CAPTURE)
constexpr const char* kGenCapture = QUOBE_GEN_CAPTURE;
#else
constexpr const char* kGenCapture = "";
#endif

constexpr U64 kSamples = 100'000'000;
// "A few tens of megabytes": the page of this capture is about 21 MB.
constexpr std::uintmax_t kMostBytes = 40'000'000;

U64 CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    U64 lines = 0;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        lines += static_cast<U64>(std::count(chunk, chunk + in.gcount(), '\n'));
    }
    return lines;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(LargeCapture, PageStaysSmallAndZoomsSmoothly) {
    if (*kGenCapture == '\0') GTEST_SKIP() << "needs an optimised build with bench/gen-capture";
    const std::optional<std::string> chromium = FindChromium();
    if (!chromium) GTEST_SKIP() << "no Chromium found (PATH or QUOBE_CHROMIUM)";
    if (!std::filesystem::exists(kGenCapture)) GTEST_SKIP() << "no " << kGenCapture;
    ScratchDir scratch;
    const std::string capture = scratch.File("large.sr");
    const std::string page = scratch.File("large.html");
    const std::string frames = scratch.File("large-frames.txt");
    test_support::RunOptions quiet;
    quiet.stdout_path = "/dev/null";
    const RunResult generated =
        RunProgram(kGenCapture, {"-o", capture, "--samples", std::to_string(kSamples)}, quiet);
    ASSERT_EQ(generated.status, 0) << generated.err;

    std::vector<std::string> args = {"view", capture};
    args.insert(args.end(), kSampleFlags.begin(), kSampleFlags.end());
    args.insert(args.end(), {"-o", page});
    const auto start = std::chrono::steady_clock::now();
    const RunResult written = RunQuobe(args);
    const double write_seconds = SecondsSince(start);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::uintmax_t bytes = std::filesystem::file_size(page);
    EXPECT_LT(bytes, kMostBytes);

    std::vector<std::string> decode = {"decode", capture, "--frames", "-o", frames};
    decode.insert(decode.begin() + 2, kSampleFlags.begin(), kSampleFlags.end());
    ASSERT_EQ(RunQuobe(decode).status, 0);
    const U64 frame_count = CountLines(frames);

    HeadlessBrowser browser(*chromium, 1400, 900);
    const auto opened = std::chrono::steady_clock::now();
    browser.Open("file://" + page);
    const json state = browser.Evaluate("window.__viewReady.then(() => window.__viewState)");
    const double open_seconds = SecondsSince(opened);
    ASSERT_TRUE(state.value("ready", false)) << state.dump();
    EXPECT_EQ(state["frames"].get<U64>(), frame_count);
    EXPECT_GT(state["lines"][2]["edges"].get<U64>(), 10'000'000u);
    // The whole capture in view: lines, markers and frames are summarised per column.
    EXPECT_GT(state["drawn"]["busyColumns"].get<U64>(), 0u);
    EXPECT_GT(state["drawn"]["frameColumns"].get<U64>(), 0u);
    EXPECT_EQ(state["drawn"]["bubbles"].get<U64>(), 0u);
    browser.Screenshot(ArtifactPath("large-capture-whole.png"));

    const json zoom = browser.Evaluate("__view.measureZoom(40)");
    EXPECT_EQ(zoom["steps"].get<int>(), 80);
    // The whole capture spans 6.25 s.
    EXPECT_EQ(state["drawn"]["axis"]["unit"], "s");

    // Searches as typed: a text, then longer ones that search only the last one's matches;
    // a time (every frame's start time is read), the transcript's words, nothing at all,
    // and the same text again from scratch.
    const json searches = browser.Evaluate(
        "__view.measureSearch(['0x5', '0x5a', '0x5a;  miso: 0x3', '1.5', 'readregister', "
        "'no such text', '0x5a'])");
    ASSERT_EQ(searches.size(), 7u);
    EXPECT_TRUE(searches[1]["narrowed"].get<bool>());
    EXPECT_TRUE(searches[2]["narrowed"].get<bool>());
    EXPECT_FALSE(searches[6]["narrowed"].get<bool>());
    EXPECT_GT(searches[1]["frames"].get<U64>(), 0u);
    EXPECT_LE(searches[1]["frames"].get<U64>(), searches[0]["frames"].get<U64>());
    EXPECT_LE(searches[2]["frames"].get<U64>(), searches[1]["frames"].get<U64>());
    EXPECT_GT(searches[4]["transcript"].get<U64>(), 0u);
    EXPECT_EQ(searches[5]["frames"].get<U64>(), 0u);
    EXPECT_EQ(searches[5]["transcript"].get<U64>(), 0u);
    EXPECT_EQ(searches[6]["frames"], searches[1]["frames"]);
    EXPECT_EQ(searches[6]["transcript"], searches[1]["transcript"]);

    // A row deep in the table, clicked as a person would.
    const U64 row = frame_count * 2 / 3;
    browser.Evaluate("__view.scrollTable(" + std::to_string(row) + ")");
    const json at = browser.Evaluate(
        "(() => { const r = document.querySelector('#list-rows [data-frame=\"" +
        std::to_string(row) +
        "\"]').getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2}; "
        "})()");
    browser.Click(at["x"].get<double>(), at["y"].get<double>());
    const json after = browser.Evaluate(
        "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => "
        "done(window.__viewState))))");
    EXPECT_EQ(after["selected"].get<U64>(), row);
    const json frame = browser.Evaluate("__view.frame(" + std::to_string(row) + ")");
    EXPECT_LE(after["view"]["start"].get<double>(), frame["start"].get<double>());
    EXPECT_GE(after["view"]["end"].get<double>(), frame["end"].get<double>());
    EXPECT_GT(after["drawn"]["bubbles"].get<U64>(), 0u);
    browser.Screenshot(ArtifactPath("large-capture-row.png"));

    std::printf(
        "large capture: %llu samples, %llu frames; page %.1f MB written in %.2f s; opened in "
        "%.2f s (script %.0f ms); drawing while zooming: median %.1f ms, slowest %.1f ms\n",
        static_cast<unsigned long long>(kSamples), static_cast<unsigned long long>(frame_count),
        static_cast<double>(bytes) / 1e6, write_seconds, open_seconds,
        state["loadMs"].get<double>(), zoom["medianMs"].get<double>(), zoom["maxMs"].get<double>());
    for (const json& run : searches) {
        const std::string first =
            run["firstMs"].is_null()
                ? std::string("none in the frame list")
                : std::to_string(static_cast<int>(run["firstMs"].get<double>())) + " ms";
        std::printf(
            "search \"%s\"%s: %llu frames, %llu transcript lines; first match picked: %s; done "
            "in %.1f ms in %d slices, the longest %.1f ms\n",
            run["text"].get<std::string>().c_str(),
            run["narrowed"].get<bool>() ? " (in the last matches)" : "",
            static_cast<unsigned long long>(run["frames"].get<U64>()),
            static_cast<unsigned long long>(run["transcript"].get<U64>()), first.c_str(),
            run["ms"].get<double>(), run["slices"].get<int>(), run["longestMs"].get<double>());
    }
    RecordProperty("page_bytes", std::to_string(bytes));
    RecordProperty("write_seconds", std::to_string(write_seconds));
    RecordProperty("zoom_median_ms", std::to_string(zoom["medianMs"].get<double>()));
    RecordProperty("zoom_max_ms", std::to_string(zoom["maxMs"].get<double>()));
    double longest_slice = 0;
    for (const json& run : searches) {
        longest_slice = std::max(longest_slice, run["longestMs"].get<double>());
    }
    RecordProperty("search_longest_slice_ms", std::to_string(longest_slice));
}

}  // namespace
}  // namespace viewtest
