// A capture of binary samples (raw files, sigrok sessions) read from a stream of bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureSource.h"
#include "capture/SampleScanner.h"

namespace capture {

// The bytes of the samples, from one file or from several chunks in turn.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 only at the end. Throws CaptureError.
    virtual size_t Read(U8* data, size_t size) = 0;
};

struct BinaryLine {
    std::string name;
    U32 bit;  // 0-based bit in the sample
};

// For a TransitionFinder: the line of each of the unitsize * 8 bits, or -1.
std::vector<int> BitLines(U32 unitsize, const std::vector<BinaryLine>& lines);
// The lines' names.
std::shared_ptr<const host::LineNames> BinaryLineNames(const std::vector<BinaryLine>& lines);
// Warns of the bytes after the last whole sample of `unitsize` bytes, if any.
void WarnPartialSample(size_t bytes, U32 unitsize, const WarningCallback& warnings);

class BinarySource : public CaptureSource {
  public:
    // Reads the first sample at once, for the initial levels.
    BinarySource(std::unique_ptr<ByteSource> bytes, U32 sample_rate, U32 unitsize,
                 std::vector<BinaryLine> lines, WarningCallback warnings);

    U32 SampleRate() const override { return mSampleRate; }
    std::shared_ptr<const host::LineNames> Names() const override {
        return BinaryLineNames(mLines);
    }
    BitState InitialLevel(U32 line) const override;
    void ReadSamples(host::Capture& capture, const ReadControl& control) override;

  private:
    bool ReadMore();

    std::unique_ptr<ByteSource> mBytes;
    U32 mSampleRate;
    std::vector<BinaryLine> mLines;
    WarningCallback mWarnings;
    SampleScanner mScanner;
};

}  // namespace capture
