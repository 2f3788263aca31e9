// The bits of a frame's `flags` that the analyzer writes and that its readers test: its own
// texts and exports, quobe-spi's outputs and the view.
//
//   flags 0x00  a data frame: data1 the MOSI word, data2 the MISO word
//   flags 0x81  the error frame over an ENABLE-active period that was skipped because the
//               clock was away from its idle level where the period began; it holds no data
#pragma once

#include "host/types/AnalyzerTypes.h"

// Bit 0: the frame holds no data words. Readers tell an error frame from a data frame by it.
inline constexpr U8 kFrameNoDataFlag = 0x01;
// Bit 7: the frame is shown as an error.
inline constexpr U8 kFrameErrorFlag = 0x80;

// The flags of the clock-idle error frame.
inline constexpr U8 kClockIdleErrorFlags = kFrameErrorFlag | kFrameNoDataFlag;
// The one name that the host's outputs (warnings, --frames, --table) give that frame: the
// plug-in's own text for it, which its bubble shows ("Settings mismatch").
inline constexpr const char* kClockIdleErrorName = "settings mismatch";
