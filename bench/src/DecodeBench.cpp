// The real plug-in decoding SPI traffic on the real host layer, from an in-memory capture:
// transitions and words per second, and the memory that the line model and the results
// store take per transition and per frame. With the markers kept (as for a display) and
// without (as `decode` runs it: nothing reads them).
#include <benchmark/benchmark.h>

#include "BenchCaptures.h"
#include "DecodeSetup.h"
#include "host/run/Session.h"
#include "host/sdk/AnalyzerResults.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace {

void BM_DecodeWord(benchmark::State& state) {
    const U64 samples = static_cast<U64>(state.range(0));
    host::ResultsMode mode;
    mode.keep_markers = state.range(1) != 0;
    const auto capture = bench::SpiCapture(samples);
    const U64 edges = bench::EdgeCount(*capture);
    U64 frames = 0;
    U64 results_bytes = 0;
    for (auto _ : state) {
        QuobeSPIAnalyzer analyzer;
        bench::UseTrafficLines(analyzer, true);
        host::Session session(analyzer);
        session.SetResultsMode(mode);
        session.SetCapture(capture);
        if (!session.Run()) state.SkipWithError("the decoder did not reach the end");
        frames = analyzer.results->GetNumFrames();
        results_bytes = analyzer.results->BytesUsed();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["edges_per_s"] =
        benchmark::Counter(static_cast<double>(edges) * runs, benchmark::Counter::kIsRate);
    state.counters["words_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * runs, benchmark::Counter::kIsRate);
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["capture_bytes_per_edge"] =
        static_cast<double>(capture->BytesUsed()) / static_cast<double>(edges);
    state.counters["results_bytes_per_frame"] =
        static_cast<double>(results_bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_DecodeWord)
    ->ArgNames({"samples", "markers"})
    ->Args({10'000'000, 1})
    ->Args({100'000'000, 1})
    ->Args({100'000'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The line model's memory alone, as it grows with the capture: bytes per transition.
void BM_CaptureMemory(benchmark::State& state) {
    const U64 samples = static_cast<U64>(state.range(0));
    std::shared_ptr<host::Capture> capture;
    for (auto _ : state) capture = bench::SpiCapture(samples);
    const U64 edges = bench::EdgeCount(*capture);
    state.counters["edges"] = static_cast<double>(edges);
    state.counters["bytes_per_edge"] =
        static_cast<double>(capture->BytesUsed()) / static_cast<double>(edges);
    state.counters["bytes_per_sample"] =
        static_cast<double>(capture->BytesUsed()) / static_cast<double>(samples);
}
BENCHMARK(BM_CaptureMemory)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
