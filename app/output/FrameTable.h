// The host's own table of frames (decode --table), as CSV whatever lines are in use: a
// header, then one row per frame, error frames included. Words are in the display base at
// the word width, empty for a line not in use and for an error frame; the packet is empty
// for a frame in no packet; `Error` names what is wrong with an error frame. Fields are
// quoted as RFC 4180 has it where they hold a comma, a quote or a line break.
//   Time [s],Start,End,Packet ID,MOSI,MISO,Error
//   0.00002575,412,472,0,0x83,0x00,
//   0.00010000,1600,1900,1,,,settings mismatch
//   0.00012000,1920,1980,1,"""",0x00,
#pragma once

#include <string>
#include <string_view>

#include "app/output/FrameContext.h"
#include "host/types/AnalyzerTypes.h"

class AnalyzerResults;

namespace app {

// What the Error column and --frames say of an error frame, by its flags ("settings
// mismatch"); empty for a data frame.
std::string FrameErrorText(U8 flags);

// The header line, with its line feed.
std::string FrameTableHeader();

// One frame's row, without a line feed.
std::string FrameTableRow(AnalyzerResults& results, U64 frame_index, const FrameContext& context,
                          DisplayBase base);

// A field as CSV writes it: as it is, or in double quotes with its quotes doubled.
std::string CsvField(std::string_view text);

}  // namespace app
