// `quobe-spi devices`: the drivers and what a scan finds, with channels, rates and options,
// as text and as JSON; a build without libsigrok says that it has no acquisition.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AcquireSupport.h"

namespace acquiretest {
namespace {

// The first run switches the demo's analog channels off, so each channel it lists has to be a
// logic one. The second run leaves that setting out and therefore also expects A0 in the text.
TEST(Devices, ListsTheDemoWithItsChannelsRatesAndOptions) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    const RunResult run = RunQuobe({"devices", "--driver", "demo:analog_channels=0", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    // The sizes are asserted before element 0 is read, so an empty list ends the test here and is
    // not indexed.
    ASSERT_EQ(list["drivers"].size(), 1u);
    EXPECT_EQ(list["drivers"][0]["name"], "demo");
    ASSERT_EQ(list["devices"].size(), 1u);
    const nlohmann::json& demo = list["devices"][0];
    std::vector<std::string> channels;
    for (const auto& channel : demo["channels"]) {
        EXPECT_EQ(channel["type"], "logic");
        channels.push_back(channel["name"]);
    }
    EXPECT_EQ(channels, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}));
    EXPECT_EQ(demo["samplerate_range"]["max"], 1000000000u);
    // The loop checks the choices only once it meets the option. Without this flag a list that
    // lacks the pattern option would pass with nothing checked.
    bool pattern = false;
    for (const auto& option : demo["options"]) {
        if (option["key"] == "pattern" && option["group"] == "Logic") {
            pattern = true;
            EXPECT_NE(std::find(option["choices"].begin(), option["choices"].end(), "incremental"),
                      option["choices"].end());
        }
    }
    EXPECT_TRUE(pattern) << run.out;

    const RunResult text = RunQuobe({"devices", "--driver", "demo"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("logic channels:  D0 D1 D2 D3 D4 D5 D6 D7"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("analog channels: A0"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("samplerate [get/set/list] = 200 kHz"), std::string::npos) << text.out;
}

TEST(Devices, RefusesAnUnknownDriver) {
    QUOBE_SKIP_WITHOUT_ACQUISITION();
    const RunResult run = RunQuobe({"devices", "--driver", "nosuch"});
    EXPECT_EQ(run.status, 2);
    // Only the start of the driver list is matched, so the names that follow may differ between
    // builds.
    EXPECT_NE(run.err.find("nosuch: unknown driver; the drivers are "), std::string::npos) << run.err;
}

TEST(Devices, BuildWithoutLibsigrokSaysSo) {
    // The opposite condition to the skip in the tests above: in a build with libsigrok this test
    // has nothing to look at. Both command lines must fail alike, one that lists devices and one
    // that would acquire from a driver.
    if (QUOBE_HAVE_ACQUISITION) GTEST_SKIP() << "this build has libsigrok";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"devices"},
          std::vector<std::string>{"decode", "--driver", "demo", "--samples", "10", "--clock", "D0"}}) {
        const RunResult run = RunQuobe(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("has no acquisition"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace acquiretest
