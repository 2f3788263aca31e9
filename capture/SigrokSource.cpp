// sigrok sessions: a zip archive holding `metadata` and the samples in numbered chunks
// `logic-1-1`, `logic-1-2`, ... (numeric order), or in one `logic-1`. The chunks are
// inflated as streams, whatever sizes the archive claims for them, and inflated and
// scanned several at once.
#include <algorithm>
#include <memory>

#include "capture/ChunkedSource.h"
#include "capture/InputFile.h"
#include "capture/ParallelScan.h"
#include "capture/SampleFormat.h"
#include "capture/SigrokArchive.h"
#include "capture/SigrokMetadata.h"
#include "host/io/UsableCores.h"

namespace capture {

namespace {

// Threads that inflate chunks, and that scan them: enough that reading keeps ahead of
// decoding, few enough to leave the machine to the decoder and the export.
constexpr unsigned kMaxReaders = 4;
constexpr unsigned kMaxScanners = 2;

}  // namespace

std::unique_ptr<CaptureSource> OpenSigrok(std::unique_ptr<InputFile> file,
                                          const ReadOptions& options,
                                          const WarningCallback& warnings) {
    if (options.follow) {
        ThrowMalformed(
            "a sigrok session cannot be followed while it is written (its directory comes "
            "last); follow a VCD file or raw samples");
    }
    auto archive = std::make_shared<SigrokArchive>(*file);
    SigrokMetadata meta = ParseSigrokMetadata(archive->ReadMetadata(), options.rate.has_value());
    if (options.rate) CheckSampleRate(*options.rate);
    if (options.unitsize && warnings)
        warnings("the unitsize option is ignored: the metadata gives it");
    archive->FindChunks(meta.capture_file);

    std::vector<U64> sizes(archive->ChunkCount());
    for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = archive->ClaimedSize(i);
    const unsigned cores = host::UsableCores();
    ParallelScan::Limits limits;
    limits.readers = std::clamp(cores / 2, 1u, kMaxReaders);
    limits.scanners = std::clamp(cores / 4, 1u, kMaxScanners);
    TransitionFinder finder(meta.unitsize, BitLines(meta.unitsize, meta.probes));
    auto scan = std::make_unique<ParallelScan>(
        sizes, [archive](size_t first, size_t end) { return archive->OpenChunks(first, end); },
        finder, limits);
    return std::make_unique<ChunkedSource>(std::move(scan), std::move(finder),
                                           options.rate.value_or(*meta.sample_rate),
                                           std::move(meta.probes), warnings);
}

}  // namespace capture
