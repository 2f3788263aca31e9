/*
 * Turns packed samples into AddTransition calls on a sink. The constructor derives the masks that
 * the scanning loops share; the other methods only read them. Scan takes single-byte samples in
 * blocks of 64 where SSE2 is there, sizes that divide eight word by word, and other sizes by
 * searching for the next changed word, with Emit finishing what is left. Each path looks back one
 * sample, so the memory before data[0] must hold one. Calls for one line come in rising sample
 * order, but a 64-sample block is reported line by line, so calls for different lines can go back
 * in time.
 */
#include "capture/TransitionFinder.h"

#include <bit>
#include <cstring>

#include "capture/EdgeLists.h"
#include "host/model/Capture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace capture {

// Byte k of a loaded word must hold bits 8k to 8k + 7, so that the lowest set bit belongs to the
// earliest sample.
static_assert(std::endian::native == std::endian::little,
              "samples are loaded as little-endian words");

namespace {

U64 Load64(const U8* p) {
    U64 v;
    // Copied rather than cast, since the addresses Scan passes need not be aligned for a U64.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One byte per sample: 64 samples at a time, each line's levels gathered into a 64-bit
// word (SSE2 takes bit b of 16 bytes at once) and compared with themselves one sample
// earlier. Blocks in which no line changes are passed after one comparison. Returns how
// many bytes it scanned (a multiple of 64); data[-1] is the sample before data[0].
template <typename Sink>
size_t ScanSingleBytes(const U8* data, size_t bytes, U64 base, const std::vector<int>& bit_lines,
                       U8 line_mask, Sink& sink) {
    size_t i = 0;
#if defined(__SSE2__)
    struct LineBit {
        U32 line;
        int bit;
        __m128i shift;  // moves the line's bit to the top of each byte
    };
    LineBit lines[8];
    int line_count = 0;
    for (int b = 0; b < 8; ++b) {
        if (bit_lines[b] >= 0) {
            lines[line_count++] = {static_cast<U32>(bit_lines[b]), b, _mm_cvtsi32_si128(7 - b)};
        }
    }
    const __m128i mask = _mm_set1_epi8(static_cast<char>(line_mask));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 64 <= bytes; i += 64) {
        const U8* p = data + i;
        __m128i v[4];
        __m128i changed = zero;
        for (int k = 0; k < 4; ++k) {
            v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            // The same 16 bytes one sample earlier; for the first block this reads data[-1].
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k - 1));
            changed = _mm_or_si128(changed, _mm_and_si128(_mm_xor_si128(v[k], before), mask));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(changed, zero)) == 0xFFFF) continue;
        for (int l = 0; l < line_count; ++l) {
            U64 levels = 0;
            for (int k = 0; k < 4; ++k) {
                // The shift works on 16-bit lanes, but bits spilling from the low byte into the
                // high one stay below its top bit, and movemask reads only the top bits.
                const U32 bits =
                    static_cast<U32>(_mm_movemask_epi8(_mm_sll_epi16(v[k], lines[l].shift)));
                levels |= U64{bits} << (16 * k);
            }
            // Each level is set against the one before it, with the sample before the block
            // shifted in at the bottom: levels 0110 after a low sample give 0110 ^ 1100 = 1010,
            // edges at samples 1 and 3.
            U64 edges = levels ^ ((levels << 1) | ((p[-1] >> lines[l].bit) & 1u));
            while (edges != 0) {
                sink.AddTransition(lines[l].line,
                                   base + i + static_cast<U64>(std::countr_zero(edges)));
                edges &= edges - 1;
            }
        }
    }
#else
    (void)data;
    (void)bytes;
    (void)base;
    (void)bit_lines;
    (void)line_mask;
    (void)sink;
#endif
    // Without SSE2 this is 0, and Scan's word loop starts from the first byte.
    return i;
}

}  // namespace

TransitionFinder::TransitionFinder(U32 unitsize, std::vector<int> bit_lines)
    : mUnitsize(unitsize), mBitLines(std::move(bit_lines)) {
    // A sample is held in 64 bits, so the mask stops there. Lines {-1, 4, 0} give the binary mask
    // 110 and a line count of 5.
    for (size_t b = 0; b < mBitLines.size() && b < 64; ++b) {
        if (mBitLines[b] >= 0) {
            mLineMask |= U64{1} << b;
            mLineCount = std::max(mLineCount, static_cast<U32>(mBitLines[b]) + 1);
        }
    }
    // Entry `phase` is the mask for a word that starts `phase` bytes into a sample: with 3-byte
    // samples, entry 1 holds mask bytes 1, 2, 0, 1, 2, 0, 1, 2. The sample size must be 1 to 8, as
    // the array has eight entries.
    for (U32 phase = 0; phase < mUnitsize; ++phase) {
        for (U32 t = 0; t < 8; ++t) {
            const U64 byte = (mLineMask >> (8 * ((phase + t) % mUnitsize))) & 0xFF;
            mMaskWord[phase] |= byte << (8 * t);
        }
    }
}

U64 TransitionFinder::Load(const U8* at) const {
    U64 v = 0;
    std::memcpy(&v, at, mUnitsize);
    return v;
}

std::vector<BitState> TransitionFinder::Levels(U64 sample, U32 line_count) const {
    // A line that no bit belongs to stays low.
    std::vector<BitState> levels(line_count, BIT_LOW);
    for (size_t b = 0; b < mBitLines.size(); ++b) {
        if (mBitLines[b] >= 0 && static_cast<U32>(mBitLines[b]) < line_count &&
            ((sample >> b) & 1)) {
            levels[mBitLines[b]] = BIT_HIGH;
        }
    }
    return levels;
}

template <typename Sink>
void TransitionFinder::Compare(U64 before, U64 after, U64 sample, Sink& sink) const {
    // The mask drops bits that belong to no line, so the lookup below never meets a -1.
    U64 changed = (before ^ after) & mLineMask;
    while (changed != 0) {
        const int bit = std::countr_zero(changed);
        sink.AddTransition(static_cast<U32>(mBitLines[bit]), sample);
        changed &= changed - 1;
    }
}

template <typename Sink>
void TransitionFinder::Emit(const U8* data, size_t sample, U64 base, Sink& sink) const {
    const U8* at = data + sample * mUnitsize;
    Compare(Load(at - mUnitsize), Load(at), base + sample, sink);
}

template <typename Sink>
void TransitionFinder::Scan(const U8* data, size_t count, U64 base, Sink& sink) const {
    const size_t bytes = count * mUnitsize;
    size_t i = 0;
    if (mUnitsize == 1) {
        i = ScanSingleBytes(data, bytes, base, mBitLines, static_cast<U8>(mLineMask), sink);
    }
    if (8 % mUnitsize == 0) {
        // Whole samples in each word: every changed bit of a word is a transition.
        const unsigned sample_shift = static_cast<unsigned>(std::countr_zero(mUnitsize)) + 3;
        // With 2-byte samples the shift is 4 and this mask 15: changed bit 21 of a word is bit 5
        // of its second sample.
        const U64 bit_mask = (U64{8} << std::countr_zero(mUnitsize)) - 1;
        for (; i + 8 <= bytes; i += 8) {
            // i is a multiple of the sample size here, so the mask for phase 0 fits each word.
            U64 x = (Load64(data + i) ^ Load64(data + i - mUnitsize)) & mMaskWord[0];
            const U64 first = base + i / mUnitsize;
            while (x != 0) {
                const unsigned p = static_cast<unsigned>(std::countr_zero(x));
                sink.AddTransition(static_cast<U32>(mBitLines[p & bit_mask]),
                                   first + (p >> sample_shift));
                x &= x - 1;
            }
        }
    }
    while (i + 8 <= bytes) {
        U64 x = Load64(data + i) ^ Load64(data + i - mUnitsize);
        // Tested before masking, so that equal words skip the division that finds the phase.
        if (x == 0) {
            i += 8;
            continue;
        }
        x &= mMaskWord[i % mUnitsize];
        if (x == 0) {
            i += 8;
            continue;
        }
        // The lowest changed bit marks the first sample that differs: with 3-byte samples, i = 8
        // and bit 17 give byte 10, which is in sample 3. Emit compares that sample whole and the
        // scan goes on at byte 12, so it is not reported twice.
        const size_t sample = (i + std::countr_zero(x) / 8) / mUnitsize;
        Emit(data, sample, base, sink);
        i = (sample + 1) * mUnitsize;
    }
    // i may lie inside a sample here. Its earlier bytes showed no change in a line's bit, so
    // comparing it whole repeats nothing.
    for (size_t sample = i / mUnitsize; sample < count; ++sample) Emit(data, sample, base, sink);
}

// The template bodies are in this file, so a new sink type needs its own instantiations here.
template void TransitionFinder::Scan(const U8*, size_t, U64, host::Capture&) const;
template void TransitionFinder::Scan(const U8*, size_t, U64, EdgeLists&) const;
template void TransitionFinder::Compare(U64, U64, U64, host::Capture&) const;
template void TransitionFinder::Compare(U64, U64, U64, EdgeLists&) const;

}  // namespace capture
