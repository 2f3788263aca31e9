// The SPI bus that the decoder and simulation tests set up: which capture line carries
// which SPI line, which lines are in use and how words are framed, written into the
// plug-in's settings record the way a user's choices in the settings dialog end up there.
// Only for test targets that link the plug-in core.
#pragma once

#include "host/types/AnalyzerTypes.h"
#include "settings/QuobeSPIAnalyzerSettings.h"

namespace test_support {

// Capture line indexes of the four SPI lines in the captures the harnesses make, and the
// names those lines carry there.
inline constexpr U32 kMosiLine = 0;
inline constexpr U32 kMisoLine = 1;
inline constexpr U32 kClockLine = 2;
inline constexpr U32 kEnableLine = 3;
inline constexpr const char* kBusLineNames[] = {"MOSI", "MISO", "CLOCK", "ENABLE"};

// Where the four SPI lines are in a capture.
struct LineIndexes {
    U32 mosi = kMosiLine;
    U32 miso = kMisoLine;
    U32 clock = kClockLine;
    U32 enable = kEnableLine;
};

// Which lines are in use and how words are framed.
struct BusOptions {
    bool use_mosi = true;
    bool use_miso = true;
    bool use_enable = true;
    BitState clock_inactive_level = BIT_LOW;
    DataValidEdge data_valid_edge = LEADING_EDGE;
    U32 bits_per_transfer = 8;
    ShiftOrder shift_order = MSB_FIRST;
    BitState enable_active_level = BIT_LOW;
};

// A line not in use is left undefined, as the dialog's "None" leaves it.
inline void ApplyBusOptions(const BusOptions& options, QuobeSPIAnalyzerSettings& settings,
                            const LineIndexes& lines = {}) {
    const auto line = [](bool in_use, U32 index) {
        return in_use ? Channel(CAPTURE_DEVICE_ID, index) : UndefinedChannel();
    };
    settings.mosi_channel = line(options.use_mosi, lines.mosi);
    settings.miso_channel = line(options.use_miso, lines.miso);
    settings.clock_channel = Channel(CAPTURE_DEVICE_ID, lines.clock);
    settings.enable_channel = line(options.use_enable, lines.enable);
    settings.shift_order = options.shift_order;
    settings.bits_per_transfer = options.bits_per_transfer;
    settings.clock_inactive_level = options.clock_inactive_level;
    settings.data_valid_edge = options.data_valid_edge;
    settings.enable_active_level = options.enable_active_level;
}

}  // namespace test_support
