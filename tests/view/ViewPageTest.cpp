// `quobe-spi view` on the bundled sample, through the real binary, and the page it writes
// opened in headless Chromium: what the page holds is held against the same capture
// decoded here by the real plug-in, and clicks, wheel and keys are real input events.
// The browser part is skipped when no Chromium is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SamplePageTest.h"
#include "host/sdk/AnalyzerChannelData.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/types/FrameFlags.h"

namespace viewtest {
namespace {

using nlohmann::json;

// The page comes from Page(), which the browser tests open too, so this checks the bytes of the
// very file they draw. Exit status 0 and a warning on stderr go together: a skipped period does
// not make the command fail.
TEST(ViewCommand, WritesOneSelfContainedPage) {
    // A failed run stops the test here with the command's own stderr as the message, as the checks
    // on the file's text mean nothing without a page.
    ASSERT_EQ(Page().result.status, 0) << Page().result.err;
    // The sample's one skipped period, as decode warns of it.
    EXPECT_EQ(Page().result.err,
              "quobe-spi: warning: " + kSample +
                  ": 1 ENABLE period was skipped as a settings mismatch (error frame): the clock "
                  "was not at its idle level when ENABLE became active; the first at "
                  "0.00166806 s\n");
    const std::string page = ReadFile(Page().Path());
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    // The closing tag is left out of the pattern, so the title may go on after the file name.
    EXPECT_NE(page.find("<title>reader-session.sr"), std::string::npos);
    // Nothing is fetched from anywhere: no addresses, no linked files.
    EXPECT_EQ(page.find("://"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    // The leading space ties the pattern to an attribute called src; a name that merely ends in
    // those letters, such as data-src=, does not match.
    EXPECT_EQ(page.find(" src="), std::string::npos);
    EXPECT_EQ(page.find("{{"), std::string::npos) << "a place of the template was left unfilled";
}

// Runs the real binary once for each case and holds its exit status and stderr against the table.
// A command line that cannot be used ends with 2, an output that cannot be written with 1.
TEST(ViewCommand, UsageAndOutputFailures) {
    ScratchDir scratch;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // In order: no output, no clock, a channel name the command must refuse, and an output in a
    // directory this test does not create. The message is a fragment that must occur somewhere in
    // stderr, so the wording around it may change freely.
    const std::vector<Case> cases = {
        {{"view", kSample, "--clock", "CLK"}, 2, "--output is required"},
        {{"view", kSample, "--mosi", "MOSI", "-o", scratch.File("a.html")}, 2, "--clock"},
        {{"view", kSample, "--clock", "NOPE", "-o", scratch.File("b.html")}, 2, "NOPE"},
        {{"view", kSample, "--clock", "CLK", "--mosi", "MOSI", "-o",
          scratch.File("missing/c.html")},
         1,
         "missing/c.html"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunQuobe(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The prefix must stand at the very start of stderr, so a warning printed ahead of the
        // error would fail the case.
        EXPECT_TRUE(run.err.starts_with("quobe-spi: error: ")) << run.err;
    }
    // Both command lines name a writable place but are refused for their channels, so no file may
    // be left behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(scratch.File("a.html")));
    EXPECT_FALSE(std::filesystem::exists(scratch.File("b.html")));
}

// Compares the page's transitions with a cursor walked over the same capture, line by line. The
// label is the page's key for a line and goes to __view.edges; the name is the channel's in the
// capture and goes to Sample().Line(). They differ for CLOCK, which is CLK, and ENABLE, which is
// CS.
TEST_F(ViewPageTest, DrawsTheFourLinesWithEveryTransition) {
    const host::Capture& capture = Sample().Capture();
    struct Expected {
        const char* label;
        const char* name;
    };
    const Expected expected[] = {
        {"MOSI", "MOSI"}, {"MISO", "MISO"}, {"CLOCK", "CLK"}, {"ENABLE", "CS"}};
    ASSERT_EQ(state["lines"].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const json& line = state["lines"][i];
        EXPECT_EQ(line["label"], expected[i].label);
        EXPECT_EQ(line["name"], expected[i].name);
        EXPECT_TRUE(line["inUse"].get<bool>());
        const U32 index = Sample().Line(expected[i].name);
        const U64 count = capture.Edges(index).Published();
        // The count has to agree before the loop below, which advances the cursor and indexes the
        // page's list exactly that many times.
        ASSERT_EQ(line["edges"].get<U64>(), count);
        // The end of 1e9 lies far beyond the capture's 30,079 samples, so the page returns all of
        // the line's transitions whatever is in view.
        const json shown =
            browser->Evaluate("__view.edges('" + std::string(expected[i].label) + "', 0, 1e9)");
        AnalyzerChannelData cursor(capture, index, nullptr);
        // The cursor is advanced before it is read, so k = 0 compares the first transition and not
        // the place where the cursor starts. The assertion stops at the first difference, because
        // one lost edge would shift all that follow.
        for (U64 k = 0; k < count; ++k) {
            cursor.AdvanceToNextEdge();
            ASSERT_EQ(shown[k].get<U64>(), cursor.GetSampleNumber())
                << expected[i].label << " edge " << k;
        }
    }
    // The whole capture is in view and dense enough that its lines are summarised.
    EXPECT_DOUBLE_EQ(state["view"]["start"].get<double>(), 0.0);
    // How many transitions are drawn singly and how many are merged into busy columns depends on
    // the zoom, and either number may be 0; only their sum shows that something was drawn.
    EXPECT_GT(state["drawn"]["edges"].get<U64>() + state["drawn"]["busyColumns"].get<U64>(), 0u);
}

// Takes the plug-in's markers on the clock channel and compares sample and type one by one with
// the page's, then the totals for each type.
TEST_F(ViewPageTest, PlacesTheClockMarkersByType) {
    const Channel clock(CAPTURE_DEVICE_ID, Sample().Line("CLK"));
    std::vector<AnalyzerResults::Marker> markers = Sample().Results().GetMarkers(clock);
    // The comparison below goes by index, so both lists must be in order of sample. The stable
    // sort keeps markers that share a sample in the order in which the plug-in gave them.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });
    ASSERT_EQ(state["markers"]["total"].get<std::size_t>(), markers.size());
    const json shown = browser->Evaluate("__view.markerSamples('CLOCK', 0, 1e9)");
    std::map<int, int> by_type;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(shown["samples"][i].get<U64>(), markers[i].sample) << "marker " << i;
        EXPECT_EQ(shown["types"][i].get<int>(), static_cast<int>(markers[i].type))
            << "marker " << i;
        ++by_type[markers[i].type];
    }
    // Rising sampling edges (mode 0) and the clock found away from idle once.
    EXPECT_EQ(by_type[UpArrow], 320);
    // The 320 arrows are 8 sampling edges for each of the 40 frames that hold data: 41 frames less
    // the error frame.
    EXPECT_EQ(by_type[ErrorSquare], 1);
    for (const auto& [type, count] : by_type) {
        // Keys of a JSON object are strings, so the numeric marker type is turned into text for
        // the lookup.
        EXPECT_EQ(state["markers"]["byType"][std::to_string(type)].get<int>(), count);
    }

    // Zoomed into one packet, the markers are drawn one by one.
    browser->Evaluate("__view.goToFrame(5)");
    const json zoomed = StateAfterDrawing();
    EXPECT_GT(zoomed["drawn"]["markers"].get<int>(), 0);
    EXPECT_EQ(zoomed["drawn"]["markerColumns"].get<int>(), 0);
}

// Asks the page for each frame in turn and holds its bounds, flags, packet and texts against the
// plug-in's results. The lists of texts are compared whole and in order, as other tests take their
// last entry for the longest text.
TEST_F(ViewPageTest, BubblesAndTableHoldThePluginTexts) {
    AnalyzerResults& results = Sample().Results();
    const Channel mosi(CAPTURE_DEVICE_ID, Sample().Line("MOSI"));
    const Channel miso(CAPTURE_DEVICE_ID, Sample().Line("MISO"));
    const U64 count = results.GetNumFrames();
    ASSERT_EQ(count, 41u);
    EXPECT_EQ(state["frames"].get<U64>(), count);
    EXPECT_EQ(state["packets"].get<U64>(), 16u);
    EXPECT_EQ(state["errorFrames"].get<int>(), 1);
    int error_frames = 0;
    for (U64 i = 0; i < count; ++i) {
        const json frame = browser->Evaluate("__view.frame(" + std::to_string(i) + ")");
        const Frame expected = results.GetFrame(i);
        EXPECT_EQ(frame["start"].get<U64>(), expected.start_sample) << i;
        EXPECT_EQ(frame["end"].get<U64>(), expected.end_sample) << i;
        EXPECT_EQ(frame["flags"].get<int>(), expected.flags) << i;
        EXPECT_EQ(frame["packet"].get<U64>(), results.GetPacketContainingFrameSequential(i)) << i;
        EXPECT_EQ(frame["bubbles"]["MOSI"].get<std::vector<std::string>>(),
                  Sample().BubbleTexts(i, mosi))
            << i;
        EXPECT_EQ(frame["bubbles"]["MISO"].get<std::vector<std::string>>(),
                  Sample().BubbleTexts(i, miso))
            << i;
        EXPECT_EQ(frame["table"].get<std::vector<std::string>>(), Sample().TableTexts(i)) << i;
        if (expected.flags & kFrameNoDataFlag) {
            ++error_frames;
            // The checks above compare the page with the plug-in's output; these texts are written
            // out, so a change in the plug-in's wording shows here as well. They run from the
            // shortest to the longest.
            const std::vector<std::string> three = {
                "Error", "Settings mismatch",
                "The initial (idle) state of the CLK line does not match the settings."};
            EXPECT_EQ(frame["bubbles"]["MOSI"].get<std::vector<std::string>>(), three);
        }
    }
    // Without this count the branch for the error texts could be passed over in every round and
    // the test would still succeed.
    EXPECT_EQ(error_frames, 1);

    // The first rows of the table are in the page, with the plug-in's line and the host's time.
    const json rows = browser->Evaluate(
        "Array.from(document.querySelectorAll('#list-rows .row')).map(r => "
        "Array.from(r.children).map(c => c.textContent))");
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows.size(), state["table"]["rendered"].get<std::size_t>());
    EXPECT_LT(rows.size(), count) << "the table draws only the rows in sight";
    // The columns of a row are frame number, packet, start time and table text. The table has not
    // been scrolled, so the first row drawn is frame 0.
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][1], "0");
    EXPECT_EQ(rows[0][2], HostTime(results.GetFrame(0).start_sample, Sample().Capture()));
    EXPECT_EQ(rows[0][3], Sample().TableTexts(0).back());
}

TEST_F(ViewPageTest, ClickingATableRowMovesTheViewToItsFrame) {
    constexpr U64 kFrame = 17;  // packet 8: the read of NFC Target Protocol, 0x59 then 0x81
    const Frame frame = Sample().Results().GetFrame(kFrame);
    const json before = state["view"];
    // Only rows near the scrolled position exist as elements, so the row has to be brought into
    // sight before a selector can find it and the click can reach it.
    ScrollTableTo(kFrame);
    ClickOn("#list-rows [data-frame=\"" + std::to_string(kFrame) + "\"]");
    const json after = StateAfterDrawing();

    EXPECT_EQ(after["selected"].get<U64>(), kFrame);
    const double start = after["view"]["start"].get<double>();
    const double end = after["view"]["end"].get<double>();
    EXPECT_NE(start, before["start"].get<double>());
    // The view has to narrow as well as move, and the next two checks want the whole frame inside
    // it, not just its start.
    EXPECT_LT(end - start, before["end"].get<double>() - before["start"].get<double>());
    EXPECT_LE(start, static_cast<double>(frame.start_sample));
    EXPECT_GE(end, static_cast<double>(frame.end_sample));
    EXPECT_TRUE(browser
                    ->Evaluate("document.querySelector('#list-rows [data-frame=\"17\"]')"
                               ".classList.contains('selected')")
                    .get<bool>());

    // Its bubbles are drawn with their texts on both data lines.
    const Channel mosi(CAPTURE_DEVICE_ID, Sample().Line("MOSI"));
    const Channel miso(CAPTURE_DEVICE_ID, Sample().Line("MISO"));
    std::map<std::string, std::string> drawn;
    // Neighbouring frames may be drawn in the same view, so the bubbles are filtered by frame and
    // then keyed by data line.
    for (const json& bubble : after["drawn"]["bubbleTexts"]) {
        if (bubble["frame"] == kFrame) drawn[bubble["line"]] = bubble["text"];
    }
    // The last text is the longest, so this also requires that the view is close enough for the
    // bubble to hold it.
    EXPECT_EQ(drawn["MOSI"], Sample().BubbleTexts(kFrame, mosi).back());
    EXPECT_EQ(drawn["MISO"], Sample().BubbleTexts(kFrame, miso).back());
    EXPECT_EQ(drawn["MISO"], "0x81");

    browser->Screenshot(ArtifactPath("reader-session-frame-17.png"));
}

TEST_F(ViewPageTest, AnErrorFrameShowsTheLongestOfItsTextsThatFits) {
    AnalyzerResults& results = Sample().Results();
    // Walks to the first frame flagged as having no data. The search ends because the sample holds
    // one such frame, made from its skipped ENABLE period.
    U64 error_frame = 0;
    while (!(results.GetFrame(error_frame).flags & kFrameNoDataFlag)) ++error_frame;
    ScrollTableTo(error_frame);
    ClickOn("#list-rows [data-frame=\"" + std::to_string(error_frame) + "\"]");
    json after = StateAfterDrawing();
    ASSERT_EQ(after["selected"].get<U64>(), error_frame);
    // The default Channel names neither data line. Its texts are compared with the bubbles of
    // both, so the plug-in has to give an error frame the same texts on each channel.
    const std::vector<std::string> three = Sample().BubbleTexts(error_frame, Channel());
    std::vector<std::string> shown;
    for (const json& bubble : after["drawn"]["bubbleTexts"]) {
        if (bubble["frame"] == error_frame) shown.push_back(bubble["text"]);
    }
    ASSERT_EQ(shown.size(), 2u) << "one bubble on each data line";
    for (const std::string& text : shown) {
        // Which of the three texts fits depends on the bubble's width at this zoom, so any of them
        // is accepted here; the zoomed view below demands the longest.
        EXPECT_NE(std::find(three.begin(), three.end(), text), three.end()) << text;
    }
    // Zoomed in on the period, the whole sentence fits.
    browser->Evaluate("__view.show(" + std::to_string(results.GetFrame(error_frame).start_sample) +
                      ", " + std::to_string(results.GetFrame(error_frame).end_sample) + ")");
    after = StateAfterDrawing();
    // The view now runs from the frame's start to its end, which gives the bubble nearly the full
    // width. One data line showing the whole sentence is enough to set this.
    bool sentence = false;
    for (const json& bubble : after["drawn"]["bubbleTexts"]) {
        if (bubble["frame"] == error_frame && bubble["text"] == three.back()) sentence = true;
    }
    EXPECT_TRUE(sentence);
    browser->Screenshot(ArtifactPath("reader-session-error.png"));
}

// The export begins each of its lines with a line feed; the tab lists its lines and no
// empty row before them.
TEST_F(ViewPageTest, TheTranscriptTabListsTheExportAndLeadsToItsFrames) {
    std::vector<std::string> golden;
    for (const std::string& line : Lines(ReadFile(kSampleTranscript))) {
        if (!line.empty()) golden.push_back(line);
    }
    ASSERT_EQ(golden.size(), 18u);
    ClickOn("#tabs button[data-tab=\"transcript\"]");
    json after = StateAfterDrawing();
    EXPECT_EQ(after["table"]["tab"], "transcript");
    EXPECT_EQ(after["transcriptLines"].get<std::size_t>(), golden.size());
    EXPECT_EQ(browser->Evaluate("document.querySelector('#tabs button[data-tab=\"transcript\"]')"
                                ".textContent"),
              "Transcript (18)");
    const json rows = browser->Evaluate(
        "Array.from(document.querySelectorAll('#list-rows .row')).map(r => "
        "[r.children[0].textContent, r.children[1].textContent])");
    ASSERT_GE(rows.size(), 5u);
    // The loop covers the rows that are drawn, which may be fewer than the lines. The number shown
    // counts from 1, while the index, like data-row below, counts from 0.
    for (std::size_t i = 0; i < rows.size() && i < golden.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i + 1)) << i;
        EXPECT_EQ(rows[i][1], golden[i]) << i;
    }

    // The line of packet 0x0A (its time 0.00123888) leads to the frame that starts there.
    const auto line = std::find_if(golden.begin(), golden.end(),
                                   [](const std::string& l) { return l.starts_with("[000A]"); });
    ASSERT_NE(line, golden.end());
    const auto row = static_cast<std::size_t>(line - golden.begin());
    // Scrolling goes by 22 pixels a row, so row 10 would be brought to the top with scrollTop 220.
    // A change of the row height in the page has to be followed here.
    browser->Evaluate("document.getElementById('list').scrollTop = " + std::to_string(row * 22));
    // Called for its waiting alone: the row to be clicked is an element only after the scrolled
    // table has been drawn.
    StateAfterDrawing();
    ClickOn("#list-rows [data-row=\"" + std::to_string(row) + "\"]");
    after = StateAfterDrawing();
    const U64 frame = after["selected"].get<U64>();
    EXPECT_EQ(HostTime(Sample().Results().GetFrame(frame).start_sample, Sample().Capture()),
              "0.00123888");
    // The line's index 000A is hexadecimal, hence packet 10.
    EXPECT_EQ(Sample().Results().GetPacketContainingFrameSequential(frame), 10u);
    browser->Screenshot(ArtifactPath("reader-session-transcript.png"));
}

// The steps build on one another: each starts from the view the last one left, so their order
// matters. The value spp is samples per pixel, and a smaller one is a closer view.
TEST_F(ViewPageTest, WheelDragAndKeysZoomAndPan) {
    const json at = Center("#wave");
    const double x = at["x"].get<double>();
    const double y = at["y"].get<double>();
    const double full = state["view"]["spp"].get<double>();

    browser->Wheel(x, y, -400);
    json now = StateAfterDrawing();
    const double zoomed = now["view"]["spp"].get<double>();
    EXPECT_LT(zoomed, full / 2);

    browser->Key("-");
    now = StateAfterDrawing();
    // The minus key widens the view by a factor of 1.5 and plus undoes it. The tolerance is
    // relative, as multiplying and dividing by 1.5 need not give back the same double.
    EXPECT_NEAR(now["view"]["spp"].get<double>(), zoomed * 1.5, zoomed * 1e-9);
    browser->Key("+");
    now = StateAfterDrawing();
    EXPECT_NEAR(now["view"]["spp"].get<double>(), zoomed, zoomed * 1e-9);

    const double start = now["view"]["start"].get<double>();
    browser->Key("ArrowRight");
    now = StateAfterDrawing();
    // An arrow key pans by an eighth of the view's width in samples: 800 pixels at 2 samples a
    // pixel would move the start by 200.
    EXPECT_NEAR(now["view"]["start"].get<double>() - start,
                zoomed * now["view"]["width"].get<double>() / 8, 1e-6);

    // Dragging the waves to the left shows what lies to the right.
    const double before_drag = now["view"]["start"].get<double>();
    browser->Drag(x, y, x - 200, y);
    now = StateAfterDrawing();
    // 200 pixels of dragging are worth 200 * spp samples; the tolerance is one pixel.
    EXPECT_NEAR(now["view"]["start"].get<double>() - before_drag, 200 * zoomed, zoomed);

    browser->Key("0");
    now = StateAfterDrawing();
    EXPECT_DOUBLE_EQ(now["view"]["spp"].get<double>(), full);

    // A click near the end of the overview strip brings the end of the capture into view.
    browser->Wheel(x, y, -400);
    // The wheel has zoomed in again first, since a view that already spans the whole capture would
    // leave the click nothing to move.
    const double zoomed_start = StateAfterDrawing()["view"]["start"].get<double>();
    const json strip = browser->Evaluate(
        "(() => { const r = document.getElementById('overview').getBoundingClientRect(); "
        "return {x: r.right - 20, y: r.y + r.height / 2}; })()");
    browser->Click(strip["x"].get<double>(), strip["y"].get<double>());
    now = StateAfterDrawing();
    EXPECT_GT(now["view"]["start"].get<double>(), zoomed_start);
    // With 30,079 samples, the end of the view has to lie beyond sample 28,575.
    EXPECT_GT(now["view"]["end"].get<double>(),
              0.95 * static_cast<double>(Sample().Capture().SampleCount()));
}

TEST_F(ViewPageTest, ClickingTheWavesAtAFrameSelectsItsRow) {
    constexpr U64 kFrame = 17;
    // Going to the neighbouring frame brings frame 17 into sight without selecting it, so the
    // selection checked at the end must come from the click.
    browser->Evaluate("__view.goToFrame(16)");
    const json view = StateAfterDrawing()["view"];
    const Frame frame = Sample().Results().GetFrame(kFrame);
    const json canvas = browser->Evaluate(
        "(() => { const r = document.getElementById('wave').getBoundingClientRect(); "
        "return {x: r.x, y: r.y + r.height / 2}; })()");
    constexpr double kGutter = 112;  // the line labels left of the waves
    // Aiming at the middle of the frame keeps a rounding of the pixel position from landing on a
    // neighbour.
    const double middle =
        (static_cast<double>(frame.start_sample) + static_cast<double>(frame.end_sample)) / 2;
    // Turns a sample into a screen position. A middle 800 samples after the view's start, at 2
    // samples a pixel, lies 112 + 400 = 512 pixels from the canvas's left edge.
    const double x = canvas["x"].get<double>() + kGutter +
                     (middle - view["start"].get<double>()) / view["spp"].get<double>();
    browser->Click(x, canvas["y"].get<double>());
    const json after = StateAfterDrawing();
    EXPECT_EQ(after["selected"].get<U64>(), kFrame);
    EXPECT_TRUE(browser
                    ->Evaluate("document.querySelector('#list-rows [data-frame=\"17\"]')"
                               ".classList.contains('selected')")
                    .get<bool>());
}

TEST_F(ViewPageTest, TimeTextsAreTheHosts) {
    const host::Capture& capture = Sample().Capture();
    // At 16 MHz a sample lasts 62.5 ns, so sample 16000 is 1 ms. Sample 30078 is the capture's
    // last, and SampleCount() is one past it.
    for (const U64 sample : {U64{0}, U64{1}, U64{7}, U64{8}, U64{12345}, U64{16000}, U64{30078},
                             capture.SampleCount()}) {
        EXPECT_EQ(browser->Evaluate("__view.timeText(" + std::to_string(sample) + ")"),
                  HostTime(sample, capture))
            << sample;
    }
    // Every 7th sample and some far beyond the capture, where the page's arithmetic changes.
    const json texts = browser->Evaluate(
        "Array.from({length: 5000}, (_, k) => __view.timeText(k * 7))"
        ".concat([1e12, 2 ** 52 - 1, 2 ** 52 + 3, 2 ** 53].map(s => __view.timeText(s)))");
    // The samples reach 4999 * 7 = 34993, so the last of them already lie beyond the capture. They
    // are fetched in one call to spare 5000 trips to the browser.
    for (U64 k = 0; k < 5000; ++k) {
        ASSERT_EQ(texts[k], HostTime(k * 7, capture)) << k * 7;
    }
    // The same four samples as in the script, in the same order; they follow the 5000 texts at
    // indexes 5000 to 5003. A double holds each of them exactly, so page and host work from the
    // same number.
    const U64 far[] = {1'000'000'000'000, (U64{1} << 52) - 1, (U64{1} << 52) + 3, U64{1} << 53};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(texts[5000 + i], HostTime(far[i], capture));
}

// The heading names the capture and counts its frames; the facts follow.
TEST_F(ViewPageTest, TheHeadingNamesTheCaptureAndItsFrames) {
    EXPECT_EQ(browser->Evaluate("document.querySelector('#bar h1').textContent"),
              "SPI decode reader-session.sr · 41 frames");
    // The duration is the time text of sample 30079, one past the last, so it covers the whole
    // capture: 30079 / 16,000,000, about 0.00188 s.
    EXPECT_EQ(browser->Evaluate("document.getElementById('facts').textContent"),
              "16 MHz · 30,079 samples (" + HostTime(30079, Sample().Capture()) +
                  " s) · 16 packets · numbers in hexadecimal");
}

// The axis labels each tick with its time from the trigger in the unit that the span in
// view suggests, at round steps of that unit; each label stands where its time is drawn.
// (Seconds and nanoseconds: ViewOddInput.ACaptureWithoutFramesStillDraws.)
TEST_F(ViewPageTest, TheAxisCountsInTheUnitOfTheSpanInView) {
    struct Case {
        const char* show;  // the view, as a call of the page
        const char* unit;
        const char* step;
        std::vector<std::string> first;  // the first labels
    };
    // At 16 MHz, 15990 to 17590 is 1600 samples or 100 µs, labelled every 10 µs. It starts at
    // 999.375 µs, so the first round tick is 1000 µs, and the label keeps the axis's unit rather
    // than turning into 1 ms. The narrower view from the same start spans 2 µs, and its first tick
    // is 999.4 µs.
    const Case cases[] = {
        {"__view.fit()", "ms", "0.2 ms", {"0", "0.2 ms", "0.4 ms", "0.6 ms"}},
        {"__view.show(15990, 17590)", "µs", "10 µs", {"1000 µs", "1010 µs", "1020 µs"}},
        {"__view.show(15990, 16022)",
         "µs",
         "0.2 µs",
         {"999.4 µs", "999.6 µs", "999.8 µs", "1000.0 µs"}},
        // The closest view (64 pixels a sample) still spans 1.25 µs.
        {"__view.show(0, 8)", "µs", "0.2 µs", {"0", "0.2 µs", "0.4 µs", "0.6 µs"}},
    };
    const host::Capture& capture = Sample().Capture();
    const double rate = static_cast<double>(capture.SampleRate());
    const double trigger = static_cast<double>(capture.TriggerSample());
    const std::map<std::string, double> seconds = {
        {"s", 1}, {"ms", 1e-3}, {"µs", 1e-6}, {"ns", 1e-9}};
    for (const Case& c : cases) {
        browser->Evaluate(c.show);
        const json now = StateAfterDrawing();
        const json& axis = now["drawn"]["axis"];
        EXPECT_EQ(axis["unit"], c.unit) << c.show;
        EXPECT_EQ(axis["step"], c.step) << c.show;
        const json& ticks = axis["ticks"];
        ASSERT_GE(ticks.size(), c.first.size()) << c.show;
        for (std::size_t k = 0; k < c.first.size(); ++k) {
            EXPECT_EQ(ticks[k]["text"], c.first[k]) << c.show << " tick " << k;
        }
        const double spp = now["view"]["spp"].get<double>();
        const double start = now["view"]["start"].get<double>();
        // The table gives only the first labels; this loop checks every tick by turning its text
        // back into seconds and comparing that with the time at its x position.
        for (const json& tick : ticks) {
            const std::string text = tick["text"];
            const std::size_t space = text.find(' ');
            // A plain 0 has no unit and no space to split at, so it is handled apart. Otherwise
            // "0.2 ms" becomes 0.2 * 1e-3 s, which is 3200 samples at 16 MHz.
            const double t =
                text == "0" ? 0.0
                            : std::stod(text.substr(0, space)) * seconds.at(text.substr(space + 1));
            if (text != "0") {
                EXPECT_EQ(text.substr(space + 1), c.unit) << text;
            }
            constexpr double kGutter = 112;
            // The reverse of placing a sample on the canvas: the label gutter is taken off, then
            // pixels become samples. The tolerance spp / rate is the time one pixel covers.
            const double sample = start + (tick["x"].get<double>() - kGutter) * spp;
            EXPECT_NEAR((sample - trigger) / rate, t, spp / rate) << c.show << " " << text;
        }
    }
    browser->Evaluate("__view.show(12000, 13600)");
    // Waits until the new view is drawn, so that the screenshot does not catch the one before it.
    StateAfterDrawing();
    browser->Screenshot(ArtifactPath("reader-session-axis-us.png"));
}

}  // namespace
}  // namespace viewtest
