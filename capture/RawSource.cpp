// Raw binary samples: `unitsize` bytes per sample, little-endian, bit i = line i, lines
// named "0", "1", ...; nothing in the file says the rate or the unitsize.
#include <memory>

#include "capture/BinarySource.h"
#include "capture/InputFile.h"
#include "capture/SampleFormat.h"

namespace capture {

namespace {

class FileBytes : public ByteSource {
  public:
    explicit FileBytes(std::unique_ptr<InputFile> file) : mFile(std::move(file)) {}
    size_t Read(U8* data, size_t size) override { return mFile->Read(data, size); }

  private:
    std::unique_ptr<InputFile> mFile;
};

}  // namespace

std::unique_ptr<CaptureSource> OpenRaw(std::unique_ptr<InputFile> file, const ReadOptions& options,
                                       const WarningCallback& warnings) {
    if (!options.rate || !options.unitsize) {
        ThrowMalformed("raw samples need a sample rate and a unitsize (--rate, --unitsize)");
    }
    CheckSampleRate(*options.rate);
    CheckUnitsize(*options.unitsize);
    auto bytes = std::make_unique<FileBytes>(std::move(file));
    std::vector<BinaryLine> lines;
    for (U32 bit = 0; bit < *options.unitsize * 8; ++bit)
        lines.push_back({std::to_string(bit), bit});
    return std::make_unique<BinarySource>(std::move(bytes), *options.rate, *options.unitsize,
                                          std::move(lines), warnings);
}

}  // namespace capture
