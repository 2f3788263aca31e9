#include "tests/support/RandomBus.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "host/model/CaptureBuilder.h"

namespace test_support {

namespace {

constexpr U32 kMosi = 0, kMiso = 1, kClock = 2, kEnable = 3;
constexpr U32 kRate = 10'000'000;

// The traffic as it is made: each line's level and transitions, and the time.
class Traffic {
  public:
    Traffic(U32 seed, const RandomBusShape& shape) : mRandom(seed), mShape(shape) {}

    U64 Between(U64 low, U64 high) {
        return std::uniform_int_distribution<U64>(low, high)(mRandom);
    }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(mRandom) < p; }

    void Start(U32 line, BitState level) { mLevel[line] = mInitial[line] = level; }
    BitState Level(U32 line) const { return mLevel[line]; }
    // The line changes level at `at`, or at the first sample after its last change.
    U64 Toggle(U32 line, U64 at) {
        std::vector<U64>& edges = mEdges[line];
        if (!edges.empty() && at <= edges.back()) at = edges.back() + 1;
        edges.push_back(at);
        mLevel[line] = Invert(mLevel[line]);
        return at;
    }
    void Set(U32 line, BitState level, U64 at) {
        if (mLevel[line] != level) Toggle(line, at);
    }
    U64 LastEdge(U32 line) const { return mEdges[line].empty() ? 0 : mEdges[line].back(); }

    // A data line takes a random level somewhere after `after`, at `by` at the latest.
    void Data(U32 line, U64 after, U64 by) {
        const BitState level = Chance(0.5) ? BIT_HIGH : BIT_LOW;
        const U64 low = std::max(after + 1, LastEdge(line) + 1);
        Set(line, level, Between(low, std::max(by, low)));
    }
    U64 LastOfAll() const {
        U64 last = 0;
        for (U32 line = 0; line < 4; ++line) last = std::max(last, LastEdge(line));
        return last;
    }

    std::shared_ptr<host::Capture> Finish(U64 count) {
        std::vector<host::LineSpec> lines;
        const char* names[] = {"MOSI", "MISO", "CLK", "CS"};
        for (U32 line = 0; line < 4; ++line)
            lines.push_back({names[line], mInitial[line], mEdges[line]});
        return host::MakeCapture(kRate, count, lines);
    }

    const RandomBusShape& Shape() const { return mShape; }

  private:
    std::mt19937 mRandom;
    RandomBusShape mShape;
    BitState mLevel[4] = {BIT_LOW, BIT_LOW, BIT_LOW, BIT_LOW};
    BitState mInitial[4] = {BIT_LOW, BIT_LOW, BIT_LOW, BIT_LOW};
    std::vector<U64> mEdges[4];
};

// The clock pulses of up to `bits` bits from `t`, with the data lines changing before
// each sampling edge; returns the sample of the last clock edge.
U64 Pulses(Traffic& traffic, const RandomBus& bus, U64 t, U32 bits, U64 half_clock) {
    const BitState active = Invert(bus.cpol);
    for (U32 bit = 0; bit < bits; ++bit) {
        const U64 lead = t + traffic.Between(1, half_clock);
        const U64 trail = lead + traffic.Between(1, half_clock);
        const U64 sampled = bus.cpha ? trail : lead;
        const U64 from = bus.cpha ? lead : t;
        traffic.Data(kMosi, from, sampled);
        traffic.Data(kMiso, from, sampled);
        traffic.Set(kClock, active, lead);
        t = traffic.Toggle(kClock, trail);
    }
    return t;
}

U64 Gap(Traffic& traffic) {
    const U64 wide = traffic.Shape().gap;
    if (traffic.Chance(0.15)) return 1;
    if (traffic.Chance(0.12)) return 2;
    if (traffic.Chance(0.08)) return 3;
    if (traffic.Chance(0.4)) return traffic.Between(4, 40);
    return traffic.Between(std::max<U64>(wide / 2, 1), std::max<U64>(wide * 2, 2));
}

}  // namespace

std::vector<std::string> RandomBus::Flags() const {
    std::vector<std::string> flags{"--clock",  "2",
                                   "--enable", "3",
                                   "--cpol",   cpol == BIT_HIGH ? "1" : "0",
                                   "--cpha",   cpha ? "1" : "0",
                                   "--bits",   std::to_string(bits)};
    if (lsb_first) flags.push_back("--lsb-first");
    if (enable_active_high) flags.push_back("--enable-active-high");
    return flags;
}

BitState RandomBus::ClockLevelAt(U64 sample) const {
    const host::EdgeStore& edges = capture->Edges(kClock);
    const U64 count = edges.CountThrough(sample, edges.Published());
    return (count & 1) != 0 ? Invert(capture->InitialLevel(kClock)) : capture->InitialLevel(kClock);
}

std::vector<U64> RandomBus::SplitsFrom(U64 first, U64 min_samples, bool enable_at_start) const {
    std::vector<U64> splits;
    U64 start = first;
    // The last period's split waits on what follows it in the file: left out.
    for (size_t i = 0; i + 1 < periods.size(); ++i) {
        const BusPeriod& period = periods[i];
        if (period.end <= first) continue;
        // A period under way where the capture begins is skipped whole, unless it is
        // decoded from there: then it is tested at `first`.
        bool idle = period.begin <= first || period.began_idle;
        if (enable_at_start && period.begin <= first) idle = ClockLevelAt(first) == cpol;
        const U64 split = period.end + 1;
        if (idle && split < periods[i + 1].begin && split - start >= min_samples) {
            splits.push_back(split);
            start = split;
        }
    }
    return splits;
}

std::vector<U32> SeedsToRun(U32 count) {
    U32 first = 1;
    if (const char* given = std::getenv("QUOBE_SEGMENT_SEEDS")) {
        const std::string text = given;
        count = static_cast<U32>(std::stoul(text));
        const size_t comma = text.find(',');
        if (comma != std::string::npos)
            first = static_cast<U32>(std::stoul(text.substr(comma + 1)));
    }
    std::vector<U32> seeds;
    for (U32 i = 0; i < count; ++i) seeds.push_back(first + i);
    return seeds;
}

RandomBus MakeRandomBus(U32 seed, const RandomBusShape& shape) {
    Traffic traffic(seed, shape);
    RandomBus bus;
    bus.seed = seed;
    bus.cpol = traffic.Chance(0.5) ? BIT_HIGH : BIT_LOW;
    bus.cpha = traffic.Chance(0.5);
    bus.bits = traffic.Chance(0.5) ? 8 : static_cast<U32>(traffic.Between(1, 16));
    bus.lsb_first = traffic.Chance(0.3);
    bus.enable_active_high = traffic.Chance(0.3);
    const BitState active = bus.enable_active_high ? BIT_HIGH : BIT_LOW;
    const bool starts_inside = traffic.Chance(0.15);
    // Half of those begin with the clock away from its idle level too.
    const bool starts_away = starts_inside && traffic.Chance(0.5);
    traffic.Start(kMosi, BIT_LOW);
    traffic.Start(kMiso, BIT_HIGH);
    traffic.Start(kClock, starts_away ? Invert(bus.cpol) : bus.cpol);
    traffic.Start(kEnable, starts_inside ? active : Invert(active));

    U64 t = 5;
    const U32 periods = static_cast<U32>(traffic.Between(shape.periods / 2, shape.periods));
    bool clock_stopped = false;
    for (U32 p = 0; p < periods; ++p) {
        BusPeriod period;
        const bool error =
            p == 0 && starts_inside ? starts_away : !clock_stopped && traffic.Chance(0.18);
        if (p == 0 && starts_inside) period.began_idle = !starts_away;
        if (p > 0 || !starts_inside) {
            const U64 begin = t + Gap(traffic);
            if (error) {
                // Away from idle where the period begins: from somewhere in the gap, or from
                // the very sample ENABLE becomes active.
                traffic.Toggle(kClock, traffic.Chance(0.3) ? begin : traffic.Between(t + 1, begin));
            }
            period.begin = traffic.Toggle(kEnable, begin);
            period.began_idle = traffic.Level(kClock) == bus.cpol;
        }
        t = period.begin;
        if (error) {
            // Back to idle within the period or just after it.
            const U64 back = t + traffic.Between(1, 20);
            traffic.Toggle(kClock, back);
            t = std::max(t, traffic.LastEdge(kClock));
        } else if (!clock_stopped) {
            const bool long_period = traffic.Chance(0.04);
            const U32 words = long_period ? static_cast<U32>(traffic.Between(20, 80))
                                          : static_cast<U32>(traffic.Between(0, 3));
            const U64 half = long_period ? shape.half_clock * 50 : shape.half_clock;
            for (U32 w = 0; w < words; ++w) {
                // A word that ENABLE cuts short ends the period.
                const bool cut = traffic.Chance(0.08);
                const U32 bits =
                    cut ? static_cast<U32>(traffic.Between(0, bus.bits - 1)) : bus.bits;
                t = Pulses(traffic, bus, t, bits, half);
                if (cut) break;
            }
            if (p + 5 >= periods && traffic.Chance(0.1)) {
                // The clock stops for good, away from idle, and ENABLE goes on.
                t = traffic.Toggle(kClock, t + traffic.Between(1, 3));
                clock_stopped = true;
            }
        }
        // ENABLE ends on the last clock edge, or after it.
        const U64 after = traffic.Chance(0.2) ? 0 : traffic.Between(1, 6);
        if (after == 0 && traffic.LastEdge(kClock) == t && t > period.begin) {
            period.end = traffic.Toggle(kEnable, t);
        } else {
            period.end = traffic.Toggle(kEnable, t + std::max<U64>(after, 1));
        }
        t = period.end;
        bus.periods.push_back(period);
        // The data lines change in gaps too.
        if (traffic.Chance(0.3)) traffic.Data(kMosi, t, t + 3);
    }
    if (traffic.Chance(0.15)) {
        // The capture ends inside a period.
        const U64 begin = traffic.Toggle(kEnable, t + Gap(traffic));
        const bool idle = traffic.Level(kClock) == bus.cpol;
        if (!clock_stopped) Pulses(traffic, bus, begin, bus.bits + 3, shape.half_clock);
        bus.periods.push_back({begin, traffic.LastOfAll() + 1, idle});
    }
    const U64 count = traffic.LastOfAll() + traffic.Between(2, 40);
    bus.capture = traffic.Finish(count);
    return bus;
}

}  // namespace test_support
