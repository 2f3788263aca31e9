// Cursor operations on a line of one million transitions: walking edge to edge, the short
// forward steps of decoding, and jumps far ahead.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/model/CaptureBuilder.h"
#include "host/sdk/AnalyzerChannelData.h"

namespace {

constexpr U64 kEdges = 1'000'000;

// A line whose transitions come every 3 to 9 samples (as a data line's do at 16 MHz).
std::shared_ptr<host::Capture> Line() {
    static std::shared_ptr<host::Capture> capture = [] {
        std::vector<U64> transitions;
        transitions.reserve(kEdges);
        U64 sample = 0;
        for (U64 i = 0; i < kEdges; ++i) transitions.push_back(sample += 3 + (i * 7919) % 7);
        return host::MakeCapture(16'000'000, sample + 100, {{"LINE", BIT_LOW, transitions}});
    }();
    return capture;
}

// Time per transition, shown in seconds with an SI prefix ("5.2n" is 5.2 ns).
void SetPerEdge(benchmark::State& state, U64 edges) {
    state.SetItemsProcessed(static_cast<int64_t>(edges) * state.iterations());
    state.counters["time_per_edge"] = benchmark::Counter(
        static_cast<double>(edges),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AdvanceToNextEdge(benchmark::State& state) {
    const auto capture = Line();
    for (auto _ : state) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        for (U64 i = 0; i < kEdges; ++i) cursor.AdvanceToNextEdge();
        benchmark::DoNotOptimize(cursor.GetSampleNumber());
    }
    SetPerEdge(state, kEdges);
}
BENCHMARK(BM_AdvanceToNextEdge)->Unit(benchmark::kMillisecond);

// What DecodeWord does for each data line: the next edge's sample, then a step to it.
void BM_GetSampleOfNextEdgeThenStep(benchmark::State& state) {
    const auto capture = Line();
    for (auto _ : state) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        for (U64 i = 0; i + 1 < kEdges; ++i) {
            const U64 next = cursor.GetSampleOfNextEdge();
            benchmark::DoNotOptimize(cursor.WouldAdvancingToAbsPositionCauseTransition(next));
            cursor.AdvanceToAbsPosition(next);
        }
        benchmark::DoNotOptimize(cursor.GetBitState());
    }
    SetPerEdge(state, kEdges - 1);
}
BENCHMARK(BM_GetSampleOfNextEdgeThenStep)->Unit(benchmark::kMillisecond);

// Steps of two samples: most pass no transition, as sampling a quiet data line does.
void BM_AdvanceToAbsPositionShortSteps(benchmark::State& state) {
    const auto capture = Line();
    const U64 last = capture->Edges(0).At(kEdges - 1);
    U64 steps = 0;
    for (auto _ : state) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        steps = 0;
        for (U64 s = 2; s < last; s += 2, ++steps) cursor.AdvanceToAbsPosition(s);
        benchmark::DoNotOptimize(cursor.GetBitState());
    }
    state.SetItemsProcessed(static_cast<int64_t>(steps) * state.iterations());
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(steps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceToAbsPositionShortSteps)->Unit(benchmark::kMillisecond);

// Jumps of `range(0)` transitions ahead, then back to the start with a fresh cursor.
void BM_AdvanceToAbsPositionFarAhead(benchmark::State& state) {
    const auto capture = Line();
    const U64 stride = static_cast<U64>(state.range(0));
    std::vector<U64> targets;
    for (U64 i = stride; i < kEdges; i += stride) targets.push_back(capture->Edges(0).At(i) + 1);
    for (auto _ : state) {
        AnalyzerChannelData cursor(*capture, 0, nullptr);
        for (U64 target : targets) benchmark::DoNotOptimize(cursor.AdvanceToAbsPosition(target));
    }
    state.SetItemsProcessed(static_cast<int64_t>(targets.size()) * state.iterations());
    state.counters["time_per_jump"] = benchmark::Counter(
        static_cast<double>(targets.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdvanceToAbsPositionFarAhead)->Arg(100)->Arg(10'000)->Arg(100'000);

}  // namespace
