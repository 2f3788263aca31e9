// The dialog controls that a record builds: titles, tooltips, None permission and the
// entries of the five lists, and their values after construction and after
// UpdateInterfacesFromSettings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "host/sdk/AnalyzerSettingInterface.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace {

using namespace settings_test;

using ChooserMember = std::unique_ptr<AnalyzerSettingInterfaceChannel> QuobeSPIAnalyzerSettings::*;
using ListMember = std::unique_ptr<AnalyzerSettingInterfaceNumberList> QuobeSPIAnalyzerSettings::*;

// Each row names its control by pointer to member, not by address, so one constant table serves
// whichever record a test builds.
struct ChooserCase {
    const char* name;
    ChooserMember chooser;
    const char* title;
    const char* tooltip;
    bool none_allowed;
};

const ChooserCase kChoosers[] = {
    {"mosi", &QuobeSPIAnalyzerSettings::mosi_channel_interface, "MOSI", "Master Out, Slave In",
     true},
    {"miso", &QuobeSPIAnalyzerSettings::miso_channel_interface, "MISO", "Master In, Slave Out",
     true},
    {"clock", &QuobeSPIAnalyzerSettings::clock_channel_interface, "Clock", "Clock (CLK)", false},
    {"enable", &QuobeSPIAnalyzerSettings::enable_channel_interface, "Enable",
     "Enable (SS, Slave Select)", true},
};

TEST(DialogControls, ChoosersCarryTitleTooltipAndNonePermission) {
    QuobeSPIAnalyzerSettings s;
    for (const ChooserCase& c : kChoosers) {
        SCOPED_TRACE(c.name);
        // The member pointer first picks the unique_ptr inside this record, then the outer star
        // reaches the control, so the constructor must already have created it.
        const AnalyzerSettingInterfaceChannel& chooser = *(s.*c.chooser);
        EXPECT_STREQ(chooser.GetTitle(), c.title);
        EXPECT_STREQ(chooser.GetToolTip(), c.tooltip);
        EXPECT_EQ(chooser.GetSelectionOfNoneIsAllowed(), c.none_allowed);
        // The clock chooser also starts undefined although it does not permit None: the permission
        // limits what may be chosen, not the starting state.
        EXPECT_EQ(chooser.GetChannel(), UndefinedChannel());
    }
}

// The texts are std::string so that EXPECT_EQ against the list's C strings compares characters and
// not addresses.
struct Entry {
    double value;
    std::string name;
    std::string tooltip;
};

// The expected content of one list. `initial` is the number selected after construction, not the
// position of an entry.
struct ListCase {
    const char* name;
    ListMember list;
    std::vector<Entry> entries;
    double initial;
};

// The table is built on the first call and then kept for the whole run, so the returned reference
// stays valid. The word width list is absent because its 64 entries follow a rule and have a test
// of their own.
const std::vector<ListCase>& FixedLists() {
    static const std::vector<ListCase> lists = {
        {"bit order",
         &QuobeSPIAnalyzerSettings::shift_order_interface,
         {{0, "Most Significant Bit First (Standard)", ""}, {1, "Least Significant Bit First", ""}},
         0},
        {"clock polarity",
         &QuobeSPIAnalyzerSettings::clock_inactive_level_interface,
         {{0, "Clock is Low when inactive (CPOL = 0)", "CPOL = 0 (Clock Polarity)"},
          {1, "Clock is High when inactive (CPOL = 1)", "CPOL = 1 (Clock Polarity)"}},
         0},
        {"clock phase",
         &QuobeSPIAnalyzerSettings::data_valid_edge_interface,
         {{0, "Data is Valid on Clock Leading Edge (CPHA = 0)", "CPHA = 0 (Clock Phase)"},
          {1, "Data is Valid on Clock Trailing Edge (CPHA = 1)", "CPHA = 1 (Clock Phase)"}},
         0},
        {"enable polarity",
         &QuobeSPIAnalyzerSettings::enable_active_level_interface,
         {{0, "Enable line is Active Low (Standard)", ""}, {1, "Enable line is Active High", ""}},
         0},
    };
    return lists;
}

TEST(DialogControls, FixedListsHoldTheirEntriesInOrder) {
    QuobeSPIAnalyzerSettings s;
    for (const ListCase& c : FixedLists()) {
        SCOPED_TRACE(c.name);
        const AnalyzerSettingInterfaceNumberList& list = *(s.*c.list);
        EXPECT_STREQ(list.GetTitle(), "");
        EXPECT_STREQ(list.GetToolTip(), "");
        // This has to be fatal: the loop runs to the list's own count and indexes the expected
        // entries with it, so a longer list would read past the end of the vector.
        ASSERT_EQ(list.GetListboxNumbersCount(), c.entries.size());
        for (U32 i = 0; i < list.GetListboxNumbersCount(); ++i) {
            // Values are compared by position, so the right entries in another order fail too. The
            // streamed index shows which entry differed.
            EXPECT_EQ(list.GetListboxNumber(i), c.entries[i].value) << i;
            EXPECT_EQ(list.GetListboxString(i), c.entries[i].name) << i;
            EXPECT_EQ(list.GetListboxTooltip(i), c.entries[i].tooltip) << i;
        }
        EXPECT_EQ(list.GetNumber(), c.initial);
    }
}

// The 64 entries are checked by rule in a loop, then ten names are compared in full.
TEST(DialogControls, WordWidthListOffersOneToSixtyFourBits) {
    QuobeSPIAnalyzerSettings s;
    const AnalyzerSettingInterfaceNumberList& list = *s.bits_per_transfer_interface;
    EXPECT_STREQ(list.GetTitle(), "");
    EXPECT_STREQ(list.GetToolTip(), "");
    ASSERT_EQ(list.GetListboxNumbersCount(), 64u);

    int standard_entries = 0;
    for (U32 i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // Position and value differ by one: entry 0 holds 1.0, entry 7 holds 8.0 and entry 63
        // holds 64.0.
        EXPECT_EQ(list.GetListboxNumber(i), static_cast<double>(i + 1));
        EXPECT_STREQ(list.GetListboxTooltip(i), "");
        const std::string name = list.GetListboxString(i);
        // Counting the marker over all entries covers the names that are not spelled out below; a
        // second entry marked as standard would make the count 2.
        if (name.find("(Standard)") != std::string::npos) ++standard_entries;
    }
    EXPECT_EQ(standard_entries, 1);

    // Each name was composed for its own entry; the list kept a copy of every one.
    EXPECT_STREQ(list.GetListboxString(0), "1 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(1), "2 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(6), "7 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(7), "8 Bits per Transfer (Standard)");
    EXPECT_STREQ(list.GetListboxString(8), "9 Bits per Transfer");
    // Entry 9 is the first whose number has two digits, so it shows that the longer text is
    // composed whole.
    EXPECT_STREQ(list.GetListboxString(9), "10 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(11), "12 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(15), "16 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(31), "32 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxString(63), "64 Bits per Transfer");
    // The list reports the selected value, 8.0, and not its position, which is 7.
    EXPECT_EQ(list.GetNumber(), 8.0);
}

TEST(DialogControls, DefaultsSelectTheStandardEntries) {
    QuobeSPIAnalyzerSettings s;
    // Finds the entry whose value equals the list's current number and answers its name. This ties
    // the default to the text a user sees, which checking number and entries separately does not
    // do.
    const auto selected_name = [](const AnalyzerSettingInterfaceNumberList& list) {
        for (U32 i = 0; i < list.GetListboxNumbersCount(); ++i) {
            if (list.GetListboxNumber(i) == list.GetNumber())
                return std::string(list.GetListboxString(i));
        }
        // Reached when the current number belongs to no entry. The text matches no expected name,
        // so the comparison fails with a readable message.
        return std::string("<no entry>");
    };
    EXPECT_EQ(selected_name(*s.shift_order_interface), "Most Significant Bit First (Standard)");
    EXPECT_EQ(selected_name(*s.bits_per_transfer_interface), "8 Bits per Transfer (Standard)");
    EXPECT_EQ(selected_name(*s.clock_inactive_level_interface),
              "Clock is Low when inactive (CPOL = 0)");
    EXPECT_EQ(selected_name(*s.data_valid_edge_interface),
              "Data is Valid on Clock Leading Edge (CPHA = 0)");
    EXPECT_EQ(selected_name(*s.enable_active_level_interface),
              "Enable line is Active Low (Standard)");
}

TEST(DialogControls, UpdateShowsTheFieldsAndLeavesTheRegistration) {
    QuobeSPIAnalyzerSettings s;
    // Taken before the fields change, while all four lines are still registered as not in use.
    const std::vector<Line> lines_before = LinesOf(s);
    const Fields chosen = {
        CaptureLine(4), UndefinedChannel(), CaptureLine(0), Channel(3, 9), 1, 24, 1, 1, 1};
    // Writes the fields directly, so the controls still show the defaults until the update below
    // copies the new values into them.
    SetFields(s, chosen);

    s.UpdateInterfacesFromSettings();

    EXPECT_EQ(Shown(s), chosen);
    // MOSI, clock and enable now hold real channels, yet their lines must still read as not in
    // use: the update touches the controls and does not register lines again.
    EXPECT_EQ(LinesOf(s), lines_before);
}

// The word width is shown as an unsigned number and the four enumerations as signed ones. The same
// bits, 0xFFFFFFFF, therefore appear as 4294967295.0 for the width and as -1.0 for the clock
// level.
TEST(DialogControls, UpdateShowsOutOfRangeFieldsAsSignedOrUnsignedNumbers) {
    QuobeSPIAnalyzerSettings s;
    s.shift_order = static_cast<ShiftOrder>(-1);
    s.bits_per_transfer = 0xFFFFFFFFu;
    s.clock_inactive_level = static_cast<BitState>(0xFFFFFFFFu);
    // No entry of this list has the value 7; the control must take it as it is, without clamping
    // it or falling back to an entry.
    s.data_valid_edge = static_cast<DataValidEdge>(7);
    s.enable_active_level = static_cast<BitState>(0x80000000u);

    s.UpdateInterfacesFromSettings();

    EXPECT_EQ(s.shift_order_interface->GetNumber(), -1.0);
    EXPECT_EQ(s.bits_per_transfer_interface->GetNumber(), 4294967295.0);
    EXPECT_EQ(s.clock_inactive_level_interface->GetNumber(), -1.0);
    EXPECT_EQ(s.data_valid_edge_interface->GetNumber(), 7.0);
    // 0x80000000 has only the top bit set, which as a signed 32-bit number is the lowest one,
    // -2147483648.
    EXPECT_EQ(s.enable_active_level_interface->GetNumber(), -2147483648.0);
}

}  // namespace
