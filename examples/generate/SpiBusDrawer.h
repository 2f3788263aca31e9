// Draws the four lines of an SPI bus (MOSI, MISO, CLK, CS) as transitions, packet by
// packet, the way a host processor in mode 0 and a reader chip drive them: CS active low,
// the clock idle low, data MSB first in 8-bit words, changed by each side shortly after a
// falling clock edge and sampled on the rising one.
//
//   SpiBusDrawer bus(BusTiming{});
//   bus.Idle(400);                        // CS high, nothing moves
//   bus.Packet({{0x4C, 0x00}, {0x00, 0x80}, false});
//   auto capture = bus.Finish(480);       // a finished host::Capture
#pragma once

#include <memory>
#include <vector>

#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace sample {

// Line indexes of the capture, which are also its sigrok probe order.
inline constexpr U32 kMosiLine = 0;
inline constexpr U32 kMisoLine = 1;
inline constexpr U32 kClockLine = 2;
inline constexpr U32 kSelectLine = 3;

// Bus timing in samples. The defaults are a 2 MHz clock recorded at 16 MHz.
struct BusTiming {
    U32 sample_rate = 16'000'000;
    U64 half_period = 4;
    // CS falling edge to the start of the first word, and last falling clock edge to CS rising.
    U64 select_lead = 8;
    U64 select_lag = 8;
    // Idle clock between two words of one packet (the host reloading its data register).
    U64 word_gap = 12;
    // How long after the start of a bit period each side puts the bit on its line; both
    // settle before the rising edge at half_period.
    U64 mosi_delay = 1;
    U64 miso_delay = 2;
    // A packet whose clock is left high: the clock rises this long before CS falls and
    // falls this long after it, before the first word.
    U64 stray_clock_before = 24;
    U64 stray_clock_after = 4;
};

// One CS-active period. `miso` holds the chip's byte for each MOSI byte; missing bytes are
// filler 0x00.
struct Transfer {
    std::vector<U8> mosi;
    std::vector<U8> miso;
    // The clock is away from its idle level when CS falls.
    bool clock_left_high = false;
};

class SpiBusDrawer {
  public:
    explicit SpiBusDrawer(const BusTiming& timing);

    // Lets `samples` go by with CS inactive.
    void Idle(U64 samples);
    // One CS-active period carrying `transfer`, starting at the current sample.
    void Packet(const Transfer& transfer);
    // Ends the capture `tail` samples after the last packet.
    std::shared_ptr<host::Capture> Finish(U64 tail);

  private:
    struct Line {
        BitState initial;
        BitState level;
        std::vector<U64> transitions;
        void Set(U64 at, BitState to);
    };

    // One 8-bit word whose first bit period begins at `start`; returns where it ends (the
    // last falling clock edge).
    U64 Word(U64 start, U8 mosi, U8 miso);

    BusTiming mTiming;
    U64 mNow = 0;
    Line mMosi{BIT_LOW, BIT_LOW, {}};
    Line mMiso{BIT_LOW, BIT_LOW, {}};
    Line mClock{BIT_LOW, BIT_LOW, {}};
    Line mSelect{BIT_HIGH, BIT_HIGH, {}};
};

}  // namespace sample
