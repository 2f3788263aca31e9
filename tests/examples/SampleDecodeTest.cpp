// The committed sample decoded by the real plug-in on the real host, with the flags that
// examples/README.md gives: every CS-active period becomes one packet with the bytes of the
// conversation, except the one whose clock is high when CS falls, which becomes a single
// error frame at the head of the next period's packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleSupport.h"
#include "host/model/CaptureBuilder.h"
#include "host/model/EdgeStore.h"
#include "host/types/FrameFlags.h"

namespace examples_test {
namespace {

struct ExpectedPacket {
    bool skipped_period_first;
    std::vector<U8> mosi;
    std::vector<U8> miso;
};

// The conversation that examples/README.md describes, packet by packet.
const std::vector<ExpectedPacket>& Conversation() {
    static const std::vector<ExpectedPacket> packets = {
        {false, {0x83}, {0x00}},
        {false, {0x8F}, {0x00}},
        {false, {0x00, 0x21}, {0x00, 0x00}},
        {false, {0x01, 0x08}, {0x00, 0x00}},
        {false, {0x09, 0x31}, {0x00, 0x00}},
        {false, {0x0A, 0x24}, {0x00, 0x00}},
        {false, {0x0D, 0x3E}, {0x00, 0x00}},
        {false, {0x26, 0x20, 0x0E, 0x07}, {0x00, 0x00, 0x00, 0x00}},
        {false, {0x59, 0x00}, {0x00, 0x81}},
        {false, {0x8F, 0x91, 0x3D, 0x00, 0x20, 0xE0, 0x50}, {0, 0, 0, 0, 0, 0, 0}},
        {false, {0x4C, 0x00}, {0x00, 0x80}},
        {true, {0x4C, 0x00}, {0x00, 0x40}},
        {false, {0x5C, 0x00}, {0x00, 0x05}},
        {false, {0x7F, 0, 0, 0, 0, 0}, {0x00, 0x05, 0x78, 0x80, 0x70, 0x02}},
        {false, {0x8F}, {0x00}},
        {false, {0x00, 0x01}, {0x00, 0x00}},
    };
    return packets;
}

// A packet as text, for readable failures: "error, 4C/00, 00/40" (MOSI/MISO per frame).
std::string Describe(bool skipped_period_first, const std::vector<U8>& mosi,
                     const std::vector<U8>& miso) {
    std::string text = skipped_period_first ? "error" : "";
    for (size_t i = 0; i < mosi.size(); ++i) {
        char pair[16];
        std::snprintf(pair, sizeof pair, "%s%02X/%02X", text.empty() ? "" : ", ", mosi[i],
                      i < miso.size() ? miso[i] : 0xFFu);
        text += pair;
    }
    return text;
}

struct Period {
    U64 begin;  // CS falls
    U64 end;    // CS rises
};

std::vector<Period> SelectPeriods(const host::Capture& capture, U32 line) {
    const host::EdgeStore& edges = capture.Edges(line);
    std::vector<Period> periods;
    for (U64 i = 0; i + 1 < edges.Published(); i += 2) {
        periods.push_back({edges.At(i), edges.At(i + 1)});
    }
    return periods;
}

class ExamplesDecode : public ::testing::Test {
  protected:
    // Decoded once for all tests of the suite.
    static void SetUpTestSuite() { sample = std::make_unique<DecodedSample>(ReadSample(kSample)); }
    static void TearDownTestSuite() { sample.reset(); }
    static std::unique_ptr<DecodedSample> sample;
};
std::unique_ptr<DecodedSample> ExamplesDecode::sample;

TEST_F(ExamplesDecode, SampleIsFourLinesAt16MHzStartingIdle) {
    const host::Capture& capture = sample->Capture();
    EXPECT_EQ(capture.SampleRate(), 16'000'000u);
    ASSERT_EQ(capture.LineCount(), 4u);
    const std::vector<std::string> names = {"MOSI", "MISO", "CLK", "CS"};
    for (U32 line = 0; line < 4; ++line) EXPECT_EQ(capture.LineName(line), names[line]);
    EXPECT_EQ(capture.TriggerSample(), 0u);
    EXPECT_EQ(capture.InitialLevel(sample->LineOf("CS")), BIT_HIGH);
    EXPECT_EQ(capture.InitialLevel(sample->LineOf("CLK")), BIT_LOW);
    // CS stays inactive for a while before the first packet.
    const host::EdgeStore& select = capture.Edges(sample->LineOf("CS"));
    ASSERT_GT(select.Published(), 0u);
    EXPECT_GE(select.At(0), 16u * 10u);
    EXPECT_LT(ReadFile(kSample).size(), 300u * 1024u);
}

TEST_F(ExamplesDecode, EveryPacketCarriesTheBytesOfTheConversation) {
    ASSERT_TRUE(sample->ReachedEnd()) << sample->WorkerError();
    QuobeSPIAnalyzerResults& results = sample->Results();
    std::vector<std::string> actual;
    for (const auto& packet : results.GetPackets()) {
        bool skipped = false;
        std::vector<U8> mosi, miso;
        for (U64 i = packet.first_frame; i <= packet.last_frame; ++i) {
            const Frame frame = results.GetFrame(i);
            if (frame.flags == kClockIdleErrorFlags && i == packet.first_frame) {
                skipped = true;
                continue;
            }
            EXPECT_EQ(frame.flags, 0u) << "frame " << i;
            mosi.push_back(static_cast<U8>(frame.data1));
            miso.push_back(static_cast<U8>(frame.data2));
        }
        actual.push_back(Describe(skipped, mosi, miso));
    }
    std::vector<std::string> expected;
    for (const auto& p : Conversation())
        expected.push_back(Describe(p.skipped_period_first, p.mosi, p.miso));
    EXPECT_EQ(actual, expected);
}

TEST_F(ExamplesDecode, FrameCountIsEveryByteAndOneErrorFrame) {
    U64 bytes = 0;
    for (const auto& p : Conversation()) bytes += p.mosi.size();
    QuobeSPIAnalyzerResults& results = sample->Results();
    EXPECT_EQ(results.GetNumFrames(), bytes + 1);
    U64 errors = 0;
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        if (results.GetFrame(i).flags != 0) {
            EXPECT_EQ(results.GetFrame(i).flags, kClockIdleErrorFlags) << "frame " << i;
            ++errors;
        }
    }
    EXPECT_EQ(errors, 1u);
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        EXPECT_NE(results.GetPacketContainingFrameSequential(i), INVALID_RESULT_INDEX) << i;
    }
}

// Packets follow the CS-active periods one to one, except that the period skipped for its
// clock shares its packet with the period after it.
TEST_F(ExamplesDecode, PacketsLieInsideTheirSelectPeriods) {
    const std::vector<Period> periods = SelectPeriods(sample->Capture(), sample->LineOf("CS"));
    ASSERT_EQ(periods.size(), Conversation().size() + 1);
    QuobeSPIAnalyzerResults& results = sample->Results();
    const auto packets = results.GetPackets();
    ASSERT_EQ(packets.size(), Conversation().size());

    size_t period = 0;
    for (size_t p = 0; p < packets.size(); ++p) {
        SCOPED_TRACE("packet " + std::to_string(p));
        U64 first = packets[p].first_frame;
        const Frame head = results.GetFrame(first);
        if (head.flags == kClockIdleErrorFlags) {
            // The error frame spans the whole skipped period, which began with the clock high.
            EXPECT_EQ(head.start_sample, periods[period].begin);
            EXPECT_EQ(head.end_sample, periods[period].end);
            EXPECT_EQ(host::LevelAt(sample->Capture(), sample->LineOf("CLK"), head.start_sample),
                      BIT_HIGH);
            ++period;
            ++first;
        }
        for (U64 i = first; i <= packets[p].last_frame; ++i) {
            const Frame frame = results.GetFrame(i);
            EXPECT_GT(frame.start_sample, periods[period].begin) << "frame " << i;
            EXPECT_LT(frame.end_sample, periods[period].end) << "frame " << i;
        }
        ++period;
    }
}

// One rising-edge marker per bit of every data frame, each on a rising clock edge, and one
// clock-away-from-idle marker where the skipped period begins.
TEST_F(ExamplesDecode, ClockMarkersAreTheSamplingEdgesAndOneIdleError) {
    QuobeSPIAnalyzerResults& results = sample->Results();
    const host::Capture& capture = sample->Capture();
    const U32 clock = sample->LineOf("CLK");
    const auto markers = results.GetMarkers(Channel(CAPTURE_DEVICE_ID, clock));

    std::vector<U64> idle_errors;
    U64 rising = 0;
    for (const auto& marker : markers) {
        if (marker.type == ErrorSquare) {
            idle_errors.push_back(marker.sample);
            continue;
        }
        ASSERT_EQ(marker.type, UpArrow) << "marker at " << marker.sample;
        ++rising;
        EXPECT_EQ(host::LevelAt(capture, clock, marker.sample), BIT_HIGH) << marker.sample;
        EXPECT_EQ(host::LevelAt(capture, clock, marker.sample - 1), BIT_LOW) << marker.sample;
    }
    EXPECT_EQ(rising, 8 * (results.GetNumFrames() - 1));

    std::vector<U64> error_frame_starts;
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        if (results.GetFrame(i).flags == kClockIdleErrorFlags) {
            error_frame_starts.push_back(results.GetFrame(i).start_sample);
        }
    }
    EXPECT_EQ(idle_errors, error_frame_starts);
    for (U32 line : {sample->LineOf("MOSI"), sample->LineOf("MISO"), sample->LineOf("CS")}) {
        EXPECT_TRUE(results.GetMarkers(Channel(CAPTURE_DEVICE_ID, line)).empty()) << line;
    }
}

}  // namespace
}  // namespace examples_test
