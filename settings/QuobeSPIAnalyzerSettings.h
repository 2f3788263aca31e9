// The settings record of one analyzer: which captured line carries each SPI line and how
// words are framed on them. The decoder, the frame texts, the exports and the simulator
// read the fields directly.
#pragma once

#include <memory>

#include "host/sdk/AnalyzerSettingInterface.h"
#include "host/sdk/AnalyzerSettings.h"
#include "host/types/AnalyzerTypes.h"

// The clock edge on which data is valid: the leading edge (CPHA = 0) or the trailing edge
// (CPHA = 1).
enum DataValidEdge : S32 { LEADING_EDGE = 0, TRAILING_EDGE = 1 };

class QuobeSPIAnalyzerSettings : public AnalyzerSettings {
  public:
    QuobeSPIAnalyzerSettings();
    ~QuobeSPIAnalyzerSettings() override;

    bool ApplyInterfaceValues() override;
    void LoadSettingsString(const char* settings) override;
    const char* SaveSettingsString() override;

    // Sets the dialog controls from the fields.
    void UpdateInterfacesFromSettings();

    Channel mosi_channel;
    Channel miso_channel;
    Channel clock_channel;
    Channel enable_channel;
    ShiftOrder shift_order;
    U32 bits_per_transfer;
    BitState clock_inactive_level;
    DataValidEdge data_valid_edge;
    BitState enable_active_level;

    std::unique_ptr<AnalyzerSettingInterfaceChannel> mosi_channel_interface;
    std::unique_ptr<AnalyzerSettingInterfaceChannel> miso_channel_interface;
    std::unique_ptr<AnalyzerSettingInterfaceChannel> clock_channel_interface;
    std::unique_ptr<AnalyzerSettingInterfaceChannel> enable_channel_interface;
    std::unique_ptr<AnalyzerSettingInterfaceNumberList> shift_order_interface;
    std::unique_ptr<AnalyzerSettingInterfaceNumberList> bits_per_transfer_interface;
    std::unique_ptr<AnalyzerSettingInterfaceNumberList> clock_inactive_level_interface;
    std::unique_ptr<AnalyzerSettingInterfaceNumberList> data_valid_edge_interface;
    std::unique_ptr<AnalyzerSettingInterfaceNumberList> enable_active_level_interface;

  private:
    // Creates the nine controls from the fields and registers them.
    void BuildInterfaces();
    // ClearChannels, then the four lines with their labels and in-use flags.
    void RegisterChannels(bool mark_used);
};
