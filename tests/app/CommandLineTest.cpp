// The command line itself: help, version and usage errors.
#include <gtest/gtest.h>

#include <ostream>

#include "AppTestSupport.h"
#include "Expectations.h"

namespace apptest {
namespace {

class AppCommandHelp : public ::testing::TestWithParam<std::string> {};

TEST_P(AppCommandHelp, PrintsUsageOnStandardOutput) {
    std::vector<std::string> args;
    if (!GetParam().empty()) args.push_back(GetParam());
    args.push_back("--help");
    const RunResult result = RunQuobe(args);
    EXPECT_TRUE(Succeeds(result));
    const std::string usage = "Usage: quobe-spi" + (GetParam().empty() ? "" : " " + GetParam());
    EXPECT_NE(result.out.find(usage), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, AppCommandHelp,
                         ::testing::Values("", "decode", "simulate", "settings", "info", "demo"),
                         [](const auto& test) {
                             return test.param.empty() ? std::string("program") : test.param;
                         });

TEST(AppCommandLine, VersionNamesTheProgramAndTheAnalyzer) {
    const RunResult result = RunQuobe({"--version"});
    EXPECT_TRUE(Succeeds(result));
    EXPECT_EQ(result.out,
              "quobe-spi " QUOBE_PROJECT_VERSION "\nanalyzer: Quobe's SPI Analyzer (1)\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* fragment;
};

// Cases show by name in test listings.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class AppUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(AppUsageError, IsOneLineWithStatus2) {
    EXPECT_TRUE(FailsWith(RunQuobe(GetParam().args), 2, GetParam().fragment));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppUsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "give a command"},
        UsageCase{"UnknownCommand", {"transmogrify"}, "transmogrify"},
        UsageCase{
            "UnknownOption", {"decode", kRealSession, "--clock", "CLK", "--speed", "9"}, "--speed"},
        UsageCase{"DecodeWithoutCapture", {"decode", "--clock", "CLK"}, "CAPTURE"},
        UsageCase{"DecodeWithoutClock", {"decode", kRealSession, "--mosi", "MOSI"}, "--clock"},
        UsageCase{
            "FramesAndJson",
            {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--frames", "--json"},
            "--json"},
        UsageCase{"UnknownBase",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--base", "oct"},
                  "oct"},
        UsageCase{"WordWidthOutsideTheList",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--bits", "65"},
                  "--bits 65: the word width must be 1 to 64"},
        UsageCase{"ClockPolarityOutsideTheList",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--cpol", "2"},
                  "--cpol 2: the clock polarity must be 0 or 1"},
        UsageCase{"NotANumber",
                  {"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--cpha", "one"},
                  "--cpha"},
        UsageCase{"SimulateWithoutOutput", {"simulate"}, "--output"},
        UsageCase{"SettingsLineByName",
                  {"settings", "--clock", "CLK", "--mosi", "2"},
                  "--clock CLK: give the line's 0-based index"},
        UsageCase{"SettingsWithoutClock", {"settings", "--mosi", "2"}, "--clock"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace apptest
