/*
 * Turns a stream of fixed-size samples into line transitions: ReadMore() fills the scanner's
 * buffer and Scan() empties it into the capture. The constructor reads until one whole sample is
 * there, so InitialLevel() can answer before ReadSamples() runs. Those first bytes stay in the
 * scanner and are not read again.
 */
#include "capture/BinarySource.h"

namespace capture {

// With a unitsize of 1 and lines on bits 0 and 3, the result is 0, -1, -1, 1, then four times -1.
// Each bit must be below unitsize * 8.
std::vector<int> BitLines(U32 unitsize, const std::vector<BinaryLine>& lines) {
    std::vector<int> bit_lines(unitsize * 8, -1);
    for (size_t i = 0; i < lines.size(); ++i) bit_lines[lines[i].bit] = static_cast<int>(i);
    return bit_lines;
}

std::shared_ptr<const host::LineNames> BinaryLineNames(const std::vector<BinaryLine>& lines) {
    std::vector<std::string> names;
    names.reserve(lines.size());
    for (const BinaryLine& line : lines) names.push_back(line.name);
    return std::make_shared<host::NameList>(std::move(names));
}

void WarnPartialSample(size_t bytes, U32 unitsize, const WarningCallback& warnings) {
    if (bytes > 0 && warnings) {
        const bool one = bytes == 1;
        warnings("the last " + std::to_string(bytes) + (one ? " byte does" : " bytes do") +
                 " not make a whole sample of " + std::to_string(unitsize) + " bytes and " +
                 (one ? "is" : "are") + " ignored");
    }
}

// The scanner is built from mLines because `lines` has been moved from by then; this relies on
// mLines being declared before mScanner.
BinarySource::BinarySource(std::unique_ptr<ByteSource> bytes, U32 sample_rate, U32 unitsize,
                           std::vector<BinaryLine> lines, WarningCallback warnings)
    : mBytes(std::move(bytes)),
      mSampleRate(sample_rate),
      mLines(std::move(lines)),
      mWarnings(std::move(warnings)),
      mScanner(unitsize, BitLines(unitsize, mLines)) {
    // One read may bring less than a sample, hence the loop; an empty stream ends it without one.
    while (!mScanner.HasWholeSample() && ReadMore()) {
    }
}

bool BinarySource::ReadMore() {
    const size_t n = mBytes->Read(mScanner.FreeSpace(), mScanner.FreeSize());
    mScanner.Commit(n);
    return n > 0;
}

BitState BinarySource::InitialLevel(U32 line) const {
    return mScanner.InitialLevels(static_cast<U32>(mLines.size()))[line];
}

void BinarySource::ReadSamples(host::Capture& capture, const ReadControl& control) {
    // Scans before reading, since the constructor has already buffered bytes.
    do {
        mScanner.Scan(capture);
        capture.PublishSamples(mScanner.SampleCount());
        // A stopped read returns without the warning and without Finish().
        if (control.Stopped()) return;
    } while (ReadMore());
    WarnPartialSample(mScanner.PendingBytes(), mScanner.Unitsize(), mWarnings);
    capture.Finish(mScanner.SampleCount());
}

}  // namespace capture
