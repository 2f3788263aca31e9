// The dialog controls of the settings record: building them, taking the user's choices over
// with validation, and setting them from the record.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "host/sdk/AnalyzerHelpers.h"
#include "host/types/WordWidth.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "settings/SettingsVocabulary.h"

namespace {

using settings_tables::NumberEntry;

// Entries are added in table order and the current value is set last, when the list already holds
// its choices. BuildInterfaces uses this for the four lists other than the word width.
void FillNumberList(AnalyzerSettingInterfaceNumberList& list, std::span<const NumberEntry> entries,
                    double value) {
    list.SetTitleAndTooltip(settings_tables::kNumberListTitle, settings_tables::kNumberListTooltip);
    for (const NumberEntry& entry : entries) list.AddNumber(entry.value, entry.name, entry.tooltip);
    list.SetNumber(value);
}

// The word-width list has no table: its entries are generated, one for each width from
// kMinBitsPerWord to kMaxBitsPerWord, both ends included.
void FillWordWidthList(AnalyzerSettingInterfaceNumberList& list, double value) {
    list.SetTitleAndTooltip(settings_tables::kNumberListTitle, settings_tables::kNumberListTooltip);
    for (U32 bits = kMinBitsPerWord; bits <= kMaxBitsPerWord; ++bits) {
        // The list keeps its own copy of the name.
        std::string name = std::to_string(bits) + settings_tables::kBitsPerTransferSuffix;
        // The constructor starts bits_per_transfer at this same constant, so the marked entry is
        // the one a new record selects.
        if (bits == settings_tables::kStandardBitsPerTransfer)
            name += settings_tables::kStandardMark;
        list.AddNumber(static_cast<double>(bits), name.c_str(), "");
    }
    list.SetNumber(value);
}

// The lists show the word width as an unsigned number and the other fields as signed ones.
double UnsignedListValue(U32 field) {
    // A double holds every 32-bit integer exactly, so the number set in the list equals the field.
    return static_cast<double>(field);
}
template <typename Field>
double SignedListValue(Field field) {
    // Going through S32 makes a field with all 32 bits set read as -1.0; FieldValue turns -1.0
    // back into the same 32 bits.
    return static_cast<double>(static_cast<S32>(field));
}

// A list's value truncated toward zero to a 64-bit integer, of which the low 32 bits are
// kept. The lists offer only small whole numbers; a value beyond the 64-bit range is taken
// as the nearest end of it and NaN as 0, so that no value can make the conversion undefined.
U32 FieldValue(double value) {
    // 2^63 is exact as a double but INT64_MAX is not, so the upper test is >= against 2^63. The
    // lower test is a strict <, because -2^63 itself still fits in 64 bits.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    S64 truncated = 0;
    // NaN compares false with both limits and would otherwise fall through to the cast.
    if (std::isnan(value)) {
        truncated = 0;
    } else if (value >= kTwoTo63) {
        truncated = INT64_MAX;
    } else if (value < -kTwoTo63) {
        truncated = INT64_MIN;
    } else {
        truncated = static_cast<S64>(value);
    }
    // Unsigned narrowing keeps the value modulo 2^32: 8.9 gives 8, -1.0 gives 0xFFFFFFFF, and
    // INT64_MIN gives 0.
    return static_cast<U32>(static_cast<U64>(truncated));
}

}  // namespace

// Runs in the constructor once the fields have their starting values, since each control is preset
// from its field. The unique_ptr members own the controls while AddInterface gets raw pointers, so
// a second call would destroy controls already registered.
void QuobeSPIAnalyzerSettings::BuildInterfaces() {
    for (const settings_tables::SpiLine& line : settings_tables::kSpiLines) {
        // A reference to the member itself, so the reset below stores the new chooser in the
        // record.
        auto& chooser = this->*line.chooser;
        chooser.reset(new AnalyzerSettingInterfaceChannel());
        chooser->SetTitleAndTooltip(line.title, line.tooltip);
        chooser->SetChannel(this->*line.channel);
        if (line.none_allowed) chooser->SetSelectionOfNoneIsAllowed(true);
    }

    shift_order_interface.reset(new AnalyzerSettingInterfaceNumberList());
    FillNumberList(*shift_order_interface, settings_tables::kShiftOrderEntries,
                   SignedListValue(shift_order));
    bits_per_transfer_interface.reset(new AnalyzerSettingInterfaceNumberList());
    FillWordWidthList(*bits_per_transfer_interface, UnsignedListValue(bits_per_transfer));
    clock_inactive_level_interface.reset(new AnalyzerSettingInterfaceNumberList());
    FillNumberList(*clock_inactive_level_interface, settings_tables::kClockInactiveLevelEntries,
                   SignedListValue(clock_inactive_level));
    data_valid_edge_interface.reset(new AnalyzerSettingInterfaceNumberList());
    FillNumberList(*data_valid_edge_interface, settings_tables::kDataValidEdgeEntries,
                   SignedListValue(data_valid_edge));
    enable_active_level_interface.reset(new AnalyzerSettingInterfaceNumberList());
    FillNumberList(*enable_active_level_interface, settings_tables::kEnableActiveLevelEntries,
                   SignedListValue(enable_active_level));

    // Registered in dialog order, which is also the order in which the header declares the
    // members.
    const std::array<AnalyzerSettingInterface*, 9> controls = {
        mosi_channel_interface.get(),         miso_channel_interface.get(),
        clock_channel_interface.get(),        enable_channel_interface.get(),
        shift_order_interface.get(),          bits_per_transfer_interface.get(),
        clock_inactive_level_interface.get(), data_valid_edge_interface.get(),
        enable_active_level_interface.get(),
    };
    for (AnalyzerSettingInterface* control : controls) AddInterface(control);
}

// Both checks work on local copies of the chosen channels, so a false return leaves every field
// and the channel registration as they were, with only the error text set.
bool QuobeSPIAnalyzerSettings::ApplyInterfaceValues() {
    std::array<Channel, settings_tables::kSpiLines.size()> chosen;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        chosen[i] = (this->*settings_tables::kSpiLines[i].chooser)->GetChannel();
    }
    // Indexes 0 and 1 depend on kSpiLines listing MOSI first and MISO second.
    const Channel& mosi = chosen[0];
    const Channel& miso = chosen[1];

    // Unassigned lines go to the host's check too; it decides whether they conflict.
    if (AnalyzerHelpers::DoChannelsOverlap(chosen.data(), static_cast<U32>(chosen.size()))) {
        SetErrorText(settings_tables::kChannelsOverlapError);
        return false;
    }
    const Channel undefined = UndefinedChannel();
    // One data line is enough: with MOSI assigned and MISO unassigned the settings are accepted,
    // and WriteExportFile then takes the comma-separated form.
    if (mosi == undefined && miso == undefined) {
        SetErrorText(settings_tables::kNoDataLineError);
        return false;
    }

    // From here on nothing can reject the choices, so the record is overwritten.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        this->*settings_tables::kSpiLines[i].channel = chosen[i];
    }

    shift_order = static_cast<ShiftOrder>(FieldValue(shift_order_interface->GetNumber()));
    bits_per_transfer = FieldValue(bits_per_transfer_interface->GetNumber());
    clock_inactive_level =
        static_cast<BitState>(FieldValue(clock_inactive_level_interface->GetNumber()));
    data_valid_edge =
        static_cast<DataValidEdge>(FieldValue(data_valid_edge_interface->GetNumber()));
    enable_active_level =
        static_cast<BitState>(FieldValue(enable_active_level_interface->GetNumber()));

    // Must follow the channel assignments, because it reads the fields; true marks each assigned
    // line as in use.
    RegisterChannels(true);
    return true;
}

// The opposite direction to ApplyInterfaceValues, without its checks. It only sets values on the
// controls that BuildInterfaces made, leaving the list entries and the registration alone.
void QuobeSPIAnalyzerSettings::UpdateInterfacesFromSettings() {
    for (const settings_tables::SpiLine& line : settings_tables::kSpiLines) {
        (this->*line.chooser)->SetChannel(this->*line.channel);
    }
    shift_order_interface->SetNumber(SignedListValue(shift_order));
    bits_per_transfer_interface->SetNumber(UnsignedListValue(bits_per_transfer));
    clock_inactive_level_interface->SetNumber(SignedListValue(clock_inactive_level));
    data_valid_edge_interface->SetNumber(SignedListValue(data_valid_edge));
    enable_active_level_interface->SetNumber(SignedListValue(enable_active_level));
}
