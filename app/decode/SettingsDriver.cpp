/*
 * Operates the analyzer's settings as a user would in a dialog: it finds the line choosers and
 * number lists, sets them from flags or from a saved string, and has the plug-in confirm them.
 * Both ways, Apply and Load, end in ApplyControls, which turns a refusal into a usage error with
 * details read back from the controls. Once the settings are accepted, Bus and the label queries
 * report what they hold. The tables of choosers and lists tie the controls, the flags and the
 * fields of DialogChoice together by position.
 */
#include "app/decode/SettingsDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/ListText.h"
#include "host/sdk/AnalyzerSettingInterface.h"
#include "host/sdk/AnalyzerSettings.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/types/WordWidth.h"

namespace app {

namespace {

// The member pointer lets one loop in Apply read the matching DialogChoice field for whichever
// chooser is at hand.
struct ChooserInfo {
    std::string_view title;  // the chooser's title in the dialog
    const char* flag;
    std::optional<U32> DialogChoice::*line;
};

// The position here is also the index into mChoosers. Bus reads 0 to 3 as MOSI, MISO, Clock and
// Enable, and RefusalDetail takes 0 and 1 for the data lines, so a new order must be carried into
// both.
constexpr std::array<ChooserInfo, 4> kChoosers{{
    {"MOSI", "--mosi", &DialogChoice::mosi},
    {"MISO", "--miso", &DialogChoice::miso},
    {"Clock", "--clock", &DialogChoice::clock},
    {"Enable", "--enable", &DialogChoice::enable},
}};

// A number list has no title here because it is found by its place among the registered lists;
// `what` serves the messages.
struct ListInfo {
    const char* what;
    const char* flag;
    std::optional<S64> DialogChoice::*value;
};

// In the order the plug-in registers its number lists.
constexpr std::array<ListInfo, 5> kLists{{
    {"bit order", "--lsb-first", &DialogChoice::shift_order},
    {"word width", "--bits", &DialogChoice::bits_per_transfer},
    {"clock polarity", "--cpol", &DialogChoice::clock_inactive_level},
    {"clock phase", "--cpha", &DialogChoice::data_valid_edge},
    {"enable polarity", "--enable-active-high", &DialogChoice::enable_active_level},
}};
// Must stay the position of "word width" in kLists.
constexpr std::size_t kWordWidthList = 1;

// Whole numbers go through an integer, so 10000000 is not shown as 1e+07, which "%g" would give.
// The bound of 1e18 keeps the conversion within long long; 0.5 and other fractions take the "%g"
// path.
std::string NumberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// "0 or 1", "1 to 64": the values that a list offers.
std::string Offered(const AnalyzerSettingInterfaceNumberList& list) {
    // For more than two values just the ends are named, which describes the list well as long as
    // it ascends without gaps.
    const U32 count = list.GetListboxNumbersCount();
    if (count == 0) return "nothing";
    const std::string first = NumberText(list.GetListboxNumber(0));
    const std::string last = NumberText(list.GetListboxNumber(count - 1));
    if (count == 1) return first;
    return first + (count == 2 ? " or " : " to ") + last;
}

// "1 field", "8 fields"
std::string FieldCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " field" : " fields");
}

// A field as a message quotes it: long ones are cut short.
std::string Shortened(const std::string& field) {
    constexpr std::size_t kShown = 40;
    return field.size() <= kShown ? field : field.substr(0, kShown) + "...";
}

// Compares doubles exactly, which suits the small whole numbers of these lists. A NaN equals
// nothing and so is not offered.
bool Offers(const AnalyzerSettingInterfaceNumberList& list, double value) {
    for (U32 i = 0; i < list.GetListboxNumbersCount(); ++i) {
        if (list.GetListboxNumber(i) == value) return true;
    }
    return false;
}

}  // namespace

namespace {

// Checked before the reference is bound, since mSettings is a reference and could not be tested
// for null later.
AnalyzerSettings& Present(AnalyzerSettings* settings) {
    if (settings == nullptr) ThrowFailure("the analyzer handed the host no settings");
    return *settings;
}

}  // namespace

std::vector<U32> LinesRead(const AnalyzerSettings& settings) {
    std::vector<U32> lines;
    for (const AnalyzerSettings::RegisteredChannel& registered : settings.GetChannels()) {
        const Channel& channel = *registered.channel;
        if (channel.mDeviceId != CAPTURE_DEVICE_ID) continue;
        if (std::find(lines.begin(), lines.end(), channel.mChannelIndex) == lines.end()) {
            lines.push_back(channel.mChannelIndex);
        }
    }
    return lines;
}

// Choosers are recognized by title, so their order of registration does not matter; number lists
// are taken in order, so theirs does. The type is tested before each cast. A missing chooser or
// too few lists ends construction, so the other methods can use the stored pointers without
// testing them.
SettingsDriver::SettingsDriver(AnalyzerSettings* settings) : mSettings(Present(settings)) {
    std::size_t lists = 0;
    for (AnalyzerSettingInterface* control : mSettings.GetInterfaces()) {
        if (control->GetType() == INTERFACE_CHANNEL) {
            for (std::size_t i = 0; i < kChoosers.size(); ++i) {
                if (kChoosers[i].title == control->GetTitle()) {
                    mChoosers[i] = static_cast<AnalyzerSettingInterfaceChannel*>(control);
                }
            }
        } else if (control->GetType() == INTERFACE_NUMBER_LIST && lists < mLists.size()) {
            // Once mLists is full, further number lists are passed over.
            mLists[lists++] = static_cast<AnalyzerSettingInterfaceNumberList*>(control);
        }
    }
    for (std::size_t i = 0; i < kChoosers.size(); ++i) {
        if (mChoosers[i] == nullptr) {
            ThrowFailure("the analyzer's settings have no \"" + std::string(kChoosers[i].title) +
                         "\" line chooser");
        }
    }
    if (lists != mLists.size()) {
        ThrowFailure("the analyzer's settings have " + std::to_string(lists) +
                     " number lists instead of " + std::to_string(mLists.size()));
    }
}

// An absent line is written as the undefined channel, clearing what the chooser held, whereas an
// absent number leaves its list at the present value. The controls are set one by one, so an error
// partway leaves the earlier ones changed; the plug-in sees the values together in ApplyControls.
void SettingsDriver::Apply(const DialogChoice& choice, const LineRange& lines) {
    for (std::size_t i = 0; i < kChoosers.size(); ++i) {
        const std::optional<U32>& line = choice.*(kChoosers[i].line);
        AnalyzerSettingInterfaceChannel& chooser = *mChoosers[i];
        // Tested before the chooser is set, so that a missing required line is reported with its
        // flag and not by the plug-in.
        if (!line && !chooser.GetSelectionOfNoneIsAllowed()) {
            ThrowUsage(std::string("the ") + std::string(kChoosers[i].title) +
                       " line is required: give " + kChoosers[i].flag);
        }
        chooser.SetChannel(line ? Channel(CAPTURE_DEVICE_ID, *line) : UndefinedChannel());
    }
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        const std::optional<S64>& value = choice.*(kLists[i].value);
        if (!value) continue;
        AnalyzerSettingInterfaceNumberList& list = *mLists[i];
        const auto wanted = static_cast<double>(*value);
        // Checked here so that the message can name the flag and the values offered.
        if (!Offers(list, wanted)) {
            ThrowUsage(std::string(kLists[i].flag) + " " + std::to_string(*value) + ": the " +
                       kLists[i].what + " must be " + Offered(list));
        }
        list.SetNumber(wanted);
    }
    // The empty origin says that the values came from flags, and messages then speak of flags.
    ApplyControls("", lines);
}

// Has the plug-in take over the values that stand in the controls. On refusal its own error text
// comes first, or a general one if it gave none, followed by what RefusalDetail finds in the
// controls, which must still hold the refused values.
void SettingsDriver::ApplyControls(const std::string& origin, const LineRange& lines) {
    if (mSettings.ApplyInterfaceValues()) return;
    std::string text = mSettings.GetErrorText();
    if (text.empty()) text = "the analyzer refused the settings";
    const std::string detail = RefusalDetail(origin, lines);
    if (!detail.empty()) text += " " + detail;
    ThrowUsage(origin.empty() ? text : origin + ": " + text);
}

// What the host sees in the lines that the plug-in refused: the controls that share a line,
// else the absence of both data lines. The flags name the controls, or with a settings
// string their titles.
std::string SettingsDriver::RefusalDetail(const std::string& origin, const LineRange& lines) const {
    const auto control = [&origin](std::size_t i) {
        return origin.empty() ? std::string(kChoosers[i].flag) : std::string(kChoosers[i].title);
    };
    const Channel undefined = UndefinedChannel();
    std::string detail;
    std::array<bool, kChoosers.size()> told{};
    for (std::size_t i = 0; i < kChoosers.size(); ++i) {
        const Channel line = mChoosers[i]->GetChannel();
        if (told[i] || line == undefined) continue;
        std::vector<std::string> sharing{control(i)};
        for (std::size_t j = i + 1; j < kChoosers.size(); ++j) {
            // Compares whole channels: the same index on another device is not the same line.
            if (mChoosers[j]->GetChannel() == line) {
                sharing.push_back(control(j));
                told[j] = true;
            }
        }
        if (sharing.size() < 2) continue;
        std::string where = "line " + std::to_string(line.mChannelIndex);
        // The name is asked for only when there is a name function and the channel is a line of
        // this capture; a loaded string could hold others.
        const std::string name =
            lines.name && line.mDeviceId == CAPTURE_DEVICE_ID && line.mChannelIndex < lines.count
                ? lines.name(line.mChannelIndex)
                : std::string();
        if (!name.empty() && name != std::to_string(line.mChannelIndex)) where += " (" + name + ")";
        if (!detail.empty()) detail += ' ';
        detail += ListText(sharing, "and") +
                  (sharing.size() == 2 ? " are both on " : " are all on ") + where + ".";
    }
    if (!detail.empty()) return detail;
    // Reached when no two choosers share a line; 0 and 1 are MOSI and MISO.
    if (mChoosers[0]->GetChannel() == undefined && mChoosers[1]->GetChannel() == undefined) {
        return origin.empty() ? "Neither --mosi nor --miso is given."
                              : "The settings name neither a MOSI nor a MISO line.";
    }
    // Nothing to add, so the plug-in's own text stands alone.
    return "";
}

// Checks in three stages: how the string was read, then whether the values fit the capture and the
// lists, then the plug-in's own rules. The order matters for the messages, since a field that was
// misread would otherwise show up as a wrong line or number.
void SettingsDriver::Load(const std::string& text, const LineRange& lines,
                          const std::string& origin) {
    {
        // The scope must be open while the string is loaded, as it gathers the warnings and the
        // archive's reading. It is confined to this block, so it does not cover the confirmation
        // below.
        host::DiagnosticsScope scope(false);
        mSettings.LoadSettingsString(text.c_str());
        if (!scope.Warnings().empty()) ThrowUsage(origin + ": " + scope.Warnings().front());
        // The plug-in examines none of its reads; the archive it read with tells whether
        // every field read fully as its kind and whether fields were left over.
        if (scope.LastArchiveReading()) CheckFields(*scope.LastArchiveReading(), origin);
    }
    CheckLoaded(lines, origin);
    // The loaded values stand in the dialog now; confirming them applies the plug-in's own
    // checks (one line for two inputs, no data line) that loading skips.
    ApplyControls(origin, lines);
}

// Fields count from 1, so a fault at field 4 that is missing means that the string ends after 3
// fields. The first fault is reported before leftovers are considered.
void SettingsDriver::CheckFields(const host::ArchiveReading& reading, const std::string& origin) {
    if (reading.first_fault) {
        const host::ArchiveFault& fault = *reading.first_fault;
        const std::string field = "field " + std::to_string(fault.item);
        if (fault.missing) {
            ThrowUsage(origin + ": " + field + " is missing; the string ends after " +
                       FieldCount(fault.item - 1));
        }
        ThrowUsage(origin + ": " + field + ", \"" + Shortened(fault.text) + "\", is not " +
                   fault.expected);
    }
    // With 9 fields read and 2 left, the message says that the string has 11 and the analyzer
    // reads 9.
    if (reading.items_left > 0) {
        ThrowUsage(origin + ": the string has " +
                   FieldCount(reading.items_read + reading.items_left) + "; the analyzer reads " +
                   std::to_string(reading.items_read));
    }
}

// Loading puts values into the controls without the checks that Apply makes, so they are made
// here. Errors name the control's title, as the user gave a string and no flags.
void SettingsDriver::CheckLoaded(const LineRange& lines, const std::string& origin) const {
    const Channel undefined = UndefinedChannel();
    for (std::size_t i = 0; i < kChoosers.size(); ++i) {
        const Channel channel = mChoosers[i]->GetChannel();
        const std::string title(kChoosers[i].title);
        // Tested before the device and the index, which mean nothing for an undefined channel. An
        // optional chooser may stay empty.
        if (channel == undefined) {
            if (!mChoosers[i]->GetSelectionOfNoneIsAllowed()) {
                ThrowUsage(origin + ": the settings name no " + title + " line");
            }
            continue;
        }
        if (channel.mDeviceId != CAPTURE_DEVICE_ID) {
            ThrowUsage(origin + ": the " + title + " line names device " +
                       std::to_string(channel.mDeviceId) + ", not the capture's device " +
                       std::to_string(CAPTURE_DEVICE_ID));
        }
        // Indexes start at 0: with four lines, index 4 is already refused. The description
        // completes the sentence, for example "the capture has 4 lines (0 to 3)".
        if (channel.mChannelIndex >= lines.count) {
            ThrowUsage(origin + ": the " + title + " line is " +
                       std::to_string(channel.mChannelIndex) + ", but " + lines.description);
        }
    }
    for (std::size_t i = 0; i < kLists.size(); ++i) {
        const AnalyzerSettingInterfaceNumberList& list = *mLists[i];
        if (!Offers(list, list.GetNumber())) {
            ThrowUsage(origin + ": the " + kLists[i].what + " " + NumberText(list.GetNumber()) +
                       " is not valid; it must be " + Offered(list));
        }
    }
}

// A null string from the settings becomes an empty one, since std::string must not be built from
// null.
std::string SettingsDriver::Save() {
    const char* text = mSettings.SaveSettingsString();
    return text != nullptr ? text : "";
}

// Goes on past an unused channel, so with a repeated label one used channel is enough.
bool SettingsDriver::LineInUse(const std::string& label) const {
    for (const AnalyzerSettings::RegisteredChannel& line : mSettings.GetChannels()) {
        if (line.label == label && line.is_used) return true;
    }
    return false;
}

report::BusSetup SettingsDriver::Bus() const {
    // The choosers and lists in the order of kChoosers and kLists.
    const auto number = [this](std::size_t list) { return mLists[list]->GetNumber(); };
    // Turns the undefined channel into an empty optional, so that an unset line cannot pass for an
    // index.
    const auto line = [this](std::size_t chooser) -> std::optional<U32> {
        const Channel channel = mChoosers[chooser]->GetChannel();
        if (channel == UndefinedChannel()) return std::nullopt;
        return channel.mChannelIndex;
    };
    report::BusSetup bus;
    bus.mosi_used = line(0).has_value();
    bus.miso_used = line(1).has_value();
    // The clock field holds a plain index, so an unset clock is reported as 0; an unset ENABLE
    // stays empty.
    bus.clock = line(2).value_or(0);
    bus.enable = line(3);
    // The width that decoding uses: the nearest one from 1 to 64.
    bus.bits =
        static_cast<U32>(std::clamp(number(kWordWidthList), static_cast<double>(kMinBitsPerWord),
                                    static_cast<double>(kMaxBitsPerWord)));
    // The lists hold 0 or 1 as doubles. Polarity 1 and phase 1 give a clock that idles high and a
    // trailing edge.
    bus.clock_idle = number(2) != 0 ? BIT_HIGH : BIT_LOW;
    bus.trailing_edge = number(3) != 0;
    bus.enable_active = number(4) != 0 ? BIT_HIGH : BIT_LOW;
    return bus;
}

// Gives the list's number as it stands, not limited to 1 to 64 as Bus().bits is.
U32 SettingsDriver::BitsPerWord() const {
    return static_cast<U32>(mLists[kWordWidthList]->GetNumber());
}

// The first channel in use that equals the given one decides; an unused channel on the same line
// is passed over, and no match gives an empty label.
std::string SettingsDriver::LabelOf(const Channel& channel) const {
    for (const AnalyzerSettings::RegisteredChannel& line : mSettings.GetChannels()) {
        if (line.is_used && line.channel != nullptr && *line.channel == channel) return line.label;
    }
    return "";
}

}  // namespace app
