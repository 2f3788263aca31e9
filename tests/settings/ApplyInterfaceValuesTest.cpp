// Taking the dialog's choices over: the two refusals, what an accepted choice stores and
// registers, and that a refusal changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace {

using namespace settings_test;

// Stands for a chooser left at None.
const Channel kNone = UndefinedChannel();
const char* const kOverlap = "Please select different channels for each input.";
const char* const kNoDataLine = "Please select at least one input for either MISO or MOSI.";

// The channels are in the same order as the first four members of Fields, so a row can be carried
// over by position.
struct ChannelCase {
    const char* name;
    Channel mosi, miso, clock, enable;
    const char* error;  // null: accepted
};

// Channels conflict when both device and index match, so (0, 5) and (1, 5) are accepted. Unset
// channels never conflict with each other: with nothing chosen all four are equal, yet the message
// is about the missing data line. When both reasons apply, the conflict is reported.
const ChannelCase kChannelCases[] = {
    {"mosi and clock only", CaptureLine(0), kNone, CaptureLine(2), kNone, nullptr},
    {"miso and clock only", kNone, CaptureLine(1), CaptureLine(2), kNone, nullptr},
    {"all four lines", CaptureLine(0), CaptureLine(1), CaptureLine(2), CaptureLine(3), nullptr},
    {"same index on two devices", Channel(0, 5), Channel(1, 5), CaptureLine(2), kNone, nullptr},
    {"all-ones device with a real index", Channel(~U64{0}, 0), kNone, CaptureLine(2), kNone,
     nullptr},
    {"no data line", kNone, kNone, CaptureLine(2), CaptureLine(3), kNoDataLine},
    {"nothing chosen", kNone, kNone, kNone, kNone, kNoDataLine},
    {"clock shares enable", CaptureLine(0), kNone, CaptureLine(2), CaptureLine(2), kOverlap},
    {"mosi shares miso", CaptureLine(1), CaptureLine(1), CaptureLine(2), kNone, kOverlap},
    {"mosi shares clock", CaptureLine(2), CaptureLine(1), CaptureLine(2), kNone, kOverlap},
    {"conflict and no data line", kNone, kNone, CaptureLine(2), CaptureLine(2), kOverlap},
};

// googletest finds this by argument lookup, so it has to be in the namespace of ChannelCase.
// Failures then show the name of the case instead of raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.name;
}

// A record that already holds an accepted, non-default choice, so that a refusal can be
// seen to keep it.
const Fields kPrevious = {
    CaptureLine(7), CaptureLine(6), CaptureLine(5), CaptureLine(4), 1, 16, 1, 1, 1};

class ApplyInterfaceValues : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ApplyInterfaceValues, AcceptsOrRefusesTheChannelChoice) {
    const ChannelCase& c = GetParam();
    QuobeSPIAnalyzerSettings s;
    // The controls and the record first agree on kPrevious. A refusal that fell back to defaults
    // would therefore be noticed.
    Choose(s, kPrevious);
    ASSERT_TRUE(s.ApplyInterfaceValues());
    const std::vector<Line> lines_before = LinesOf(s);
    // Counted, because comparing just the text would not reveal a second message.
    const U32 errors_before = s.GetErrorTextCount();

    // Each field differs from kPrevious, so a choice that was taken over in part shows up in both
    // branches below.
    const Fields chosen = {c.mosi, c.miso, c.clock, c.enable, 0, 12, 0, 0, 0};
    Choose(s, chosen);
    const bool accepted = s.ApplyInterfaceValues();

    if (c.error == nullptr) {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(s.GetErrorTextCount(), errors_before);
        EXPECT_EQ(FieldsOf(s), chosen);
        // A line is registered as used only if its channel was chosen.
        EXPECT_EQ(LinesOf(s), ExpectedLines(s, c.mosi != kNone, c.miso != kNone, c.clock != kNone,
                                            c.enable != kNone));
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(s.GetErrorTextCount(), errors_before + 1) << "one message only";
        EXPECT_EQ(s.GetErrorText(), c.error);
        // Both checks happen before anything is stored, so neither the fields nor the registered
        // lines may have moved.
        EXPECT_EQ(FieldsOf(s), kPrevious);
        EXPECT_EQ(LinesOf(s), lines_before);
        EXPECT_EQ(Shown(s), chosen) << "the controls keep the user's choice";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyInterfaceValues, ::testing::ValuesIn(kChannelCases),
                         [](const auto& param_info) {
                             // googletest allows letters, digits and underscores in these names,
                             // so "all-ones device" has to become "all_ones_device". The names
                             // must also differ from each other after the replacement.
                             std::string name = param_info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ' || ch == '-') ch = '_';
                             }
                             return name;
                         });

TEST(ApplyInterfaceValuesNumbers, TakesOverTheChosenEntries) {
    QuobeSPIAnalyzerSettings s;
    // One data line is enough for the choice to be accepted; MISO and enable stay at None.
    s.mosi_channel_interface->SetChannel(CaptureLine(0));
    s.clock_channel_interface->SetChannel(CaptureLine(1));
    s.bits_per_transfer_interface->SetNumber(12);
    s.shift_order_interface->SetNumber(1);

    ASSERT_TRUE(s.ApplyInterfaceValues());

    EXPECT_EQ(s.bits_per_transfer, 12u);
    EXPECT_EQ(s.shift_order, LSB_FIRST);
    // These three controls were not touched, so their initial entries are what gets stored.
    EXPECT_EQ(s.clock_inactive_level, BIT_LOW);
    EXPECT_EQ(s.data_valid_edge, LEADING_EDGE);
    EXPECT_EQ(s.enable_active_level, BIT_LOW);

    // The same record is used again, which shows that a second accepted choice replaces the first.
    s.clock_inactive_level_interface->SetNumber(1);
    s.data_valid_edge_interface->SetNumber(1);
    s.enable_active_level_interface->SetNumber(1);
    s.bits_per_transfer_interface->SetNumber(64);
    ASSERT_TRUE(s.ApplyInterfaceValues());
    EXPECT_EQ(s.clock_inactive_level, BIT_HIGH);
    EXPECT_EQ(s.data_valid_edge, TRAILING_EDGE);
    EXPECT_EQ(s.enable_active_level, BIT_HIGH);
    EXPECT_EQ(s.bits_per_transfer, 64u);
}

// Values that no entry offers can still be set on a list by a host. They are truncated
// toward zero to 64 bits and the low 32 bits kept; beyond the 64-bit range the nearest end
// is taken and NaN counts as 0, so no value makes the conversion undefined.
struct NumberCase {
    const char* name;
    double value;
    // The low 32 bits as an unsigned number, also for the fields that are signed.
    U32 stored;
};

// Two to the 32 plus five loses its upper half and leaves 5. 1e300 is held at 2^63 - 1, whose low
// half is all ones; -1e300 is held at -2^63, whose low half is 0.
const NumberCase kNumberCases[] = {
    {"fraction", 12.9, 12},
    {"negative fraction", -0.9, 0},
    {"minus one", -1.0, 0xFFFFFFFFu},
    {"two to the 32 plus five", 4294967301.0, 5},
    {"largest 32-bit", 4294967295.0, 0xFFFFFFFFu},
    {"beyond 64 bits", 1e300, 0xFFFFFFFFu},
    {"below 64 bits", -1e300, 0},
    {"infinity", std::numeric_limits<double>::infinity(), 0xFFFFFFFFu},
    {"minus infinity", -std::numeric_limits<double>::infinity(), 0},
    {"nan", std::nan(""), 0},
};

TEST(ApplyInterfaceValuesNumbers, ConvertsAnyListValueWithoutOverflow) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.name);
        QuobeSPIAnalyzerSettings s;
        // Without a data line the choice would be refused and no number stored.
        s.mosi_channel_interface->SetChannel(CaptureLine(0));
        s.clock_channel_interface->SetChannel(CaptureLine(1));
        // All five lists get the same value, because each is converted into a field of its own
        // type.
        s.shift_order_interface->SetNumber(c.value);
        s.bits_per_transfer_interface->SetNumber(c.value);
        s.clock_inactive_level_interface->SetNumber(c.value);
        s.data_valid_edge_interface->SetNumber(c.value);
        s.enable_active_level_interface->SetNumber(c.value);

        ASSERT_TRUE(s.ApplyInterfaceValues());

        const Fields f = FieldsOf(s);
        // Cast to unsigned, so that a stored -1 compares equal to 0xFFFFFFFF.
        EXPECT_EQ(static_cast<U32>(f.shift_order), c.stored);
        EXPECT_EQ(f.bits_per_transfer, c.stored);
        EXPECT_EQ(f.clock_inactive_level, c.stored);
        EXPECT_EQ(static_cast<U32>(f.data_valid_edge), c.stored);
        EXPECT_EQ(f.enable_active_level, c.stored);
    }
}

TEST(ApplyInterfaceValuesNumbers, UnchangedControlsAfterUpdateKeepTheRecord) {
    const Fields configs[] = {
        {CaptureLine(3), kNone, CaptureLine(1), CaptureLine(2), 1, 32, 1, 0, 1},
        {kNone, CaptureLine(0), CaptureLine(9), kNone, 0, 1, 0, 1, 0},
        // Out of the lists' range, as a settings string may bring it.
        {CaptureLine(0), kNone, CaptureLine(1), kNone, -1, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0},
    };
    for (const Fields& config : configs) {
        QuobeSPIAnalyzerSettings s;
        // Writes just the record. The update that follows has to bring the controls in line, or
        // the apply would store their old values.
        SetFields(s, config);
        s.UpdateInterfacesFromSettings();

        ASSERT_TRUE(s.ApplyInterfaceValues());
        // In the third record the all-ones clock level is shown as -1 and the word width as
        // 4294967295; both come back as 0xFFFFFFFF.
        EXPECT_EQ(FieldsOf(s), config);
    }
}

}  // namespace
