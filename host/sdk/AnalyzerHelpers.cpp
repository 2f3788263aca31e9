// Channel checks, warnings and simulation scaling of AnalyzerHelpers.
#include "host/sdk/AnalyzerHelpers.h"

#include <cstdio>
#include <limits>

#include "host/sdk/HostDiagnostics.h"
#include "host/types/WideInt.h"

// Compares each defined channel with those after it, so a pair is tested once. A null array or
// fewer than two channels gives false.
bool AnalyzerHelpers::DoChannelsOverlap(const Channel* channel_array, U32 num_channels) {
    if (channel_array == nullptr) return false;
    const Channel undefined = UndefinedChannel();
    for (U32 i = 0; i < num_channels; ++i) {
        // Several unset lines may all be undefined, and they must not count as a clash.
        if (channel_array[i] == undefined) continue;
        for (U32 j = i + 1; j < num_channels; ++j) {
            if (channel_array[i] == channel_array[j]) return true;
        }
    }
    return false;
}

void AnalyzerHelpers::Assert(const char* message) {
    const char* text = message ? message : "";
    // Without a scope the text goes to standard error; with one it is recorded, and printed only
    // if the scope echoes.
    host::DiagnosticsScope* scope = host::DiagnosticsScope::Current();
    if (scope != nullptr) scope->AddWarning(text);
    if (scope == nullptr || scope->EchoWarnings()) std::fprintf(stderr, "warning: %s\n", text);
}

U64 AnalyzerHelpers::AdjustSimulationTargetSample(U64 target_sample, U32 sample_rate,
                                                  U32 simulation_sample_rate) {
    if (sample_rate == 0) return target_sample;
    // The 128-bit product cannot overflow, and multiplying first keeps precision: 1005 at 100 MHz
    // becomes 100 at 10 MHz, the fraction dropped.
    const U128 scaled = static_cast<U128>(target_sample) * simulation_sample_rate / sample_rate;
    constexpr U64 kMax = std::numeric_limits<U64>::max();
    return scaled > kMax ? kMax : static_cast<U64>(scaled);
}
