// Helpers that the host offers its plug-ins: number and time texts, channel checks,
// warnings, export files and simulation scaling.
#pragma once

#include "host/types/AnalyzerTypes.h"

class AnalyzerHelpers {
  public:
    // Number text of `number` in `display_base` for a word of `num_data_bits` bits:
    //   Hexadecimal 0x4C (upper case, ceil(bits/4) digits), Decimal 76, Binary 0b01001100,
    //   ASCII L (printable 0x20..0x7E other than the comma, else the hexadecimal form),
    //   AsciiHex "L (0x4C)". Never a comma or a line feed; always terminated, never past
    //   `result_string_max_length` bytes.
    static void GetNumberString(U64 number, DisplayBase display_base, U32 num_data_bits,
                                char* result_string, U32 result_string_max_length);
    // (sample - trigger_sample) / sample_rate_hz seconds with ceil(log10(rate)) decimals,
    // rounded to the nearest (halves away from zero), "-" before the trigger:
    //   sample 12345 at 100 MHz -> 0.00012345
    static void GetTimeString(U64 sample, U64 trigger_sample, U32 sample_rate_hz,
                              char* result_string, U32 result_string_max_length);
    // True when two channels other than the undefined channel are equal.
    static bool DoChannelsOverlap(const Channel* channel_array, U32 num_channels);
    // Writes "warning: " and the message to standard error and returns.
    static void Assert(const char* message);

    // Export files. The target is written through a temporary file beside it and renamed
    // over it by EndFile, so a failed export never leaves a half-written file in place of
    // a good one; a target that is not a regular file is written directly; "-" is standard
    // output. Failures are recorded by the host (see host/sdk/HostDiagnostics.h).
    static void* StartFile(const char* file_name, bool is_binary = false);
    static void AppendToFile(const U8* data, U32 data_length, void* file);
    static void EndFile(void* file);

    // `target_sample` at `sample_rate` expressed at `simulation_sample_rate`.
    static U64 AdjustSimulationTargetSample(U64 target_sample, U32 sample_rate,
                                            U32 simulation_sample_rate);
};
