// The settings base class and the dialog controls: what the host keeps of what the
// plug-in registers, and the controls' own allocation and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "host/sdk/AnalyzerSettingInterface.h"
#include "host/sdk/AnalyzerSettings.h"

namespace {

// The overrides do nothing, so what the tests read back comes from the base class.
class Record : public AnalyzerSettings {
  public:
    bool ApplyInterfaceValues() override { return true; }
    void LoadSettingsString(const char*) override {}
    const char* SaveSettingsString() override { return ""; }
};

TEST(SettingsBase, AddChannelKeepsAReferenceToTheRecordsChannel) {
    Record record;
    Channel mosi = UndefinedChannel();
    Channel clock(0, 2);
    record.AddChannel(mosi, "MOSI", false);
    record.AddChannel(clock, "CLOCK", true);
    ASSERT_EQ(record.GetChannels().size(), 2u);
    // Compares addresses, not values: the list points at the caller's own variable, which must
    // stay alive for as long as the entry is read.
    EXPECT_EQ(record.GetChannels()[0].channel, &mosi);
    EXPECT_EQ(record.GetChannels()[0].label, "MOSI");
    EXPECT_FALSE(record.GetChannels()[0].is_used);
    EXPECT_TRUE(record.GetChannels()[1].is_used);

    mosi = Channel(0, 5);  // the host sees the record's later value
    EXPECT_EQ(*record.GetChannels()[0].channel, Channel(0, 5));

    record.ClearChannels();
    EXPECT_TRUE(record.GetChannels().empty());
}

TEST(SettingsBase, ExportOptionsAndExtensions) {
    Record record;
    record.AddExportOption(0, "Export as text/csv file");
    record.AddExportExtension(0, "text", "txt");
    record.AddExportExtension(0, "csv", "csv");
    record.AddExportOption(7, "Other");
    // The extension must be dropped and not attached to the option added last, which the empty
    // list of option 7 confirms below.
    record.AddExportExtension(9, "nowhere", "x");  // no option with that id
    const auto& options = record.GetExportOptions();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].menu_text, "Export as text/csv file");
    ASSERT_EQ(options[0].extensions.size(), 2u);
    EXPECT_EQ(options[0].extensions[1].description, "csv");
    EXPECT_EQ(options[0].extensions[1].extension, "csv");
    // The id is the caller's number and not the position: option 7 stands at index 1.
    EXPECT_EQ(options[1].user_id, 7u);
    EXPECT_TRUE(options[1].extensions.empty());
}

// The text must outlive the caller's buffer, so the record keeps its own. Passing that same text
// back means source and destination can be one piece of memory: a copy that emptied its store
// first would lose it.
TEST(SettingsBase, SetReturnStringKeepsACopy) {
    Record record;
    char buffer[64];
    std::strcpy(buffer, "sQuobeSPIAnalyzer,c-,c-,c0.2,c-,0,8,0,0,0");
    const char* kept = record.SetReturnString(buffer);
    EXPECT_NE(kept, buffer);
    std::memset(buffer, 'X', sizeof buffer - 1);
    EXPECT_STREQ(kept, "sQuobeSPIAnalyzer,c-,c-,c0.2,c-,0,8,0,0,0");
    // Handing the kept copy back is safe.
    EXPECT_STREQ(record.SetReturnString(kept), "sQuobeSPIAnalyzer,c-,c-,c0.2,c-,0,8,0,0,0");
    // Null gives an empty string and not a null pointer, so the result can be read without a
    // check.
    EXPECT_STREQ(record.SetReturnString(nullptr), "");
}

TEST(SettingsBase, ErrorTextCountsEveryCall) {
    Record record;
    EXPECT_EQ(record.GetErrorTextCount(), 0u);
    record.SetErrorText("first");
    // The same text again still raises the count, so a caller can tell a repeated error from an
    // old one that was left standing.
    record.SetErrorText("first");
    EXPECT_EQ(record.GetErrorText(), "first");
    EXPECT_EQ(record.GetErrorTextCount(), 2u);
    record.ClearErrorText();
    EXPECT_EQ(record.GetErrorText(), "");
}

TEST(SettingsBase, InterfacesAreLentNotOwned) {
    Record record;
    // The unique_ptr stays the owner and deletes the control before `record` goes, as locals are
    // destroyed in reverse order. A record that deleted its interfaces as well would free the
    // control twice.
    auto control =
        std::unique_ptr<AnalyzerSettingInterfaceChannel>(new AnalyzerSettingInterfaceChannel());
    record.AddInterface(control.get());
    ASSERT_EQ(record.GetInterfaces().size(), 1u);
    EXPECT_EQ(record.GetInterfaces()[0]->GetType(), INTERFACE_CHANNEL);
}

// The controls are allocated by the host library's own operators, whatever module calls
// new and delete.
static_assert(std::is_same_v<decltype(&AnalyzerSettingInterfaceChannel::operator new),
                             void* (*)(std::size_t)>);
// A class's operator delete is a static member, so its address is a plain function pointer. The
// form expected here takes the pointer alone, without a size.
static_assert(std::is_same_v<decltype(&AnalyzerSettingInterfaceNumberList::operator delete),
                             void (*)(void*)>);

TEST(SettingInterface, DeletedThroughTheBaseWithItsObserverCalled) {
    const AnalyzerSettingInterface* destroyed = nullptr;
    AnalyzerSettingInterface* list = new AnalyzerSettingInterfaceNumberList();
    // The observer stores the address and nothing else, because the control is already being
    // destroyed when it runs. `destroyed` is captured by reference and must still exist then.
    list->SetDestroyObserver([&](const AnalyzerSettingInterface* i) { destroyed = i; });
    EXPECT_EQ(list->GetType(), INTERFACE_NUMBER_LIST);
    // Deleting through a base pointer relies on the base class having a virtual destructor.
    delete list;
    EXPECT_EQ(destroyed, list);
}

TEST(SettingInterface, TitleAndTooltipAreCopied) {
    AnalyzerSettingInterfaceChannel control;
    std::string title = "MOSI", tooltip = "Master Out, Slave In";
    control.SetTitleAndTooltip(title.c_str(), tooltip.c_str());
    // Both strings change after the call, so a control that had kept the c_str() pointers would no
    // longer show the first texts.
    title.assign(40, 'X');
    tooltip.clear();
    EXPECT_STREQ(control.GetTitle(), "MOSI");
    EXPECT_STREQ(control.GetToolTip(), "Master Out, Slave In");
}

TEST(SettingInterface, ChannelChooser) {
    AnalyzerSettingInterfaceChannel chooser;
    // A new chooser starts with no channel, although choosing none is not allowed until it is
    // switched on.
    EXPECT_EQ(chooser.GetChannel(), UndefinedChannel());
    EXPECT_FALSE(chooser.GetSelectionOfNoneIsAllowed());
    chooser.SetChannel(Channel(0, 3));
    chooser.SetSelectionOfNoneIsAllowed(true);
    EXPECT_EQ(chooser.GetChannel(), Channel(0, 3));
    EXPECT_TRUE(chooser.GetSelectionOfNoneIsAllowed());
}

TEST(SettingInterface, NumberListCopiesNamesAndTooltips) {
    AnalyzerSettingInterfaceNumberList list;
    char name[32], tip[32];
    // The same two buffers serve each round, so a list that kept the pointers would show one text
    // for all entries.
    for (int bits = 1; bits <= 3; ++bits) {
        std::snprintf(name, sizeof name, "%d Bit%s per Transfer", bits, bits == 1 ? "" : "s");
        std::snprintf(tip, sizeof tip, "tip %d", bits);
        list.AddNumber(bits, name, tip);
    }
    std::memset(name, 'X', sizeof name - 1);
    std::memset(tip, 'X', sizeof tip - 1);
    // Null for the name and tooltip is accepted, and the name reads back as an empty string.
    list.AddNumber(9, nullptr, nullptr);
    list.SetNumber(2);
    ASSERT_EQ(list.GetListboxNumbersCount(), 4u);
    EXPECT_STREQ(list.GetListboxString(0), "1 Bit per Transfer");
    EXPECT_STREQ(list.GetListboxString(2), "3 Bits per Transfer");
    EXPECT_STREQ(list.GetListboxTooltip(1), "tip 2");
    EXPECT_EQ(list.GetListboxNumber(2), 3.0);
    EXPECT_STREQ(list.GetListboxString(3), "");
    // SetNumber takes the value and not the position: 2 stays 2.0, while the entry at index 2
    // holds 3.0.
    EXPECT_EQ(list.GetNumber(), 2.0);
    list.ClearNumbers();
    EXPECT_EQ(list.GetListboxNumbersCount(), 0u);
}

}  // namespace
