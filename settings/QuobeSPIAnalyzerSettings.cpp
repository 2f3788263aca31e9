#include "settings/QuobeSPIAnalyzerSettings.h"

#include "settings/SettingsVocabulary.h"

QuobeSPIAnalyzerSettings::QuobeSPIAnalyzerSettings()
    : AnalyzerSettings(),
      mosi_channel(UndefinedChannel()),
      miso_channel(UndefinedChannel()),
      clock_channel(UndefinedChannel()),
      enable_channel(UndefinedChannel()),
      shift_order(MSB_FIRST),
      bits_per_transfer(settings_tables::kStandardBitsPerTransfer),
      clock_inactive_level(BIT_LOW),
      data_valid_edge(LEADING_EDGE),
      enable_active_level(BIT_LOW) {
    BuildInterfaces();

    AddExportOption(settings_tables::kExportOptionId, settings_tables::kExportOptionText);
    for (const settings_tables::ExportExtension& extension : settings_tables::kExportExtensions) {
        AddExportExtension(settings_tables::kExportOptionId, extension.description,
                           extension.extension);
    }

    RegisterChannels(false);
}

// The controls are declared in dialog order, so the members' own destruction deletes them
// in reverse order (the enable-polarity list first, the MOSI chooser last), then the
// channels in reverse order, then the base.
QuobeSPIAnalyzerSettings::~QuobeSPIAnalyzerSettings() = default;

void QuobeSPIAnalyzerSettings::RegisterChannels(bool mark_used) {
    const Channel undefined = UndefinedChannel();
    ClearChannels();
    for (const settings_tables::SpiLine& line : settings_tables::kSpiLines) {
        Channel& channel = this->*line.channel;
        AddChannel(channel, line.label, mark_used && channel != undefined);
    }
}
