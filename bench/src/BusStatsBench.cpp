// The figures behind the warnings and the summary (report/BusStats.h), gathered from the
// decoded 10M-sample traffic: its frames and its CLOCK and ENABLE lines, in frames and edges
// per second.
#include <benchmark/benchmark.h>

#include "BenchCaptures.h"
#include "DecodeSetup.h"
#include "host/sdk/AnalyzerResults.h"
#include "report/BusStats.h"

namespace {

constexpr U64 kSamples = 10'000'000;

void BM_BusStats(benchmark::State& state) {
    bench::DecodedTraffic& d = bench::Decoded(kSamples, true);
    AnalyzerResults& results = *d.analyzer.results;
    report::BusSetup setup;
    setup.clock = bench::kClockLine;
    setup.enable = bench::kSelectLine;
    setup.mosi_used = true;
    setup.miso_used = true;
    const U64 frames = results.GetNumFrames();
    const U64 edges = d.capture->Edges(bench::kClockLine).Published() +
                      d.capture->Edges(bench::kSelectLine).Published();
    for (auto _ : state) {
        report::BusStats stats(*d.capture, setup);
        for (U64 i = 0; i < frames; ++i) stats.AddFrame(results.GetFrame(i));
        stats.EndOfCapture();
        benchmark::DoNotOptimize(stats.ClockSpacing().Count());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * iterations, benchmark::Counter::kIsRate);
    state.counters["edges_per_s"] =
        benchmark::Counter(static_cast<double>(edges) * iterations, benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_BusStats)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
