// The plug-in's results: the host stores the frames, packets and markers; this class
// supplies the texts shown for them and writes the export files.
#pragma once

#include "host/sdk/AnalyzerResults.h"
#include "host/types/AnalyzerTypes.h"

class QuobeSPIAnalyzer;
class QuobeSPIAnalyzerSettings;

class QuobeSPIAnalyzerResults : public AnalyzerResults {
  public:
    QuobeSPIAnalyzerResults(QuobeSPIAnalyzer* analyzer, QuobeSPIAnalyzerSettings* settings);
    ~QuobeSPIAnalyzerResults() override;

    void BuildBubbleText(U64 frame_index, const Channel& channel,
                         DisplayBase display_base) override;
    void WriteExportFile(const char* file_name, DisplayBase display_base,
                         U32 export_option_id) override;
    void BuildFrameTabularText(U64 frame_index, DisplayBase display_base) override;
    void BuildPacketTabularText(U64 packet_id, DisplayBase display_base) override;
    void BuildTransactionTabularText(U64 transaction_id, DisplayBase display_base) override;

    // The comma-separated form of the export, used when a data line is not in use.
    void WriteCsvExportFile(const char* file_name, DisplayBase display_base);

    QuobeSPIAnalyzerSettings* settings;
    QuobeSPIAnalyzer* analyzer;
};
