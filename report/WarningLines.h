// What a decode did not decode, in words: one line per kind of event, with the count and
// the time of the first, for quobe-spi's warnings. No line for clean traffic.
//   the capture begins inside an ENABLE period, which is not decoded (16 sampling edges,
//     up to 2 words); ENABLE stays active until 0.00000750 s; --enable-at-start decodes it
//   2 ENABLE periods were skipped as settings mismatches (error frames): the clock was not
//     at its idle level when ENABLE became active; the first at 0.00012500 s
//   16 of 17 ENABLE periods were skipped as ... ; the first at 0.00002500 s. All 16 began
//     with the clock low, its idle level with --cpol 0 (check --cpol)
//   nothing was decoded: the clock has 0 edges while ENABLE is active and 656 while it is
//     not (check the ENABLE polarity, --enable-active-high)
#pragma once

#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"
#include "report/BusStats.h"

namespace report {

// After EndOfCapture.
std::vector<std::string> WarningLines(const BusStats& stats, U64 trigger_sample, U32 sample_rate);

// The line that tells a kind's first event while the capture is still coming; its count
// follows with WarningLines.
//   the capture begins inside an ENABLE period, which is not decoded (--enable-at-start
//     decodes it; more at the end)
//   an ENABLE period was skipped at 0.00012500 s as a settings mismatch: the clock was not
//     at its idle level when ENABLE became active (an error frame; the count follows at the
//     end)
std::string FirstEventLine(BusEvent event, U64 sample, U64 trigger_sample, U32 sample_rate);

}  // namespace report
