/*
 * Turns SPI line drawings into captures, runs the analyzer over them and copies its results into
 * plain records. A Bus becomes a four-line capture, which the other Decode overload runs through a
 * host session before Collect reads frames, markers and packets. BusWriter works from the other
 * end: it draws words on a Bus while noting the frames and markers they should give. Its calls
 * share one time position that moves forward, so they must be made in bus order, with Finish last
 * to set the length.
 */
#include "DecoderHarness.h"

#include <utility>

#include "host/model/CaptureBuilder.h"
#include "host/run/Session.h"
#include "plugin/QuobeSPIAnalyzer.h"

namespace decoder_test {

namespace {

// Buses place their edges by sample number, so changing this rate moves no edge.
constexpr U32 kSampleRate = 1'000'000;

// `frames`, `frame_types` and `frame_packets` are filled in step, so one index refers to the same
// frame in all three.
void Collect(AnalyzerResults& r, const LineIndexes& lines, Decoded& d) {
    for (U64 i = 0; i < r.GetNumFrames(); ++i) {
        const Frame f = r.GetFrame(i);
        d.frames.push_back({f.start_sample, f.end_sample, f.data1, f.data2, f.flags});
        d.frame_types.push_back(f.type);
        d.frame_packets.push_back(r.GetPacketContainingFrameSequential(i));
    }
    for (const auto& m : r.GetMarkers(Channel(CAPTURE_DEVICE_ID, lines.clock))) {
        d.clock_markers.push_back({m.sample, m.type});
    }
    for (U32 line : {lines.mosi, lines.miso, lines.enable}) {
        d.other_markers += r.GetMarkers(Channel(CAPTURE_DEVICE_ID, line)).size();
    }
    for (const auto& p : r.GetPackets()) d.packets.push_back({p.first_frame, p.last_frame});
}

}  // namespace

Decoded Decode(std::shared_ptr<const host::Capture> capture, const LineIndexes& lines,
               const Options& options) {
    QuobeSPIAnalyzer analyzer;
    test_support::ApplyBusOptions(options, *analyzer.settings, lines);
    // Declared after the analyzer it works on, the session is destroyed before it.
    host::Session session(analyzer);
    session.SetCapture(std::move(capture));
    Decoded d;
    // Settings and capture must be in place by now. Results are collected even when the run stops
    // early, so tests check `reached_end` before they trust the lists.
    d.reached_end = session.Run();
    d.worker_error = session.WorkerError();
    d.progress = session.Progress();
    Collect(*analyzer.results, lines, d);
    return d;
}

Decoded Decode(const Bus& bus, const Options& options) {
    using namespace test_support;
    std::vector<host::LineSpec> lines(4);
    lines[kMosiLine] = {kBusLineNames[kMosiLine], bus.mosi.initial, bus.mosi.transitions};
    lines[kMisoLine] = {kBusLineNames[kMisoLine], bus.miso.initial, bus.miso.transitions};
    lines[kClockLine] = {kBusLineNames[kClockLine], bus.clock.initial, bus.clock.transitions};
    lines[kEnableLine] = {kBusLineNames[kEnableLine], bus.enable.initial, bus.enable.transitions};
    // The default LineIndexes must name the same slots that were filled above, or the analyzer
    // would listen to the wrong lines.
    return Decode(host::MakeCapture(kSampleRate, bus.sample_count, lines), LineIndexes{}, options);
}

std::vector<MarkerRecord> Markers(MarkerType type, const std::vector<U64>& samples) {
    std::vector<MarkerRecord> markers;
    for (U64 s : samples) markers.push_back({s, type});
    return markers;
}

Options TwoBitMosiOnly() {
    Options o;
    o.use_miso = false;
    o.bits_per_transfer = 2;
    return o;
}

BusWriter::BusWriter(const Options& options, U64 half)
    : mOptions(options),
      mHalf(half),
      mNow(half),
      mClock(options.clock_inactive_level),
      mEnable(Invert(options.enable_active_level)) {
    // The drawn lines must start at the levels tracked in `mClock` and `mEnable`, because Set
    // compares against those.
    mBus.clock.initial = mClock;
    mBus.enable.initial = mEnable;
}

// A transition is a toggle without a level, so a repeated level must add nothing: one extra entry
// would invert the rest of the line. Calls for one line need rising positions.
void BusWriter::Set(Line& line, BitState& level, BitState to, U64 at) {
    if (level == to) return;
    line.transitions.push_back(at);
    level = to;
}

void BusWriter::Select() {
    mNow += mHalf;
    Set(mBus.enable, mEnable, mOptions.enable_active_level, mNow);
}

// The second step keeps ENABLE inactive for a while before the next Select. With a half period of
// 10 and the last edge at 60, it ends at 70 and can begin again at 90.
void BusWriter::Deselect() {
    mNow += mHalf;
    Set(mBus.enable, mEnable, Invert(mOptions.enable_active_level), mNow);
    mNow += mHalf;
}

void BusWriter::Transfer(U64 mosi, U64 miso, U32 bits) {
    const bool trailing = mOptions.data_valid_edge == TRAILING_EDGE;
    const bool idle_low = mOptions.clock_inactive_level == BIT_LOW;
    // A sampling edge rises when it leaves an idle-low clock or returns to an idle-high one.
    const MarkerType type = (idle_low != trailing) ? UpArrow : DownArrow;
    // Shifting a 64-bit value by 64 is undefined, so a full-width word gets its mask separately.
    const U64 mask = bits >= 64 ? ~U64{0} : (U64{1} << bits) - 1;
    const U64 first_leading = mNow + mHalf;
    for (U32 i = 0; i < bits; ++i) {
        const U32 position = mOptions.shift_order == LSB_FIRST ? i : bits - 1 - i;
        const U64 leading = mNow + mHalf;
        const U64 trailing_edge = leading + mHalf;
        const U64 sampling = trailing ? trailing_edge : leading;
        // With a half period of 10 and edges at 30 and 40, data settles at 25 for leading-edge
        // sampling and at 35 for trailing.
        const U64 settle = sampling - mHalf / 2;
        Set(mBus.mosi, mMosi, ((mosi >> position) & 1) ? BIT_HIGH : BIT_LOW, settle);
        Set(mBus.miso, mMiso, ((miso >> position) & 1) ? BIT_HIGH : BIT_LOW, settle);
        Set(mBus.clock, mClock, Invert(mClock), leading);
        Set(mBus.clock, mClock, Invert(mClock), trailing_edge);
        mExpectedMarkers.push_back({sampling, type});
        mNow = trailing_edge;
    }
    // The frame runs from the first leading to the last trailing edge, whichever edge samples: two
    // bits begun at position 20 with a half period of 10 give 30 to 60. An unused line is still
    // drawn but expected as 0.
    mExpectedFrames.push_back(Word(first_leading, mNow, mOptions.use_mosi ? mosi & mask : 0,
                                   mOptions.use_miso ? miso & mask : 0));
}

// After a Transfer the last clock edge lies at `mNow` itself, so `tail` must be at least 1 for the
// capture to include it.
Bus BusWriter::Finish(U64 tail) {
    mBus.sample_count = mNow + tail;
    return mBus;
}

std::ostream& operator<<(std::ostream& os, const FrameRecord& f) {
    // Positions print in decimal and data in hex. The flags are widened because a U8 would print
    // as a character, and std::dec restores the stream for whatever follows.
    return os << "{" << f.start << ".." << f.end << " data1 0x" << std::hex << f.data1
              << " data2 0x" << f.data2 << " flags 0x" << static_cast<unsigned>(f.flags) << std::dec
              << "}";
}

std::ostream& operator<<(std::ostream& os, const MarkerRecord& m) {
    return os << "{" << m.sample << " type " << static_cast<int>(m.type) << "}";
}

std::ostream& operator<<(std::ostream& os, const PacketRecord& p) {
    return os << "{frames " << p.first_frame << ".." << p.last_frame << "}";
}

}  // namespace decoder_test
