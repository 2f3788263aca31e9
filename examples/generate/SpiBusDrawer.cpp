/*
 * Turns byte transfers into lists of sample numbers at which four bus lines change level. The
 * constructor refuses timings that would put edges in the wrong order. Idle and Packet then move
 * the shared position mNow forward, Packet drawing its bytes through Word, and Finish builds the
 * capture from the lists.
 */
#include "examples/generate/SpiBusDrawer.h"

#include <stdexcept>

#include "host/model/CaptureBuilder.h"

namespace sample {

namespace {

BitState BitOf(U8 byte, unsigned bit) {
    return ((byte >> bit) & 1) != 0 ? BIT_HIGH : BIT_LOW;
}

}  // namespace

void SpiBusDrawer::Line::Set(U64 at, BitState to) {
    if (to == level) return;
    // An equal position is refused too, since one sample cannot hold two changes of a line.
    if (!transitions.empty() && at <= transitions.back()) {
        throw std::logic_error("line transitions out of order");
    }
    transitions.push_back(at);
    level = to;
}

SpiBusDrawer::SpiBusDrawer(const BusTiming& timing) : mTiming(timing) {
    if (timing.mosi_delay >= timing.half_period || timing.miso_delay >= timing.half_period) {
        throw std::logic_error("data must settle before the rising clock edge");
    }
    // The first word's clock rises at select_lead + half_period after CS falls, 12 samples by
    // default, so the stray level must have ended by then.
    if (timing.stray_clock_after >= timing.select_lead + timing.half_period) {
        throw std::logic_error("the stray clock must be low before the first word");
    }
}

void SpiBusDrawer::Idle(U64 samples) {
    mNow += samples;
}

U64 SpiBusDrawer::Word(U64 start, U8 mosi, U8 miso) {
    const U64 half = mTiming.half_period;
    U64 bit_start = start;
    // The test sees the counter before the decrement, so the body runs for bits 7 down to 0.
    for (unsigned bit = 8; bit-- > 0;) {
        mMosi.Set(bit_start + mTiming.mosi_delay, BitOf(mosi, bit));
        mMiso.Set(bit_start + mTiming.miso_delay, BitOf(miso, bit));
        mClock.Set(bit_start + half, BIT_HIGH);
        mClock.Set(bit_start + 2 * half, BIT_LOW);
        bit_start += 2 * half;
    }
    return bit_start;
}

void SpiBusDrawer::Packet(const Transfer& transfer) {
    const U64 select = mNow;
    if (transfer.clock_left_high) {
        // Positions are unsigned, so the subtraction below would wrap near the start of the
        // capture.
        if (select < mTiming.stray_clock_before) throw std::logic_error("no room for the clock");
        mClock.Set(select - mTiming.stray_clock_before, BIT_HIGH);
    }
    mSelect.Set(select, BIT_LOW);
    if (transfer.clock_left_high) mClock.Set(select + mTiming.stray_clock_after, BIT_LOW);

    // With the default timing and one byte, the word runs from select + 8 to select + 72, CS rises
    // at 80 and MISO is released at 82.
    U64 start = select + mTiming.select_lead;
    U64 end = start;
    for (size_t i = 0; i < transfer.mosi.size(); ++i) {
        const U8 miso = i < transfer.miso.size() ? transfer.miso[i] : U8{0};
        end = Word(start, transfer.mosi[i], miso);
        start = end + mTiming.word_gap;
    }
    const U64 deselect = end + mTiming.select_lag;
    mSelect.Set(deselect, BIT_HIGH);
    // The chip lets go of MISO, which the line's pull-down brings low.
    mMiso.Set(deselect + mTiming.miso_delay, BIT_LOW);
    // One sample past the release, so that a packet following without Idle still gets a later CS
    // edge.
    mNow = deselect + mTiming.miso_delay + 1;
}

std::shared_ptr<host::Capture> SpiBusDrawer::Finish(U64 tail) {
    const U64 count = mNow + tail;
    return host::MakeCapture(mTiming.sample_rate, count,
                             {
                                 {"MOSI", mMosi.initial, mMosi.transitions},
                                 {"MISO", mMiso.initial, mMiso.transitions},
                                 {"CLK", mClock.initial, mClock.transitions},
                                 {"CS", mSelect.initial, mSelect.transitions},
                             });
}

}  // namespace sample
