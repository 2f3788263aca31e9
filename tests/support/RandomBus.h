// Random SPI traffic for the tests that hold a decode in segments to one analyzer's: many
// ENABLE periods with what makes a split hard around them. Periods that begin with the
// clock away from its idle level (an error frame that shares the next period's packet),
// gaps of one, two and three samples, clock edges on ENABLE edges, periods with no clock
// edge, words that ENABLE cuts short, periods longer than a segment, a capture that begins
// inside a period and one that ends inside one. The same seed gives the same traffic.
//
//   const RandomBus bus = MakeRandomBus(7, {.gap = 300'000});
//   // bus.capture: MOSI 0, MISO 1, CLK 2, CS 3; bus.Flags(): --clock 2 --enable 3 --cpol ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace test_support {

struct RandomBusShape {
    // The typical gap between two periods, in samples; gaps of a few samples come too.
    U64 gap = 40;
    // The most ENABLE periods.
    U32 periods = 120;
    // The longest half clock period, in samples.
    U64 half_clock = 4;
};

// An ENABLE period as the traffic made it.
struct BusPeriod {
    U64 begin = 0;  // the active edge; 0 for the period under way where the capture begins
    U64 end = 0;    // the inactive edge; the capture's end for a period it cuts short
    // Whether the clock was at its idle level where the period began.
    bool began_idle = true;
};

struct RandomBus {
    U32 seed = 0;
    BitState cpol = BIT_LOW;
    bool cpha = false;
    U32 bits = 8;
    bool lsb_first = false;
    bool enable_active_high = false;
    std::shared_ptr<host::Capture> capture;
    std::vector<BusPeriod> periods;

    // The bus as quobe-spi's flags: clock, enable and the mode (the data lines not given).
    std::vector<std::string> Flags() const;
    // Where a decode of samples `first` to the end is split into segments of at least
    // `min_samples`: one sample after ENABLE goes inactive, with ENABLE still inactive
    // there, after a period that began with the clock idle (with `enable_at_start`, a
    // period under way at `first` begins there).
    std::vector<U64> SplitsFrom(U64 first, U64 min_samples, bool enable_at_start = false) const;
    // The clock's level at `sample`, after its transitions at or before it.
    BitState ClockLevelAt(U64 sample) const;
};

RandomBus MakeRandomBus(U32 seed, const RandomBusShape& shape = {});

// The seeds a test runs: 1 to `count`, or those that QUOBE_SEGMENT_SEEDS=COUNT[,FIRST] names
// (scripts/segments-differential.sh).
std::vector<U32> SeedsToRun(U32 count);

}  // namespace test_support
