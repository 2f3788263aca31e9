// Runs the real plug-in on the real host layer over a capture built from line transitions,
// and returns what the decoder handed the host in a form that tests compare directly.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/sdk/AnalyzerResults.h"
#include "host/types/AnalyzerTypes.h"
#include "host/types/FrameFlags.h"
#include "settings/QuobeSPIAnalyzerSettings.h"
#include "tests/support/BusOptions.h"
#include "tests/support/CaseName.h"

namespace host {
class Capture;
}

namespace decoder_test {

using test_support::CaseName;
using test_support::LineIndexes;
using Options = test_support::BusOptions;

struct Line {
    BitState initial = BIT_LOW;
    std::vector<U64> transitions;
};

// The four lines of a capture at the support library's line indexes; all four are in the
// capture even when a line is not in use.
struct Bus {
    Line mosi;
    Line miso;
    Line clock;
    Line enable{BIT_HIGH, {}};
    U64 sample_count = 1000;
};

struct FrameRecord {
    U64 start;
    U64 end;
    U64 data1;
    U64 data2;
    U8 flags;
    bool operator==(const FrameRecord&) const = default;
};

struct MarkerRecord {
    U64 sample;
    MarkerType type;
    bool operator==(const MarkerRecord&) const = default;
};

struct PacketRecord {
    U64 first_frame;
    U64 last_frame;
    bool operator==(const PacketRecord&) const = default;
};

// A data frame (flags 0) and a clock-idle error frame (flags 0x81, no data).
inline FrameRecord Word(U64 start, U64 end, U64 mosi, U64 miso = 0) {
    return {start, end, mosi, miso, 0};
}
inline FrameRecord ClockIdleError(U64 start, U64 end) {
    return {start, end, 0, 0, kClockIdleErrorFlags};
}

struct Decoded {
    bool reached_end = false;
    std::string worker_error;
    std::vector<FrameRecord> frames;
    std::vector<U8> frame_types;
    std::vector<MarkerRecord> clock_markers;
    // Markers on MOSI, MISO and ENABLE together; the decoder puts none there.
    size_t other_markers = 0;
    std::vector<PacketRecord> packets;
    // Packet of each frame, as GetPacketContainingFrameSequential answers it.
    std::vector<U64> frame_packets;
    U64 progress = 0;
};

// Decodes `capture` with `options` applied directly to the settings record.
Decoded Decode(std::shared_ptr<const host::Capture> capture, const LineIndexes& lines,
               const Options& options);
// Decodes the capture that `bus` describes.
Decoded Decode(const Bus& bus, const Options& options);

// Prints a test case by its name in test output.
template <class Case>
requires requires(const Case& c) {
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Markers of one type at the given samples.
std::vector<MarkerRecord> Markers(MarkerType type, const std::vector<U64>& samples);

// `first` followed by `then`: an expected list of markers or frames built from pieces.
template <class Record>
std::vector<Record> Joined(std::vector<Record> first, const std::vector<Record>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The bus most hand-drawn cases use: 2-bit words on MOSI alone, the other settings at
// their defaults.
Options TwoBitMosiOnly();

// Draws SPI traffic as a master would, for tests whose expectations follow from the words:
// every bit is a leading and a trailing clock edge `half` samples apart, and a data line
// settles half a half period before the edge on which it is sampled.
class BusWriter {
  public:
    explicit BusWriter(const Options& options, U64 half = 10);

    void Select();
    void Deselect();
    // One word of `bits` bits in the options' bit order; records its frame and markers.
    void Transfer(U64 mosi, U64 miso, U32 bits);
    void Transfer(U64 mosi, U64 miso) { Transfer(mosi, miso, mOptions.bits_per_transfer); }
    Bus Finish(U64 tail = 100);

    // What the decoder should report for the words written.
    const std::vector<FrameRecord>& ExpectedFrames() const { return mExpectedFrames; }
    const std::vector<MarkerRecord>& ExpectedMarkers() const { return mExpectedMarkers; }

  private:
    void Set(Line& line, BitState& level, BitState to, U64 at);

    std::vector<FrameRecord> mExpectedFrames;
    std::vector<MarkerRecord> mExpectedMarkers;

    Options mOptions;
    U64 mHalf;
    U64 mNow;
    Bus mBus;
    BitState mMosi = BIT_LOW;
    BitState mMiso = BIT_LOW;
    BitState mClock;
    BitState mEnable;
};

std::ostream& operator<<(std::ostream& os, const FrameRecord& f);
std::ostream& operator<<(std::ostream& os, const MarkerRecord& m);
std::ostream& operator<<(std::ostream& os, const PacketRecord& p);

}  // namespace decoder_test
