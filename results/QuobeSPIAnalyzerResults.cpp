// Construction of the results object and the texts that the host shows beside frames and in
// its table. The exports live in CsvExport.cpp and TranscriptExport.cpp.
#include "results/QuobeSPIAnalyzerResults.h"

#include <string>

#include "host/types/FrameFlags.h"
#include "results/TextBuffer.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace {

constexpr const char* kErrorTexts[] = {
    "Error",
    "Settings mismatch",
    "The initial (idle) state of the CLK line does not match the settings.",
};

constexpr const char* kNotSupported = "not supported";

bool InUse(const Channel& channel) {
    return channel != UndefinedChannel();
}

}  // namespace

QuobeSPIAnalyzerResults::QuobeSPIAnalyzerResults(QuobeSPIAnalyzer* owner,
                                                 QuobeSPIAnalyzerSettings* owner_settings)
    : AnalyzerResults(), settings(owner_settings), analyzer(owner) {}

// Neither the settings record nor the analyzer belongs to this object.
QuobeSPIAnalyzerResults::~QuobeSPIAnalyzerResults() = default;

void QuobeSPIAnalyzerResults::BuildBubbleText(U64 frame_index, const Channel& channel,
                                              DisplayBase display_base) {
    ClearResultStrings();
    const Frame frame = GetFrame(frame_index);

    if ((frame.flags & kFrameNoDataFlag) != 0) {
        for (const char* text : kErrorTexts) AddResultString(text);
        return;
    }

    // Every line other than MOSI shows the MISO word.
    const U64 word = channel == settings->mosi_channel ? frame.data1 : frame.data2;
    results::TextBuffer number{};
    results::FormatNumber(word, display_base, settings->bits_per_transfer, number);
    AddResultString(number.data());
}

void QuobeSPIAnalyzerResults::BuildFrameTabularText(U64 frame_index, DisplayBase display_base) {
    const Frame frame = GetFrame(frame_index);
    ClearResultStrings();

    const bool mosi_used = InUse(settings->mosi_channel);
    const bool miso_used = InUse(settings->miso_channel);

    // A line not in use keeps an empty text; with neither line in use (a foreign settings
    // string) the table line is "MISO: " alone.
    results::TextBuffer mosi_text{};
    results::TextBuffer miso_text{};
    if (mosi_used) {
        results::FormatNumber(frame.data1, display_base, settings->bits_per_transfer, mosi_text);
    }
    if (miso_used) {
        results::FormatNumber(frame.data2, display_base, settings->bits_per_transfer, miso_text);
    }

    std::string line;
    if (mosi_used) {
        line = "MOSI: ";
        line += mosi_text.data();
        if (miso_used) {
            line += ";  MISO: ";
            line += miso_text.data();
        }
    } else {
        line = "MISO: ";
        line += miso_text.data();
    }
    AddResultString(line.c_str());
}

void QuobeSPIAnalyzerResults::BuildPacketTabularText(U64 /*packet_id*/,
                                                     DisplayBase /*display_base*/) {
    ClearResultStrings();
    AddResultString(kNotSupported);
}

void QuobeSPIAnalyzerResults::BuildTransactionTabularText(U64 /*transaction_id*/,
                                                          DisplayBase /*display_base*/) {
    ClearResultStrings();
    AddResultString(kNotSupported);
}
