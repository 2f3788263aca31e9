// The plug-in is reached only through dlopen: a path that is no plug-in is one error line
// and status 1, for every command that needs the analyzer.
#include <gtest/gtest.h>

#include <ostream>

#include "AppTestSupport.h"
#include "Expectations.h"
#include "tests/support/CaseName.h"

namespace apptest {
namespace {

// Runs the program with plug-in paths that fail at different stages of loading: no file, a file
// that is no library, a library without CreateAnalyzer and one without DestroyAnalyzer. Each table
// row pairs a path with text its error must contain, and one parameterized body puts it through
// settings, decode and simulate. Two plain tests cover --version with a missing plug-in and the
// lookup used without --plugin.
struct PluginCase {
    const char* name;
    std::string path;
    const char* fragment;
};

// Cases show by name in test listings.
void PrintTo(const PluginCase& c, std::ostream* os) {
    *os << c.name;
}

class AppBadPlugin : public ::testing::TestWithParam<PluginCase> {};

TEST_P(AppBadPlugin, FailsEveryCommandWithStatus1) {
    const PluginCase& c = GetParam();
    EXPECT_TRUE(FailsWith(RunQuobe({"--plugin", c.path, "settings"}), 1, c.fragment));
    // Here --plugin follows the command, while the other two runs put it first, so both positions
    // must work.
    EXPECT_TRUE(FailsWith(
        RunQuobe({"decode", kRealSession, "--clock", "CLK", "--mosi", "MOSI", "--plugin", c.path}),
        1, c.fragment));
    ScratchDir dir;
    EXPECT_TRUE(FailsWith(RunQuobe({"--plugin", c.path, "simulate", "-o", dir.File("sim.vcd")}), 1,
                          c.fragment));
    // The directory started empty, so even a leftover partial or temporary file fails this.
    EXPECT_TRUE(dir.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppBadPlugin,
    ::testing::Values(
        PluginCase{"Missing", "/nonexistent/libQuobeSPIAnalyzer.so",
                   "/nonexistent/libQuobeSPIAnalyzer.so: cannot load the analyzer plug-in"},
        PluginCase{"NotALibrary", QUOBE_APP_FIXTURES "/worked-example.vcd",
                   "cannot load the analyzer plug-in"},
        PluginCase{"WithoutExports", QUOBE_NO_EXPORTS_LIBRARY,
                   "not an analyzer plug-in: it has no export CreateAnalyzer"},
        PluginCase{"WithoutDestroyAnalyzer", QUOBE_PARTIAL_EXPORTS_LIBRARY,
                   "not an analyzer plug-in: it has no export DestroyAnalyzer"}),
    test_support::CaseName());

TEST(AppPluginLoading, VersionStillNamesTheProgramWhenThePluginIsMissing) {
    const RunResult result = RunQuobe({"--plugin", "/nonexistent/lib.so", "--version"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "quobe-spi " QUOBE_PROJECT_VERSION "\n");
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
}

TEST(AppPluginLoading, ThePluginBesideTheProgramIsFoundWithoutAFlag) {
    const RunResult result =
        RunQuobe({"--plugin", QUOBE_BIN_DIR "/libQuobeSPIAnalyzer.so", "settings"});
    // Success is checked first because two failed runs with empty output would also compare equal
    // below.
    EXPECT_TRUE(Succeeds(result));
    EXPECT_EQ(RunQuobe({"settings"}).out, result.out);
}

}  // namespace
}  // namespace apptest
