// The search field of the sample's page: what it finds is held against the texts the rows
// show, worked out here from the same capture decoded by the real plug-in and from the
// transcript's golden file; typing, Enter, Shift+Enter, Escape and the buttons are real
// input events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "SamplePageTest.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/types/FrameFlags.h"

namespace viewtest {
namespace {

using nlohmann::json;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The texts of a frame's row: number, packet, start time and table text.
std::vector<std::string> FrameRowTexts(U64 i) {
    AnalyzerResults& results = Sample().Results();
    const Frame frame = results.GetFrame(i);
    const U64 packet = results.GetPacketContainingFrameSequential(i);
    std::string text = Sample().TableTexts(i).back();
    if (frame.flags & kFrameNoDataFlag) text += " · error";
    return {std::to_string(i), packet == INVALID_RESULT_INDEX ? "" : std::to_string(packet),
            HostTime(frame.start_sample, Sample().Capture()), text};
}

std::vector<U64> ExpectedFrames(const std::string& query) {
    std::vector<U64> frames;
    for (U64 i = 0; i < Sample().Results().GetNumFrames(); ++i) {
        const std::vector<std::string> texts = FrameRowTexts(i);
        if (std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return Lower(t).find(Lower(query)) != std::string::npos;
            })) {
            frames.push_back(i);
        }
    }
    return frames;
}

std::vector<std::string> TranscriptLines() {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(ReadFile(kSampleTranscript))) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<U64> ExpectedLines(const std::string& query) {
    const std::vector<std::string> lines = TranscriptLines();
    std::vector<U64> found;
    for (U64 r = 0; r < lines.size(); ++r) {
        if (Lower(lines[r]).find(Lower(query)) != std::string::npos) found.push_back(r);
    }
    return found;
}

class SearchTest : public ViewPageTest {
  protected:
    // The state once the search asked for last has ended and the page has drawn it.
    json StateAfterSearch() {
        browser->Evaluate("__view.searchSettled()");
        return StateAfterDrawing();
    }
    std::string Count() { return StateAfterSearch()["search"]["count"]; }
    std::vector<std::string> ShownRowTexts() {
        return browser
            ->Evaluate(
                "Array.from(document.querySelectorAll('#list-rows .row')).map(r => "
                "r.textContent)")
            .get<std::vector<std::string>>();
    }
};

TEST_F(SearchTest, FindsWhatTheRowsShowInEitherCase) {
    struct Case {
        std::string query;
        bool narrowed;  // searched only among the last query's matches
    };
    const Case cases[] = {
        {"0x", false},           {"0x8", true},
        {"0X8F", true},           // frames "MOSI: 0x8F", no transcript line
        {"8f", false},            // also the transcript's "8F"
        {"17", false},            // frame 17, packet 17 if any, times with 17
        {"0.0012", false},        // start times
        {"error", false},         // the error frame's " · error"
        {"ReadRegister", false},  // transcript lines only
        {"[000a]", false},       {"no such text", false},
    };
    for (const Case& c : cases) {
        const json found = browser->Evaluate("__view.search(" + json(c.query).dump() + ")");
        EXPECT_EQ(found["frames"].get<std::vector<U64>>(), ExpectedFrames(c.query)) << c.query;
        EXPECT_EQ(found["transcript"].get<std::vector<U64>>(), ExpectedLines(c.query)) << c.query;
        EXPECT_EQ(found["narrowed"].get<bool>(), c.narrowed) << c.query;
    }
    EXPECT_FALSE(ExpectedFrames("17").empty());
    EXPECT_FALSE(ExpectedFrames("error").empty());
    EXPECT_TRUE(ExpectedFrames("ReadRegister").empty());
    EXPECT_FALSE(ExpectedLines("ReadRegister").empty());
    // An empty text shows the whole lists again.
    const json all = browser->Evaluate("__view.search('')");
    EXPECT_TRUE(all["frames"].is_null());
    EXPECT_TRUE(all["transcript"].is_null());
}

TEST_F(SearchTest, TypingFiltersBothListsAndSteppingMovesThroughTheMatches) {
    const std::string query = "8f";
    const std::vector<U64> frames = ExpectedFrames(query);
    const std::vector<U64> lines = ExpectedLines(query);
    ASSERT_GE(frames.size(), 3u);
    ASSERT_GE(lines.size(), 2u);
    const std::string of = " of " + std::to_string(frames.size());

    ClickOn("#search");
    browser->Type("8F");
    json now = StateAfterSearch();
    EXPECT_EQ(now["search"]["query"], query);
    EXPECT_EQ(now["search"]["frames"].get<std::size_t>(), frames.size());
    EXPECT_EQ(now["search"]["transcript"].get<std::size_t>(), lines.size());
    EXPECT_EQ(browser->Evaluate("Array.from(document.querySelectorAll('#tabs button[data-tab]'))"
                                ".map(b => b.textContent)"),
              json::array({"Frames (" + std::to_string(frames.size()) + " of 41)",
                           "Transcript (" + std::to_string(lines.size()) + " of 18)"}));
    // The table shows only the matches, the text marked; the first one is picked and shown.
    const std::vector<std::string> rows = ShownRowTexts();
    ASSERT_EQ(rows.size(), frames.size());
    for (const std::string& row : rows) EXPECT_NE(Lower(row).find(query), std::string::npos) << row;
    EXPECT_EQ(browser->Evaluate("document.querySelector('#list-rows .row mark').textContent"),
              "8F");
    EXPECT_EQ(now["selected"].get<U64>(), frames[0]);
    const Frame first = Sample().Results().GetFrame(frames[0]);
    EXPECT_LE(now["view"]["start"].get<double>(), static_cast<double>(first.start_sample));
    EXPECT_GE(now["view"]["end"].get<double>(), static_cast<double>(first.end_sample));
    EXPECT_EQ(now["search"]["count"], "1" + of);
    browser->Screenshot(ArtifactPath("reader-session-search.png"));

    // Enter and Shift+Enter step on and back, around the ends; so do the buttons.
    browser->Key("Enter");
    EXPECT_EQ(Count(), "2" + of);
    EXPECT_EQ(StateAfterDrawing()["selected"].get<U64>(), frames[1]);
    browser->Key("Enter", true);
    browser->Key("Enter", true);
    now = StateAfterDrawing();
    EXPECT_EQ(now["search"]["count"], std::to_string(frames.size()) + of);
    EXPECT_EQ(now["selected"].get<U64>(), frames.back());
    ClickOn("#search-next");
    now = StateAfterDrawing();
    EXPECT_EQ(now["search"]["count"], "1" + of);
    EXPECT_EQ(now["selected"].get<U64>(), frames[0]);
    ClickOn("#search-prev");
    EXPECT_EQ(StateAfterDrawing()["selected"].get<U64>(), frames.back());

    // The transcript tab shows its own matches; stepping leads to their frames.
    ClickOn("#tabs button[data-tab=\"transcript\"]");
    now = StateAfterDrawing();
    EXPECT_EQ(now["search"]["count"], std::to_string(lines.size()) + " matches");
    const std::vector<std::string> shown = ShownRowTexts();
    ASSERT_EQ(shown.size(), lines.size());
    const std::vector<std::string> transcript = TranscriptLines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(shown[k], std::to_string(lines[k] + 1) + transcript[lines[k]]);
    }
    ClickOn("#search-next");
    now = StateAfterDrawing();
    EXPECT_EQ(now["search"]["count"], "1 of " + std::to_string(lines.size()));
    const json line_frame =
        browser->Evaluate("__view.transcriptFrame(" + std::to_string(lines[0]) + ")");
    EXPECT_EQ(now["selected"], line_frame);

    // Escape clears the field and the lists show everything again.
    ClickOn("#search");
    browser->Key("Escape");
    now = StateAfterDrawing();
    EXPECT_EQ(browser->Evaluate("document.getElementById('search').value"), "");
    EXPECT_EQ(now["search"]["count"], "");
    EXPECT_TRUE(now["search"]["transcript"].is_null());
    EXPECT_EQ(now["table"]["total"].get<std::size_t>(), transcript.size());
    EXPECT_EQ(browser->Evaluate("document.querySelector('#tabs button[data-tab=\"frames\"]')"
                                ".textContent"),
              "Frames (41)");
}

// Keys typed into the field are text: the waves' keys do not fire. Outside it, / goes to
// the field and n to the next match.
TEST_F(SearchTest, TheWavesKeysStayQuietWhileTyping) {
    browser->Evaluate("__view.goToFrame(5)");
    const json before = StateAfterDrawing()["view"];
    browser->Evaluate("document.getElementById('list').focus()");
    browser->Key("/");
    EXPECT_EQ(browser->Evaluate("document.activeElement.id"), "search");
    // Each of its beginnings matches nothing, however long the pauses between the keys.
    const std::string typed = "+-=_0f";
    browser->Type(typed);
    for (const char* key : {"ArrowLeft", "ArrowRight", "Home", "End"}) browser->Key(key);
    json now = StateAfterSearch();
    EXPECT_EQ(browser->Evaluate("document.getElementById('search').value"), typed);
    EXPECT_EQ(now["view"], before);
    EXPECT_EQ(now["search"]["count"], "no matches");
    EXPECT_EQ(now["table"]["rendered"].get<int>(), 0);

    // Escape clears; a second one leaves the field for the list, where n finds the next match.
    browser->Key("Escape");
    browser->Key("Escape");
    EXPECT_EQ(browser->Evaluate("document.activeElement.id"), "list");
    browser->Evaluate("__view.search('0x00;')");
    const std::vector<U64> frames = ExpectedFrames("0x00;");
    ASSERT_GE(frames.size(), 2u);
    browser->Key("n");
    EXPECT_EQ(StateAfterDrawing()["selected"].get<U64>(), frames[1]);
    browser->Key("N");
    EXPECT_EQ(StateAfterDrawing()["selected"].get<U64>(), frames[0]);
}

}  // namespace
}  // namespace viewtest
