// A record fresh from construction: its defaults and what it has registered with the host;
// and the deletion of its controls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SettingsTestSupport.h"
#include "host/sdk/AnalyzerSettingInterface.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace {

using namespace settings_test;

// The controls in dialog order, as the record holds them.
std::vector<const AnalyzerSettingInterface*> ControlsOf(const QuobeSPIAnalyzerSettings& s) {
    // These are borrowed pointers: the record keeps ownership, and they can be followed only while
    // it lives. Converting to the base type lets choosers and lists share one vector.
    return {s.mosi_channel_interface.get(),         s.miso_channel_interface.get(),
            s.clock_channel_interface.get(),        s.enable_channel_interface.get(),
            s.shift_order_interface.get(),          s.bits_per_transfer_interface.get(),
            s.clock_inactive_level_interface.get(), s.data_valid_edge_interface.get(),
            s.enable_active_level_interface.get()};
}

TEST(SettingsRecord, StartsWithTheDefaults) {
    QuobeSPIAnalyzerSettings s;
    EXPECT_EQ(FieldsOf(s), kDefaults);
    // The defaults are themselves written with UndefinedChannel(), so the comparison above would
    // pass whatever that returns. These two lines pin its actual content: all bits set in both
    // halves.
    EXPECT_EQ(s.mosi_channel.mDeviceId, ~U64{0});
    EXPECT_EQ(s.mosi_channel.mChannelIndex, 0xFFFFFFFFu);
}

TEST(SettingsRecord, LendsItsNineControlsToTheHostInDialogOrder) {
    QuobeSPIAnalyzerSettings s;
    const std::vector<const AnalyzerSettingInterface*> expected = ControlsOf(s);
    const auto& lent = s.GetInterfaces();
    // Must be fatal, because the loop indexes the nine expected pointers with the size of the lent
    // list.
    ASSERT_EQ(lent.size(), 9u);
    for (std::size_t i = 0; i < lent.size(); ++i) {
        ASSERT_NE(lent[i], nullptr) << i;
        // Comparing addresses shows that the host is lent the record's own controls and not
        // copies.
        EXPECT_EQ(lent[i], expected[i]) << i;
        EXPECT_EQ(lent[i]->GetType(), i < 4 ? INTERFACE_CHANNEL : INTERFACE_NUMBER_LIST) << i;
    }
}

TEST(SettingsRecord, RegistersOneExportOptionWithTextThenCsvExtensions) {
    QuobeSPIAnalyzerSettings s;
    const auto& options = s.GetExportOptions();
    // Stops the test before the first option is indexed if none was registered.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].user_id, 0u);
    EXPECT_EQ(options[0].menu_text, "Export as text/csv file");
    ASSERT_EQ(options[0].extensions.size(), 2u);
    EXPECT_EQ(options[0].extensions[0].description, "text");
    EXPECT_EQ(options[0].extensions[0].extension, "txt");
    EXPECT_EQ(options[0].extensions[1].description, "csv");
    EXPECT_EQ(options[0].extensions[1].extension, "csv");
}

TEST(SettingsRecord, RegistersItsOwnFourChannelsNotInUse) {
    QuobeSPIAnalyzerSettings s;
    // The expected lines hold the addresses of this record's channel fields, so a registration
    // that pointed to copies would fail even with the right labels.
    EXPECT_EQ(LinesOf(s), ExpectedLines(s, false, false, false, false));
}

TEST(SettingsRecord, SetsNoErrorTextWhileConstructing) {
    QuobeSPIAnalyzerSettings s;
    EXPECT_EQ(s.GetErrorTextCount(), 0u);
    EXPECT_EQ(s.GetErrorText(), "");
}

TEST(SettingsRecord, DeletesEachControlOnceInReverseOrder) {
    // Held by pointer so that the test picks the moment of deletion.
    auto s = std::make_unique<QuobeSPIAnalyzerSettings>();
    // The addresses have to be noted now, since the record cannot be asked for them once it is
    // gone.
    const std::vector<const AnalyzerSettingInterface*> controls = ControlsOf(*s);
    std::vector<const AnalyzerSettingInterface*> deleted;
    for (AnalyzerSettingInterface* control : s->GetInterfaces()) {
        control->SetDestroyObserver(
            [&deleted](const AnalyzerSettingInterface* gone) { deleted.push_back(gone); });
    }

    // The observers write into `deleted`, which is declared after the record and so would be
    // destroyed before it at the end of the test. Deleting the record here runs them while the
    // vector still exists.
    s.reset();

    // The controls no longer exist, so their addresses are only compared and not followed.
    // Comparing whole vectors catches a control deleted twice or not at all as well as a wrong
    // order.
    const std::vector<const AnalyzerSettingInterface*> expected(controls.rbegin(), controls.rend());
    EXPECT_EQ(deleted, expected);
}

}  // namespace
