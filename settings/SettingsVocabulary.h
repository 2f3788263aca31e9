// The constant texts of the settings record: the four SPI lines with their labels and
// choosers, the entries of the five number lists, the refusal messages, the export option
// and the tag of the settings string. Everything that lists the four lines walks
// kSpiLines, so the order MOSI, MISO, CLOCK, ENABLE is kept in one place.
#pragma once

#include <array>
#include <memory>

#include "host/sdk/AnalyzerSettingInterface.h"
#include "host/types/AnalyzerTypes.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace settings_tables {

struct SpiLine {
    Channel QuobeSPIAnalyzerSettings::*channel;
    std::unique_ptr<AnalyzerSettingInterfaceChannel> QuobeSPIAnalyzerSettings::*chooser;
    const char* label;  // registered with the host
    const char* title;  // of the chooser in the dialog
    const char* tooltip;
    bool none_allowed;
};

inline constexpr std::array<SpiLine, 4> kSpiLines = {{
    {&QuobeSPIAnalyzerSettings::mosi_channel, &QuobeSPIAnalyzerSettings::mosi_channel_interface,
     "MOSI", "MOSI", "Master Out, Slave In", true},
    {&QuobeSPIAnalyzerSettings::miso_channel, &QuobeSPIAnalyzerSettings::miso_channel_interface,
     "MISO", "MISO", "Master In, Slave Out", true},
    {&QuobeSPIAnalyzerSettings::clock_channel, &QuobeSPIAnalyzerSettings::clock_channel_interface,
     "CLOCK", "Clock", "Clock (CLK)", false},
    {&QuobeSPIAnalyzerSettings::enable_channel, &QuobeSPIAnalyzerSettings::enable_channel_interface,
     "ENABLE", "Enable", "Enable (SS, Slave Select)", true},
}};

// One entry of a drop-down list.
struct NumberEntry {
    double value;
    const char* name;
    const char* tooltip;
};

inline constexpr std::array<NumberEntry, 2> kShiftOrderEntries = {{
    {0, "Most Significant Bit First (Standard)", ""},
    {1, "Least Significant Bit First", ""},
}};

inline constexpr std::array<NumberEntry, 2> kClockInactiveLevelEntries = {{
    {0, "Clock is Low when inactive (CPOL = 0)", "CPOL = 0 (Clock Polarity)"},
    {1, "Clock is High when inactive (CPOL = 1)", "CPOL = 1 (Clock Polarity)"},
}};

inline constexpr std::array<NumberEntry, 2> kDataValidEdgeEntries = {{
    {0, "Data is Valid on Clock Leading Edge (CPHA = 0)", "CPHA = 0 (Clock Phase)"},
    {1, "Data is Valid on Clock Trailing Edge (CPHA = 1)", "CPHA = 1 (Clock Phase)"},
}};

inline constexpr std::array<NumberEntry, 2> kEnableActiveLevelEntries = {{
    {0, "Enable line is Active Low (Standard)", ""},
    {1, "Enable line is Active High", ""},
}};

// The word-width list is generated, one entry per width the host handles (host/types/WordWidth.h):
// "1 Bits per Transfer" ... "64 Bits per Transfer", the standard width marked.
inline constexpr U32 kStandardBitsPerTransfer = 8;
inline constexpr const char* kBitsPerTransferSuffix = " Bits per Transfer";
inline constexpr const char* kStandardMark = " (Standard)";

// Number lists carry their texts in their entries only.
inline constexpr const char* kNumberListTitle = "";
inline constexpr const char* kNumberListTooltip = "";

inline constexpr const char* kChannelsOverlapError =
    "Please select different channels for each input.";
inline constexpr const char* kNoDataLineError =
    "Please select at least one input for either MISO or MOSI.";

inline constexpr U32 kExportOptionId = 0;
inline constexpr const char* kExportOptionText = "Export as text/csv file";
struct ExportExtension {
    const char* description;
    const char* extension;
};
inline constexpr std::array<ExportExtension, 2> kExportExtensions = {{
    {"text", "txt"},
    {"csv", "csv"},
}};

inline constexpr const char* kSettingsTag = "QuobeSPIAnalyzer";
inline constexpr const char* kForeignSettingsMessage =
    "QuobeSPIAnalyzer: Provided with a settings string that doesn't belong to us;";

}  // namespace settings_tables
