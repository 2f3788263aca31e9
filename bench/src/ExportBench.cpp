// The plug-in's exports of a decoded capture: the register transcript (both data lines in
// use) and the comma-separated form (MISO not in use), in lines per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchCaptures.h"
#include "DecodeSetup.h"
#include "host/sdk/AnalyzerResults.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace {

constexpr U64 kSamples = 10'000'000;

U64 CountLines(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    U64 lines = 0;
    if (file == nullptr) return 0;
    for (int c; (c = std::fgetc(file)) != EOF;) lines += c == '\n';
    std::fclose(file);
    return lines;
}

void Export(benchmark::State& state, bool with_miso) {
    AnalyzerResults& results = *bench::Decoded(kSamples, with_miso).analyzer.results;
    // A new file each time, as the app writes it (through a temporary file and its writing
    // thread); the old one is removed outside the timing.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quobe-bench-export-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    results.WriteExportFile(path.c_str(), Hexadecimal, 0);
    const U64 lines = CountLines(path.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
        results.WriteExportFile(path.c_str(), Hexadecimal, 0);
    }
    std::remove(path.c_str());
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["frames"] = static_cast<double>(results.GetNumFrames());
}

void BM_TranscriptExport(benchmark::State& state) {
    Export(state, true);
}
BENCHMARK(BM_TranscriptExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvExport(benchmark::State& state) {
    Export(state, false);
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
