// The whole road of one capture: the real decoder on the real host turns the lines of a read
// of the IRQ status register into frames, and the transcript turns those into one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResultsHarness.h"
#include "host/model/CaptureBuilder.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace results_test {
namespace {

// Transitions of a data line that carries `bytes` MSB first, one bit per 10 samples, each bit
// set at 15 + 10 i, half a clock before its rising edge at 20 + 10 i.
std::vector<U64> DataTransitions(const std::vector<U8>& bytes) {
    std::vector<U64> transitions;
    bool level = false;
    U64 bit_index = 0;
    for (U8 byte : bytes) {
        for (int bit = 7; bit >= 0; --bit, ++bit_index) {
            const bool next = ((byte >> bit) & 1) != 0;
            if (next != level) transitions.push_back(15 + 10 * bit_index);
            level = next;
        }
    }
    return transitions;
}

TEST(ResultsDecodedCapture, ReadOfTheIrqStatusRegisterBecomesOneLine) {
    std::vector<U64> clock;
    for (U64 i = 0; i < 16; ++i) {
        clock.push_back(20 + 10 * i);
        clock.push_back(25 + 10 * i);
    }
    QuobeSPIAnalyzer analyzer;
    QuobeSPIAnalyzerSettings& s = *analyzer.settings;
    s.mosi_channel = Channel(CAPTURE_DEVICE_ID, 0);
    s.miso_channel = Channel(CAPTURE_DEVICE_ID, 1);
    s.clock_channel = Channel(CAPTURE_DEVICE_ID, 2);
    s.enable_channel = Channel(CAPTURE_DEVICE_ID, 3);

    host::Session session(analyzer);
    session.SetCapture(host::MakeCapture(1'000'000, 300,
                                         {{"MOSI", BIT_LOW, DataTransitions({0x4C, 0xFF})},
                                          {"MISO", BIT_LOW, DataTransitions({0xFF, 0x80})},
                                          {"CLOCK", BIT_LOW, clock},
                                          {"ENABLE", BIT_HIGH, {10, 200}}}));
    ASSERT_TRUE(session.Run()) << session.WorkerError();
    ASSERT_EQ(analyzer.results->GetNumFrames(), 2u);

    const test_support::ScratchDir dir;
    const std::string path = dir.File("decoded.txt");
    analyzer.results->WriteExportFile(path.c_str(), Hexadecimal, 0);
    const std::string transcript = ReadFile(path);

    EXPECT_EQ(transcript, "\n[0000] 0.000020           4C 80 " + std::string(27, ' ') +
                              "> ReadRegister(); " + std::string(44, ' ') +
                              "IRQStatus=[End Of TX] ");
}

}  // namespace
}  // namespace results_test
