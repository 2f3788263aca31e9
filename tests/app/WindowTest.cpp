// decode --from/--to: the analyzer sees a capture that begins and ends there, while sample
// numbers and times stay those of the whole capture. A window's frames are those of the
// full decode that lie in it, when it begins outside an ENABLE-active period.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "JsonLines.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

using nlohmann::json;

// ENABLE falls at 100 and 300 and rises at 190; frames 110-140, 150-180 and 310-340.
const std::string kWorked = kFixtures + "/worked-example.vcd";
// A window that begins inside an ENABLE period or holds no whole word is warned of
// (tests/report); --quiet leaves standard error to failures here.
const std::vector<std::string> kWorkedBus{"--clock", "SCK",    "--mosi", "MOSI",   "--enable",
                                          "CS",      "--bits", "2",      "--json", "--quiet"};

struct BoundsCase {
    const char* name;
    std::vector<std::string> window;
    std::vector<std::uint64_t> starts;  // of the frames decoded
};

class WindowBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(WindowBounds, DecodeWhatTheAnalyzerSeesThere) {
    const BoundsCase& c = GetParam();
    const RunResult result = RunQuobe(Joined(Joined({"decode", kWorked}, kWorkedBus), c.window));
    ASSERT_TRUE(Succeeds(result));
    std::vector<std::uint64_t> starts;
    for (const json& frame : JsonLines(result))
        starts.push_back(frame["start"].get<std::uint64_t>());
    EXPECT_EQ(starts, c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, WindowBounds,
    ::testing::Values(
        BoundsCase{"Whole", {}, {110, 150, 310}},
        BoundsCase{"FromBeforeEnableFalls", {"--from", "@99"}, {110, 150, 310}},
        // ENABLE is active at the first sample: the capture begins inside the period.
        BoundsCase{"FromWhereEnableFalls", {"--from", "@100"}, {310}},
        BoundsCase{"FromInsideAnEnablePeriod", {"--from", "@105"}, {310}},
        // The period under way where the window begins, decoded from there: the clock is
        // idle at 100 and at 105, and the first word's edges come after.
        BoundsCase{"FromWhereEnableFallsWithEnableAtStart",
                   {"--from", "@100", "--enable-at-start"},
                   {110, 150, 310}},
        BoundsCase{"FromInsideAPeriodWithEnableAtStart",
                   {"--from", "@105", "--enable-at-start"},
                   {110, 150, 310}},
        // At 115 the clock is high, away from its idle level: the rest of the period is
        // one error frame.
        BoundsCase{"FromWhereTheClockIsHighWithEnableAtStart",
                   {"--from", "@115", "--enable-at-start"},
                   {115, 310}},
        BoundsCase{
            "FromBetweenPeriodsWithEnableAtStart", {"--from", "@200", "--enable-at-start"}, {310}},
        BoundsCase{"FromBetweenPeriods", {"--from", "@200"}, {310}},
        BoundsCase{"ToTheLastSampleOfAWord", {"--to", "@180"}, {110, 150}},
        BoundsCase{"ToCuttingAWordShort", {"--to", "@179"}, {110}},
        BoundsCase{"ToBeforeAnyWordEnds", {"--to", "@139"}, {}},
        BoundsCase{"FromAndToInTimes", {"--from", "0.000002", "--to", "3500ns"}, {310}},
        BoundsCase{"SecondsAndMilliseconds", {"--from", "0.002ms", "--to", "1s"}, {310}},
        // 0.995 us is sample 99.5: the window begins at 100, inside the period.
        BoundsCase{"FromRoundsUp", {"--from", "0.995us"}, {310}},
        // 1.805 us is sample 180.5: the window ends at 180, with the second word.
        BoundsCase{"ToRoundsDown", {"--to", "1.805us"}, {110, 150}},
        BoundsCase{"OneSampleWindow", {"--from", "@200", "--to", "@200"}, {}},
        BoundsCase{"ToPastTheEnd", {"--to", "5s"}, {110, 150, 310}}),
    test_support::CaseName());

// The frames of packets after `after` and before `before` of a full decode, as a window
// from just after the last word of packet `after` to just before the first of packet
// `before` decodes them: same samples, times and words, packets counted from 0 again.
TEST(WindowOfARealCapture, GivesTheFullDecodesFramesInIt) {
    const RunResult full = RunQuobe(Joined({"decode", kSample, "--json", "--quiet"}, kSampleFlags));
    ASSERT_TRUE(Succeeds(full));
    const std::vector<json> frames = JsonLines(full);
    ASSERT_FALSE(frames.empty());
    const auto first_start = [&](std::uint64_t packet) {
        for (const json& f : frames) {
            if (f["packet"] == packet) return f["start"].get<std::uint64_t>();
        }
        return std::uint64_t{0};
    };
    const auto last_end = [&](std::uint64_t packet) {
        std::uint64_t end = 0;
        for (const json& f : frames) {
            if (f["packet"] == packet) end = f["end"].get<std::uint64_t>();
        }
        return end;
    };
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> windows{
        {0, 2}, {1, 9}, {4, 15}, {12, 14}};
    for (const auto& [after, before] : windows) {
        const std::string from = std::string("@") + std::to_string(last_end(after) + 1);
        const std::string to = std::string("@") + std::to_string(first_start(before) - 1);
        const RunResult window = RunQuobe(
            Joined({"decode", kSample, "--json", "-q", "--from", from, "--to", to}, kSampleFlags));
        ASSERT_TRUE(Succeeds(window)) << from << " " << to;
        std::vector<json> expected;
        for (json f : frames) {
            const std::uint64_t packet = f["packet"].get<std::uint64_t>();
            if (packet <= after || packet >= before) continue;
            f["packet"] = packet - after - 1;
            f.erase("index");
            expected.push_back(f);
        }
        std::vector<json> got = JsonLines(window);
        for (json& f : got) f.erase("index");
        EXPECT_EQ(got, expected) << from << " " << to;
    }
}

TEST(WindowOfARealCapture, KeepsTheTimesOfTheWholeInTheExport) {
    const RunResult window =
        RunQuobe(Joined({"decode", kSample, "--from", "0.4ms", "--to", "0.45ms"}, kSampleFlags));
    ASSERT_TRUE(Succeeds(window));
    EXPECT_NE(window.out.find("[0000] 0.00043094         8F "), std::string::npos) << window.out;
    EXPECT_EQ(window.out.find("[0001]"), std::string::npos) << window.out;
}

// A capture on a pipe that begins inside a period decodes that period with
// --enable-at-start, as the same capture in a file does.
TEST(WindowOfALiveInput, DecodesThePeriodItBeginsInWithEnableAtStart) {
    const std::string bus = QUOBE_SOURCE_DIR "/tests/report/fixtures/bus.vcd";
    const std::vector<std::string> flags{"--clock",  "CLK", "--mosi",           "MOSI",
                                         "--enable", "CS",  "--bits",           "2",
                                         "--json",   "-q",  "--enable-at-start"};
    const RunResult file = RunQuobe(Joined({"decode", bus}, flags));
    ASSERT_TRUE(Succeeds(file));
    ChildProcess child(kQuobeProgram, Joined({"decode", "-"}, flags));
    child.Write(ReadFile(bus));
    const RunResult piped = child.Finish();
    ASSERT_TRUE(Succeeds(piped));
    EXPECT_EQ(piped.out, file.out);
    // The period under way at sample 0 gives the first frame.
    ASSERT_FALSE(JsonLines(file).empty());
    EXPECT_EQ(JsonLines(file).front()["start"].get<std::uint64_t>(), 10u);
}

// A writer that lives on keeps the pipe open; reading ends once the window's last sample
// is read, and the decode with it.
TEST(WindowOfALiveInput, EndsAtTo) {
    ChildProcess child(kQuobeProgram,
                       Joined({"decode", "-", "--format", "vcd", "--to", "@350"}, kWorkedBus));
    child.Write(ReadFile(kWorked));
    const RunResult result = child.Finish(false);
    ASSERT_TRUE(Succeeds(result));
    std::vector<std::uint64_t> starts;
    for (const json& frame : JsonLines(result))
        starts.push_back(frame["start"].get<std::uint64_t>());
    EXPECT_EQ(starts, (std::vector<std::uint64_t>{110, 150, 310}));
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> window;
    std::string message;
};

class WindowRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WindowRefusal, IsAUsageError) {
    const RefusalCase& c = GetParam();
    EXPECT_TRUE(FailsWith(RunQuobe(Joined(Joined({"decode", kWorked}, kWorkedBus), c.window)), 2,
                          c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Values, WindowRefusal,
    ::testing::Values(
        RefusalCase{"UnknownUnit", {"--from", "5x"}, "--from: \"5x\" is not a time or a sample"},
        RefusalCase{"TwoPoints", {"--to", "1.2.3"}, "--to: \"1.2.3\" is not a time or a sample"},
        RefusalCase{"Empty", {"--from", ""}, "is not a time or a sample"},
        RefusalCase{"SampleNotANumber", {"--from", "@x"}, "\"@x\" is not a time or a sample"},
        RefusalCase{"SampleNotWhole", {"--from", "@1.5"}, "\"@1.5\" is not a time or a sample"},
        RefusalCase{"NoDigits", {"--to", "ms"}, "\"ms\" is not a time or a sample"},
        RefusalCase{
            "FromAfterTo", {"--from", "@300", "--to", "@200"}, "--from @300 lies after --to @200"},
        RefusalCase{"FromAfterToInTimes",
                    {"--from", "3us", "--to", "0.002ms"},
                    "--from 3us lies after --to 0.002ms"},
        // Both between the same two samples: no sample lies in the window.
        RefusalCase{"NoSampleBetween",
                    {"--from", "2001ns", "--to", "2009ns"},
                    "the window holds no sample"},
        RefusalCase{"FromPastTheEnd",
                    {"--from", "1ms"},
                    "worked-example.vcd: --from 1ms lies past the capture's end (501 samples)"}),
    test_support::CaseName());

}  // namespace
}  // namespace apptest
