// Samples of mode-0 SPI traffic between a host processor and a reader chip, for benchmarks
// and the side-by-side with other decoders: one byte per sample, 8-bit words MSB first,
// chip select active low.
//
// Each chip-select period carries 2 to 20 bytes of random MOSI and MISO data and follows an
// idle gap of random length. The clock idles low and its period is 2 * half_period samples;
// the data lines change on the clock's falling edge and are sampled on its rising edge.
//
//   sample   0 .. gap   +2   +8  +12  +16  +20 ...
//   CS       ----------\___________________________ ... ____/----
//   CLK      ______________________/---\___/---\___ ... ________
//   MOSI     ================X bit 7   X bit 6 X ...
//
// The traffic is a plain value: copying it copies where it stands, so a chunk of samples
// can be produced again from a saved copy. The same seed always gives the same samples.
#pragma once

#include <cstddef>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace bench {

// Bit of each line in a sample (line i is bit i: probe i + 1 of a sigrok session).
inline constexpr U8 kMosiBit = 1u << 0;
inline constexpr U8 kMisoBit = 1u << 1;
inline constexpr U8 kClockBit = 1u << 2;
inline constexpr U8 kSelectBit = 1u << 3;
inline constexpr U32 kTrafficLines = 4;
inline constexpr const char* kTrafficLineNames[kTrafficLines] = {"MOSI", "MISO", "CLK", "CS"};

struct TrafficShape {
    U32 half_period = 4;  // samples; 16 MHz sampling gives a 2 MHz clock
    U32 min_bytes = 2;
    U32 max_bytes = 20;
    U32 min_gap = 16;  // idle samples between two chip-select periods
    U32 max_gap = 1024;
    U32 setup = 8;  // from chip select falling to the first rising clock edge
    U32 hold = 4;   // from the last falling clock edge to chip select rising
};

// splitmix64: small, fast, and the same on every platform (unlike the standard
// distributions, whose results the library may choose).
class SeededRandom {
  public:
    explicit SeededRandom(U64 seed) : mState(seed) {}
    U64 Next();
    // Uniform in [low, high].
    U32 Between(U32 low, U32 high);

  private:
    U64 mState;
};

class SpiTraffic {
  public:
    explicit SpiTraffic(U64 seed, TrafficShape shape = {});

    // Writes the next `count` samples to `out`.
    void Generate(U8* out, std::size_t count);
    // Samples produced so far.
    U64 Position() const { return mPosition; }

  private:
    struct Run {
        U8 level;
        U32 length;
    };
    // Plans the next idle gap and chip-select period as runs of one level.
    void PlanPeriod();
    void AddRun(U8 level, U32 length);

    TrafficShape mShape;
    SeededRandom mRandom;
    std::vector<Run> mRuns;
    std::size_t mRun = 0;
    U32 mLeft = 0;  // samples left in mRuns[mRun]
    U8 mData = 0;   // MOSI and MISO bits where the last period left them
    U64 mPosition = 0;
};

}  // namespace bench
