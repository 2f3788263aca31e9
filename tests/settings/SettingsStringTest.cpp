// The settings string: what it holds, the round trip into a fresh record, foreign and
// missing tags, and strings that are cut short or malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/SimpleArchive.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace {

using namespace settings_test;

// The value of a channel field with no line chosen; in a settings string it is the item "c-".
const Channel kNone = UndefinedChannel();
// The complete warning, final semicolon included, because the tests compare whole lists of
// warnings with it.
const char* const kForeign =
    "QuobeSPIAnalyzer: Provided with a settings string that doesn't belong to us;";

// A record that holds an accepted, non-default choice, so that items which a string cannot
// deliver can be seen to keep their values.
const Fields kPrevious = {
    CaptureLine(7), CaptureLine(6), CaptureLine(5), CaptureLine(4), 1, 16, 1, 1, 1};

// Goes the way a user would, through the controls and then ApplyInterfaceValues, so fields,
// controls and registered lines agree afterwards. The choice must be one the dialog accepts, for
// example with a clock and without a line used twice. A failed assertion leaves only this
// function, and the calling test goes on.
void Configure(QuobeSPIAnalyzerSettings& s, const Fields& f) {
    Choose(s, f);
    ASSERT_TRUE(s.ApplyInterfaceValues());
}

// A settings string with any tag, written item by item with the host's archive.
std::string StringWithTag(const char* tag, Fields f) {
    SimpleArchive archive;
    // The order is fixed by position: the tag, four channels, then five numbers. No item carries a
    // name, so a swap here would put values into the wrong fields.
    archive << tag;
    archive << f.mosi;
    archive << f.miso;
    archive << f.clock;
    archive << f.enable;
    archive << f.shift_order;
    archive << f.bits_per_transfer;
    // Both levels are unsigned in Fields but signed in the string, so 0xFFFFFFFF is handed to the
    // archive as -1, just as the record hands it over when saving.
    archive << static_cast<S32>(f.clock_inactive_level);
    archive << f.data_valid_edge;
    archive << static_cast<S32>(f.enable_active_level);
    return archive.GetString();
}

// Loads `text` from a buffer of exactly its size, so that reading past its end is caught
// by the address sanitizer; answers the warnings raised.
std::vector<std::string> Load(QuobeSPIAnalyzerSettings& s, const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    // The loader takes a C string and needs the terminator to find the end. An empty text thus
    // becomes a buffer that holds just this zero.
    buffer.push_back('\0');
    // Must be open before the load, because the warnings are collected through it.
    host::DiagnosticsScope diagnostics(false);
    s.LoadSettingsString(buffer.data());
    return diagnostics.Warnings();
}

// What a load must leave behind whatever the string: the lines registered anew from the
// fields, the controls showing the fields, no error text, the export option and the
// controls lent to the host untouched.
void ExpectConsistentAfterLoad(const QuobeSPIAnalyzerSettings& s,
                               const std::vector<AnalyzerSettingInterface*>& controls_before) {
    // The expectation comes from the record's own fields, so this check fits any string. It proves
    // that the parts agree with each other; whether the values are right is for the calling test
    // to check.
    const Fields f = FieldsOf(s);
    // A line counts as in use exactly when its channel field is not the undefined channel.
    EXPECT_EQ(LinesOf(s), ExpectedLines(s, f.mosi != kNone, f.miso != kNone, f.clock != kNone,
                                        f.enable != kNone));
    EXPECT_EQ(Shown(s), f);
    // Expects zero and not merely no change, so it suits records that had no error text before the
    // load. Tests that run Configure first compare with a count taken beforehand.
    EXPECT_EQ(s.GetErrorTextCount(), 0u);
    EXPECT_EQ(s.GetErrorText(), "");
    ASSERT_EQ(s.GetExportOptions().size(), 1u);
    EXPECT_EQ(s.GetExportOptions()[0].user_id, 0u);
    EXPECT_EQ(s.GetExportOptions()[0].menu_text, "Export as text/csv file");
    EXPECT_EQ(s.GetExportOptions()[0].extensions.size(), 2u);
    // Compares pointers: a load that replaced a control with an equal one would fail here.
    EXPECT_EQ(s.GetInterfaces(), controls_before);
}

TEST(SettingsString, DefaultsAreTheTagFourUndefinedChannelsAndTheNumbers) {
    QuobeSPIAnalyzerSettings s;
    SimpleArchive archive;
    archive.SetString(s.SaveSettingsString());

    const char* tag = nullptr;
    ASSERT_TRUE(archive >> tag);
    EXPECT_STREQ(tag, "QuobeSPIAnalyzer");
    for (int i = 0; i < 4; ++i) {
        // Starts as a real line, so a read that reports success but stores nothing cannot pass for
        // the undefined channel.
        Channel channel = CaptureLine(0);
        ASSERT_TRUE(archive >> channel) << i;
        EXPECT_EQ(channel, kNone) << i;
    }
    // In order: shift order, word width, clock inactive level, data valid edge and enable active
    // level. Only the width has a default other than zero.
    for (U32 expected : {0u, 8u, 0u, 0u, 0u}) {
        // 99 is none of the expected values, so a read that leaves the variable alone is noticed.
        U32 number = 99;
        ASSERT_TRUE(archive >> number);
        EXPECT_EQ(number, expected);
    }
    U32 extra = 0;
    // One tag, four channels and five numbers have been read, so an eleventh read must find
    // nothing.
    EXPECT_FALSE(archive >> extra) << "ten items only";
}

// All five numbers hold the same 32 bits, all ones. The types they are read back into make the
// difference visible: -1 for the four enumerations and 4294967295 for the width.
TEST(SettingsString, EnumerationFieldsAreWrittenSignedAndTheWordWidthUnsigned) {
    QuobeSPIAnalyzerSettings s;
    s.shift_order = static_cast<ShiftOrder>(-1);
    s.bits_per_transfer = 0xFFFFFFFFu;
    s.clock_inactive_level = static_cast<BitState>(0xFFFFFFFFu);
    s.data_valid_edge = static_cast<DataValidEdge>(-1);
    s.enable_active_level = static_cast<BitState>(0xFFFFFFFFu);

    SimpleArchive archive;
    archive.SetString(s.SaveSettingsString());
    const char* tag = nullptr;
    Channel channel;
    ASSERT_TRUE(archive >> tag);
    // The channels are read only to move on to the numbers, since the archive gives up its items
    // in sequence.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(archive >> channel);
    S32 shift_order = 0;
    U32 bits = 0;
    S32 levels[3] = {};
    ASSERT_TRUE(archive >> shift_order);
    ASSERT_TRUE(archive >> bits);
    for (S32& level : levels) ASSERT_TRUE(archive >> level);
    EXPECT_EQ(shift_order, -1);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    for (S32 level : levels) EXPECT_EQ(level, -1);
}

// The archive is gone when saving returns; the text handed out is the base's own copy.
TEST(SettingsString, SavedTextOutlivesTheArchive) {
    QuobeSPIAnalyzerSettings s;
    const char* text = s.SaveSettingsString();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The leading "s" marks a text item in the archive.
    EXPECT_EQ(std::string(text).rfind("sQuobeSPIAnalyzer", 0), 0u);
}

TEST(SettingsString, RoundTripIntoAFreshRecord) {
    // The rows include the narrowest and widest words, 1 and 64, and several absent lines. The
    // last row has channels with all bits set in only one half; these must stay distinct from the
    // undefined channel, which has them set in both.
    const Fields configs[] = {
        {CaptureLine(0), CaptureLine(1), CaptureLine(2), CaptureLine(3), 1, 12, 1, 1, 1},
        {CaptureLine(3), kNone, CaptureLine(1), CaptureLine(2), 0, 64, 0, 1, 0},
        {kNone, CaptureLine(5), CaptureLine(4), kNone, 1, 1, 1, 0, 1},
        {Channel(2, 30), Channel(~U64{0}, 0), Channel(0, ~U32{0}), kNone, 0, 8, 0, 0, 0},
    };
    for (const Fields& config : configs) {
        SCOPED_TRACE(testing::PrintToString(config));
        QuobeSPIAnalyzerSettings saved;
        Configure(saved, config);
        // Copied into a string of its own, so the later comparison does not depend on the buffer
        // of the record that saved it.
        const std::string text = saved.SaveSettingsString();

        QuobeSPIAnalyzerSettings loaded;
        const std::vector<AnalyzerSettingInterface*> controls = loaded.GetInterfaces();
        EXPECT_TRUE(Load(loaded, text).empty());

        EXPECT_EQ(FieldsOf(loaded), config);
        // Checked against the configuration that was saved. The general check further down derives
        // its expectation from the loaded fields and would not notice a value that is wrong
        // everywhere.
        EXPECT_EQ(LinesOf(loaded), ExpectedLines(loaded, config.mosi != kNone, config.miso != kNone,
                                                 config.clock != kNone, config.enable != kNone));
        EXPECT_EQ(Shown(loaded), config);
        ExpectConsistentAfterLoad(loaded, controls);
        // Saving the loaded record must reproduce the text exactly, so nothing was lost or altered
        // on the way.
        EXPECT_EQ(loaded.SaveSettingsString(), text);
    }
}

TEST(SettingsString, LoadsChoicesTheDialogWouldRefuse) {
    // Three signals on one line, then neither data line, then no line at all, not even a clock.
    // Loading does not apply the dialog's rules, so all three must arrive unchanged and without a
    // warning.
    const Fields refused[] = {
        {CaptureLine(1), CaptureLine(1), CaptureLine(1), kNone, 0, 8, 0, 0, 0},
        {kNone, kNone, CaptureLine(2), CaptureLine(3), 0, 8, 0, 0, 0},
        {kNone, kNone, kNone, kNone, 0, 8, 0, 0, 0},
    };
    for (const Fields& config : refused) {
        SCOPED_TRACE(testing::PrintToString(config));
        QuobeSPIAnalyzerSettings s;
        const std::vector<AnalyzerSettingInterface*> controls = s.GetInterfaces();
        EXPECT_TRUE(Load(s, StringWithTag("QuobeSPIAnalyzer", config)).empty());
        EXPECT_EQ(FieldsOf(s), config);
        ExpectConsistentAfterLoad(s, controls);
    }
}

TEST(SettingsString, ForeignTagIsReportedOnceAndTheItemsStillLoad) {
    // Near misses around the right tag: other case, one character more or less, a trailing blank
    // or control character, and no text at all. The tag has to match exactly and in full.
    const char* tags[] = {
        "OtherAnalyzer",     "quobespianalyzer",    "QuobeSPIAnalyzerX", "QuobeSPIAnalyze", "",
        "QuobeSPIAnalyzer ", "QuobeSPIAnalyzer\x01"};
    // Differs from the previous choice in all four channels, the word width and the data valid
    // edge, so loaded values can be told from kept ones.
    const Fields config = {CaptureLine(0), kNone, CaptureLine(2), CaptureLine(3), 1, 24, 1, 0, 1};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        QuobeSPIAnalyzerSettings s;
        Configure(s, kPrevious);
        const std::vector<AnalyzerSettingInterface*> controls = s.GetInterfaces();
        const U32 errors_before = s.GetErrorTextCount();

        const std::vector<std::string> warnings = Load(s, StringWithTag(tag, config));

        // Comparing the whole list demands exactly one warning, with exactly this text.
        EXPECT_EQ(warnings, std::vector<std::string>{kForeign});
        EXPECT_EQ(FieldsOf(s), config);
        // A foreign tag is reported as a warning to the host and not through the record's error
        // text.
        EXPECT_EQ(s.GetErrorTextCount(), errors_before);
        // MISO was in use before the load and must not be now: the lines are registered anew from
        // the loaded fields.
        EXPECT_EQ(LinesOf(s), ExpectedLines(s, true, false, true, true));
        EXPECT_EQ(Shown(s), config);
        EXPECT_EQ(s.GetInterfaces(), controls);
    }
}

TEST(SettingsString, MissingTagIsReportedOnceAndKeepsTheValues) {
    // None of these begins with a text item, which needs the leading "s". In "c0.1" the channel
    // stands where the tag belongs, so it must not end up in MOSI; in "0,8,0,0,0" the numbers
    // after the first fall on the places of the four channels.
    const std::string texts[] = {"",  "garbage", ",,,,,,,,,,", "\x01\x02\x7f%%%",
                                 "%", "c0.1",    "0,8,0,0,0"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        QuobeSPIAnalyzerSettings s;
        Configure(s, kPrevious);

        EXPECT_EQ(Load(s, text), std::vector<std::string>{kForeign});
        EXPECT_EQ(FieldsOf(s), kPrevious);
        EXPECT_EQ(LinesOf(s), ExpectedLines(s, true, true, true, true));
        EXPECT_EQ(Shown(s), kPrevious);
    }
}

TEST(SettingsString, NullTextIsTreatedAsMissingTag) {
    QuobeSPIAnalyzerSettings s;
    Configure(s, kPrevious);
    // The scope is opened here because Load builds its buffer from a string and cannot pass a null
    // pointer.
    host::DiagnosticsScope diagnostics(false);
    s.LoadSettingsString(nullptr);
    EXPECT_EQ(diagnostics.Warnings(), std::vector<std::string>{kForeign});
    EXPECT_EQ(FieldsOf(s), kPrevious);
}

// `expected` lists all nine fields, with those the string cannot deliver written as their previous
// values.
struct MalformedCase {
    const char* name;
    std::string text;
    size_t warnings;
    Fields expected;  // starting from kPrevious
};

// An item that does not read still uses up its place. In the foreign-tag row "c0.x" and the empty
// item leave MISO and the clock as they were, "c-" still reaches the enable line, 1 the shift
// order and the last 0 the clock level; the two fields beyond the end keep their values.
std::vector<MalformedCase> MalformedCases() {
    const Fields p = kPrevious;
    // Numbers have no minus sign here: "-1" does not read and the field stays, whereas 4294967295
    // loads into the shift order as -1. A value that needs more than 32 bits, such as 4294967296,
    // does not read either, and is not cut down to its low bits.
    return {
        {"tag only", "sQuobeSPIAnalyzer", 0, p},
        {"cut inside a channel",
         "sQuobeSPIAnalyzer,c0.1,c0.",
         0,
         {CaptureLine(1), p.miso, p.clock, p.enable, 1, 16, 1, 1, 1}},
        {"huge numbers",
         "sQuobeSPIAnalyzer,c99999999999999999999.1,c0.99999999999,c0.2,c-,99999999999,"
         "4294967296,18446744073709551616,0,0",
         0,
         {p.mosi, p.miso, CaptureLine(2), kNone, 1, 16, 1, 0, 0}},
        {"negative numbers",
         "sQuobeSPIAnalyzer,c-1.-1,c-,c0.-2,c-,-1,-8,-0,0,-2147483648",
         0,
         {p.mosi, kNone, p.clock, kNone, 1, 16, 1, 0, 1}},
        {"texts where channels and numbers belong", "sQuobeSPIAnalyzer,sX,sY,sZ,sW,sA,sB,sC,sD,sE",
         0, p},
        {"fractions and other number forms",
         "sQuobeSPIAnalyzer,c0.1.2,c0x1.0,c+0.1,c0.1 ,1.5,8e0,0x1,d1,+0", 0, p},
        {"blanks around items",
         "sQuobeSPIAnalyzer, c0.1,c0.2 ,c0.3,c0.4, 0,0 , 2,3,4",
         0,
         {p.mosi, p.miso, CaptureLine(3), CaptureLine(4), 1, 16, 1, 3, 4}},
        {"out-of-range numbers are stored as read",
         "sQuobeSPIAnalyzer,c-,c0.0,c0.0,c-,4294967295,0,2,3,1000",
         0,
         {kNone, CaptureLine(0), CaptureLine(0), kNone, -1, 0, 2, 3, 1000}},
        {"items after the tenth are ignored",
         "sQuobeSPIAnalyzer,c0.1,c-,c0.3,c-,0,12,0,1,0,sMore,42,c0.9",
         0,
         {CaptureLine(1), kNone, CaptureLine(3), kNone, 0, 12, 0, 1, 0}},
        {"foreign tag with a broken rest",
         "sOther,c0.1,c0.x,,c-,1,,0",
         1,
         {CaptureLine(1), p.miso, p.clock, kNone, 1, p.bits_per_transfer, 0, 1, 1}},
        {"percent escapes in the tag",
         "sQuobeSPIAnalyzer%,c0.1",
         1,
         {CaptureLine(1), p.miso, p.clock, p.enable, 1, 16, 1, 1, 1}},
        {"escaped zero byte in the tag",
         "sQuobe%00SPIAnalyzer,c0.1",
         1,
         {CaptureLine(1), p.miso, p.clock, p.enable, 1, 16, 1, 1, 1}},
    };
}

TEST(SettingsString, MalformedStringsLoadWhatTheyCanAndKeepTheRest) {
    for (const MalformedCase& c : MalformedCases()) {
        SCOPED_TRACE(c.name);
        QuobeSPIAnalyzerSettings s;
        Configure(s, kPrevious);
        s.ClearErrorText();
        // Taken after the clearing, so that whatever the clearing does to the count, only the load
        // is measured.
        const U32 errors_before = s.GetErrorTextCount();
        const std::vector<AnalyzerSettingInterface*> controls = s.GetInterfaces();

        EXPECT_EQ(Load(s, c.text).size(), c.warnings);
        EXPECT_EQ(FieldsOf(s), c.expected);
        // The lines and controls are compared with what the record now holds; the line above has
        // already tied that to the expected fields.
        const Fields f = FieldsOf(s);
        EXPECT_EQ(LinesOf(s), ExpectedLines(s, f.mosi != kNone, f.miso != kNone, f.clock != kNone,
                                            f.enable != kNone));
        EXPECT_EQ(Shown(s), f);
        EXPECT_EQ(s.GetErrorTextCount(), errors_before);
        EXPECT_EQ(s.GetInterfaces(), controls);
    }
}

// Loading examines no read; the host's archive keeps the verdict, for the host to judge.
TEST(SettingsString, AFieldThatDoesNotReadIsLeftToTheHostsRecord) {
    QuobeSPIAnalyzerSettings s;
    Configure(s, kPrevious);
    host::DiagnosticsScope diagnostics(false);
    // Eleven items, one more than a load reads. The seventh, the word width, has a trailing blank
    // and so does not read as a number.
    s.LoadSettingsString("sQuobeSPIAnalyzer,c0.0,c-,c0.2,c-,0,8 ,0,0,0,1");
    EXPECT_TRUE(diagnostics.Warnings().empty());
    EXPECT_EQ(FieldsOf(s).bits_per_transfer, kPrevious.bits_per_transfer);
    // Fatal, because the next line follows the result.
    ASSERT_TRUE(diagnostics.LastArchiveReading());
    const host::ArchiveReading& reading = *diagnostics.LastArchiveReading();
    ASSERT_TRUE(reading.first_fault);
    // Items are counted from one with the tag first: the channels are 2 to 5, the shift order is 6
    // and the width is 7.
    EXPECT_EQ(reading.first_fault->item, 7u);
    EXPECT_EQ(reading.first_fault->text, "8 ");
    // All ten reads took place, so the failed one did not end the load; the spare last item is
    // what is left.
    EXPECT_EQ(reading.items_read, 10u);
    EXPECT_EQ(reading.items_left, 1u);
}

// A valid string cut after each item loads the items before the cut and keeps the rest.
TEST(SettingsString, StringCutAfterAnyItemLoadsTheItemsBeforeTheCut) {
    // Differs from the previous choice in every one of the nine fields, so each check below can
    // tell a loaded value from a kept one.
    const Fields full = {CaptureLine(0), CaptureLine(1), CaptureLine(2), kNone, 0, 12, 0, 0, 0};
    QuobeSPIAnalyzerSettings source;
    Configure(source, full);
    const std::string text = source.SaveSettingsString();

    // Collects where each item ends: the positions of the nine commas and then the end of the
    // text, so cuts[2] is the length of the text that holds the first three items.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',') cuts.push_back(i);
    }
    cuts.push_back(text.size());
    ASSERT_EQ(cuts.size(), 10u);

    for (size_t items = 1; items <= 10; ++items) {
        SCOPED_TRACE(items);
        QuobeSPIAnalyzerSettings s;
        Configure(s, kPrevious);
        // Even the shortest cut keeps the whole tag, so no warning is due.
        EXPECT_TRUE(Load(s, text.substr(0, cuts[items - 1])).empty());

        const Fields f = FieldsOf(s);
        // The tag is item 1, so MOSI needs at least two items. With three, MOSI and MISO are the
        // new ones and everything from the clock on is kept.
        EXPECT_EQ(f.mosi, items > 1 ? full.mosi : kPrevious.mosi);
        EXPECT_EQ(f.miso, items > 2 ? full.miso : kPrevious.miso);
        EXPECT_EQ(f.clock, items > 3 ? full.clock : kPrevious.clock);
        EXPECT_EQ(f.enable, items > 4 ? full.enable : kPrevious.enable);
        EXPECT_EQ(f.shift_order, items > 5 ? full.shift_order : kPrevious.shift_order);
        EXPECT_EQ(f.bits_per_transfer,
                  items > 6 ? full.bits_per_transfer : kPrevious.bits_per_transfer);
        EXPECT_EQ(f.clock_inactive_level,
                  items > 7 ? full.clock_inactive_level : kPrevious.clock_inactive_level);
        EXPECT_EQ(f.data_valid_edge, items > 8 ? full.data_valid_edge : kPrevious.data_valid_edge);
        EXPECT_EQ(f.enable_active_level,
                  items > 9 ? full.enable_active_level : kPrevious.enable_active_level);
    }
}

// Every prefix of a valid string, cut anywhere, loads without reading past its end; only a
// prefix that has lost part of the tag is foreign.
TEST(SettingsString, StringCutAnywhereNeverReadsPastItsEnd) {
    // Numbers of several digits allow cuts inside a number: "c12.345" cut to "c12.3" is still a
    // valid channel, only another one. The loop therefore checks consistency and not particular
    // values.
    QuobeSPIAnalyzerSettings source;
    Configure(source,
              {Channel(12, 345), CaptureLine(10), CaptureLine(2), Channel(7, 0), 1, 33, 1, 1, 1});
    const std::string text = source.SaveSettingsString();
    const size_t tag_length = std::string("sQuobeSPIAnalyzer").size();
    // Confirms that the tag fills the first 17 characters, on which the expected number of
    // warnings depends.
    ASSERT_EQ(text.compare(0, tag_length, "sQuobeSPIAnalyzer"), 0);

    // Runs from the empty text up to and including the whole one.
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        QuobeSPIAnalyzerSettings s;
        const std::vector<AnalyzerSettingInterface*> controls = s.GetInterfaces();
        const size_t warnings = Load(s, text.substr(0, length)).size();
        // A prefix of 16 characters lacks the last letter of the tag and is foreign; from 17 on
        // the tag is complete, whatever is missing behind it.
        EXPECT_EQ(warnings, length >= tag_length ? 0u : 1u);
        ExpectConsistentAfterLoad(s, controls);
    }
}

}  // namespace
