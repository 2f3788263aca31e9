// Raw samples: input byte 0 picks the unitsize (1..8), the rest are the samples. What the
// reader makes of them is compared with a plain sample-by-sample decoding.

#include "capture/CaptureReader.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "host/model/EdgeStore.h"

namespace fuzz {

namespace {

// Raw samples carry no rate of their own, so the options supply this one.
constexpr U32 kRate = 1'000'000;

U64 SampleAt(const U8* samples, U32 unitsize, U64 index) {
    U64 value = 0;
    for (U32 b = 0; b < unitsize; ++b) value |= U64{samples[index * unitsize + b]} << (8 * b);
    return value;
}

// Decodes each bit separately and steps through the stored transitions alongside. A bit reading 0,
// 1, 1, 0 must start low and have transitions at samples 1 and 3 only.
void CompareWithPlainDecoding(const host::Capture& capture, const U8* samples, U64 count,
                              U32 unitsize) {
    if (capture.SampleCount() != count) {
        Fail("raw: " + std::to_string(capture.SampleCount()) + " samples read, " +
             std::to_string(count) + " in the input");
    }
    if (capture.LineCount() != unitsize * 8) Fail("raw: not one line per bit");
    for (U32 bit = 0; bit < unitsize * 8; ++bit) {
        const host::EdgeStore& edges = capture.Edges(bit);
        host::EdgeStore::Reader reader(edges);
        U64 next = 0;
        BitState level = BIT_LOW;
        for (U64 s = 0; s < count; ++s) {
            const BitState at = ((SampleAt(samples, unitsize, s) >> bit) & 1) ? BIT_HIGH : BIT_LOW;
            if (s == 0) {
                if (capture.InitialLevel(bit) != at) Fail("raw: wrong initial level");
            } else if (at != level) {
                // The count is tested first, so the reader is not asked for more transitions than
                // were published.
                if (next >= edges.Published() || reader.Read() != s) {
                    Fail("raw: line " + std::to_string(bit) + " misses the transition at sample " +
                         std::to_string(s));
                }
                ++next;
            }
            level = at;
        }
        // Transitions left over after the last sample have no level change behind them.
        if (next != edges.Published())
            Fail("raw: line " + std::to_string(bit) + " has extra transitions");
    }
}

}  // namespace

int RawReader(const U8* data, size_t size) {
    if (size == 0) return 0;
    // The remainder keeps any byte in range: 10 gives 1 + 2 = 3.
    const U32 unitsize = 1 + data[0] % 8;
    const U8* samples = data + 1;
    const size_t bytes = size - 1;
    const MemoryFile file(samples, bytes);

    capture::ReadOptions options;
    options.format = capture::Format::Raw;
    options.rate = kRate;
    options.unitsize = unitsize;
    try {
        const auto capture = capture::ReadCapture(file.Path(), options, [](const std::string&) {});
        CheckLineModel(*capture);
        // Division drops an incomplete last sample: 7 bytes at unitsize 3 must read as 2 samples.
        CompareWithPlainDecoding(*capture, samples, bytes / unitsize, unitsize);
    } catch (const capture::CaptureError& e) {
        // A refusal by the reader is an accepted outcome as long as its message is well formed;
        // other exceptions pass through.
        CheckErrorMessage(e.what());
    }
    return 0;
}

}  // namespace fuzz
