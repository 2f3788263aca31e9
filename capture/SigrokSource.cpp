// sigrok sessions: a zip archive holding `metadata` and the samples in numbered chunks
// `logic-1-1`, `logic-1-2`, ... (numeric order), or in one `logic-1`. The chunks are
// inflated as streams, whatever sizes the archive claims for them, several at once.
#include <algorithm>
#include <memory>
#include <thread>

#include "capture/BinarySource.h"
#include "capture/InputFile.h"
#include "capture/ParallelBytes.h"
#include "capture/SampleFormat.h"
#include "capture/SigrokArchive.h"
#include "capture/SigrokMetadata.h"

namespace capture {

namespace {

// Chunks inflated at once: beyond four, decoding rather than inflating sets the pace.
constexpr unsigned kMaxChunkThreads = 4;

}  // namespace

std::unique_ptr<CaptureSource> OpenSigrok(const std::string& path, const ReadOptions& options,
                                          const WarningCallback& warnings) {
    InputFile file(path);
    auto archive = std::make_shared<SigrokArchive>(file);
    SigrokMetadata meta = ParseSigrokMetadata(archive->ReadMetadata(), options.rate.has_value());
    if (options.rate) CheckSampleRate(*options.rate);
    if (options.unitsize && warnings)
        warnings("the unitsize option is ignored: the metadata gives it");
    archive->FindChunks(meta.capture_file);
    // The chunks are inflated on threads of their own, while the samples before them are
    // scanned and decoded.
    ParallelBytes::Limits limits;
    limits.window = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxChunkThreads);
    auto bytes = std::make_unique<ParallelBytes>(
        archive->ChunkCount(), [archive](size_t index) { return archive->OpenChunk(index); },
        limits);
    return std::make_unique<BinarySource>(std::move(bytes),
                                          options.rate.value_or(*meta.sample_rate), meta.unitsize,
                                          std::move(meta.probes), warnings);
}

}  // namespace capture
