// Simulated traffic decoded by the plug-in's own decoder with the same settings: with ENABLE
// every transaction is one packet of its first three words (the fourth is clocked out with
// ENABLE inactive); without ENABLE every word of every transaction is decoded.
#include <gtest/gtest.h>

#include <string>

#include "SimulationHarness.h"
#include "host/sdk/AnalyzerResults.h"

namespace simulation_test {
namespace {

// Each transaction carries four consecutive values, so the MISO words run up to 20 over the test,
// enough to wrap at a width of 1 bit.
constexpr U64 kTransactions = 5;

struct RoundTripCase {
    BitState clock_inactive_level;
    DataValidEdge data_valid_edge;
    ShiftOrder shift_order;
    U32 bits;
    bool use_enable;
};

// Every field goes into the name, because gtest needs the names within a suite to be unique.
std::string Name(const ::testing::TestParamInfo<RoundTripCase>& case_info) {
    const RoundTripCase& c = case_info.param;
    return "Cpol" + std::to_string(c.clock_inactive_level) + "Cpha" +
           std::to_string(c.data_valid_edge) + (c.shift_order == MSB_FIRST ? "Msb" : "Lsb") +
           "Bits" + std::to_string(c.bits) + (c.use_enable ? "Enable" : "NoEnable");
}

// Keeps the low `bits` bits, as a narrow word can carry no more: 5 becomes 1 at 1 bit and stays 5
// at 8 bits. Width 64 is handled apart because shifting a U64 by 64 is undefined.
U64 Masked(U64 value, U32 bits) {
    return bits >= 64 ? value : value & ((U64{1} << bits) - 1);
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodingTheSimulationGivesBackTheCountingWords) {
    const RoundTripCase& c = GetParam();
    Options options;
    options.clock_inactive_level = c.clock_inactive_level;
    options.data_valid_edge = c.data_valid_edge;
    options.shift_order = c.shift_order;
    options.bits_per_transfer = c.bits;
    options.use_enable = c.use_enable;
    Simulation sim(options);
    // One sample past the opening rest yields the first transaction; each later request, one
    // sample past the end reached, adds one more. The loop therefore starts at 1.
    sim.Fill(SampleAt(10) + 1);
    for (U64 n = 1; n < kTransactions; ++n) sim.Fill(sim.ClockSample() + 1);

    // The capture holds the lines as they stand now, so it has to be taken after the last Fill.
    sim.Session().SetCapture(sim.ToCapture());
    ASSERT_TRUE(sim.Session().Run()) << sim.Session().WorkerError();
    AnalyzerResults& results = *sim.Analyzer().results;

    const U64 words_per_transaction = c.use_enable ? 3 : 4;
    ASSERT_EQ(results.GetNumFrames(), kTransactions * words_per_transaction);
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        const U64 transaction = i / words_per_transaction;
        // Values advance by four per transaction even when only three words are decoded. With
        // ENABLE, frame 4 is word 1 of transaction 1, value 5, and value 3 never appears.
        const U64 value = 4 * transaction + i % words_per_transaction;
        const Frame frame = results.GetFrame(i);
        EXPECT_EQ(frame.flags, 0) << "frame " << i;
        EXPECT_EQ(frame.data1, Masked(value, c.bits)) << "frame " << i;
        // MISO runs one ahead of MOSI. The sum is masked after adding, so at 1 bit a value of 1
        // expects 0 here.
        EXPECT_EQ(frame.data2, Masked(value + 1, c.bits)) << "frame " << i;
        EXPECT_EQ(results.GetPacketContainingFrameSequential(i), c.use_enable ? transaction : 0)
            << "frame " << i;
    }
    EXPECT_EQ(results.GetNumPackets(), c.use_enable ? kTransactions : 1);
    // The clock line gets one marker per decoded bit: 15 frames of 8 bits make 120.
    EXPECT_EQ(results.GetMarkers(Channel(CAPTURE_DEVICE_ID, kClockLine)).size(),
              results.GetNumFrames() * c.bits);
}

// Crosses all settings into 64 cases. Width 1 makes the values wrap, and 64 takes the unmasked
// branch of Masked.
std::vector<RoundTripCase> AllCases() {
    std::vector<RoundTripCase> cases;
    for (const BitState cpol : {BIT_LOW, BIT_HIGH}) {
        for (const DataValidEdge cpha : {LEADING_EDGE, TRAILING_EDGE}) {
            for (const ShiftOrder order : {MSB_FIRST, LSB_FIRST}) {
                for (const U32 bits : {1u, 8u, 13u, 64u}) {
                    for (const bool enable : {true, false}) {
                        cases.push_back({cpol, cpha, order, bits, enable});
                    }
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RoundTrip, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace simulation_test
