// Reading capture files into the line model: sigrok sessions and VCD, in samples and in
// file bytes per second; and a window of a session, which keeps the transitions inside it
// only and stops reading after it.
#include <benchmark/benchmark.h>

#include "BenchCaptures.h"
#include "capture/CaptureReader.h"

namespace {

void Read(benchmark::State& state, const std::string& extension) {
    const U64 samples = static_cast<U64>(state.range(0));
    const std::string& path = bench::SpiCaptureFile(samples, extension);
    // A VCD's time unit at 16 MHz is 100 ps: it is read back at the capture's rate.
    capture::ReadOptions options;
    if (extension == ".vcd") options.rate = bench::kBenchSampleRate;
    U64 edges = 0;
    for (auto _ : state) {
        const auto capture = capture::ReadCapture(path, options);
        if (capture->SampleCount() != samples) state.SkipWithError("wrong sample count");
        edges = bench::EdgeCount(*capture);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(samples) * runs, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bench::FileSize(path)) * state.iterations());
    state.counters["file_bytes"] = static_cast<double>(bench::FileSize(path));
    state.counters["edges"] = static_cast<double>(edges);
}

void BM_ReadSigrok(benchmark::State& state) {
    Read(state, ".sr");
}
BENCHMARK(BM_ReadSigrok)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadVcd(benchmark::State& state) {
    Read(state, ".vcd");
}
BENCHMARK(BM_ReadVcd)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window runs from tenth range(0) to the end of tenth range(1) - 1 of the capture.
void BM_ReadSigrokWindow(benchmark::State& state) {
    constexpr U64 kSamples = 10'000'000;
    constexpr U64 kTenth = kSamples / 10;
    const std::string& path = bench::SpiCaptureFile(kSamples, ".sr");
    const host::SampleBounds bounds{kTenth * static_cast<U64>(state.range(0)),
                                    kTenth * static_cast<U64>(state.range(1)) - 1};
    capture::ReadOptions options;
    options.bounds = [bounds](const host::Capture&) { return std::optional(bounds); };
    U64 edges = 0;
    for (auto _ : state) {
        const auto capture = capture::ReadCapture(path, options);
        if (capture->SampleCount() != bounds.last + 1) state.SkipWithError("wrong sample count");
        edges = bench::EdgeCount(*capture);
    }
    state.counters["edges_kept"] = static_cast<double>(edges);
}
BENCHMARK(BM_ReadSigrokWindow)
    ->Args({0, 10})
    ->Args({9, 10})
    ->Args({0, 1})
    ->Args({5, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
