// The cost of the window between a capture's writer and the worker's cursors: a writer
// thread appends a clock line and a data line (as a capture reader does) while a cursor pair
// walks them (as a decoder does), with the lines kept whole, kept only ahead of the cursors,
// and kept ahead within a window of a given size. Time per clock edge, and the bytes the
// capture held at the end.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "host/model/Capture.h"
#include "host/sdk/AnalyzerChannelData.h"

namespace {

constexpr U64 kClockEdges = 4'000'000;
constexpr U64 kPublishEvery = 16'384;

using Keeping = host::EdgeStore::Keeping;

// range(0): 0 keeps everything; 1 keeps only what lies ahead of the cursors, with no window;
// otherwise the window in KiB.
void BM_WindowedWalk(benchmark::State& state) {
    const U64 setting = static_cast<U64>(state.range(0));
    U64 held = 0;
    for (auto _ : state) {
        auto capture = std::make_shared<host::Capture>(
            16'000'000, std::vector<host::LineInfo>{{"CLK", BIT_LOW}, {"DATA", BIT_LOW}});
        if (setting != 0) {
            capture->SetKeeping(0, Keeping::AheadOfMarks);
            capture->SetKeeping(1, Keeping::AheadOfMarks);
        }
        if (setting > 1) capture->SetWindow(setting * 1024);
        AnalyzerChannelData clock(*capture, 0, nullptr);
        AnalyzerChannelData data(*capture, 1, nullptr);
        std::thread writer([&] {
            for (U64 i = 1; i <= kClockEdges; ++i) {
                capture->AddTransition(0, 8 * i);
                if (i % 3 != 0) capture->AddTransition(1, 8 * i + 4);
                if (i % kPublishEvery == 0) capture->PublishSamples(8 * i + 5);
            }
            capture->Finish(8 * kClockEdges + 16);
        });
        for (U64 i = 0; i < kClockEdges; ++i) {
            clock.AdvanceToNextEdge();
            data.AdvanceToAbsPosition(clock.GetSampleNumber());
        }
        benchmark::DoNotOptimize(data.GetBitState());
        clock.Detach();
        data.Detach();
        writer.join();
        held = capture->BytesUsed();
    }
    state.SetItemsProcessed(static_cast<int64_t>(kClockEdges) * state.iterations());
    state.counters["time_per_edge"] = benchmark::Counter(
        static_cast<double>(kClockEdges),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_held"] = static_cast<double>(held);
}
BENCHMARK(BM_WindowedWalk)
    ->ArgName("window_kib")
    ->Arg(0)
    ->Arg(1)
    ->Arg(256)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
