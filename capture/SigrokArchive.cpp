/*
 * Locates the entries of a zip archive that hold a session's metadata text and its samples, and
 * opens them as byte streams. The calls build on one another: ReadMetadata yields the text that
 * names the capture file, FindChunks turns that name into the ordered list mChunks, and OpenChunks
 * reads ranges of that list, which is empty until FindChunks has run.
 */
#include "capture/SigrokArchive.h"

#include <algorithm>

#include "capture/CaptureError.h"
#include "capture/ChunkRun.h"
#include "capture/InputFile.h"

namespace capture {

namespace {

constexpr const char* kMetadataName = "metadata";
constexpr size_t kMetadataLimit = size_t{1} << 20;
// Chunk numbers have at most this many digits.
constexpr size_t kMaxChunkDigits = 9;

}  // namespace

SigrokArchive::SigrokArchive(InputFile& file)
    : mZip(std::make_shared<const ZipHandle>(file.ReleaseSeekable())) {}

std::string SigrokArchive::ReadMetadata() const {
    const std::optional<U64> index = mZip->Locate(kMetadataName);
    if (!index) ThrowMalformed("no metadata in the archive (not a sigrok session)");
    const std::unique_ptr<ByteSource> entry =
        ZipHandle::Open(mZip, mZip->Stat(*index, kMetadataName), false, kMetadataName);
    std::string text;
    U8 buffer[4096];
    for (;;) {
        const size_t n = entry->Read(buffer, sizeof buffer);
        if (n == 0) break;
        text.append(reinterpret_cast<const char*>(buffer), n);
        // Counts the bytes actually inflated, not the size the archive claims. The check follows
        // the append, so the text outgrows the limit by at most one buffer before the throw.
        if (text.size() > kMetadataLimit) ThrowMalformed("metadata is larger than 1 MiB");
    }
    return text;
}

void SigrokArchive::FindChunks(const std::string& capture_file) {
    const std::string prefix = capture_file + "-";
    const std::vector<std::string> names = mZip->Names();
    std::vector<std::pair<U64, U64>> numbered;  // chunk number, entry index
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Nine digits stay below 10^9, so the number built below cannot overflow. With prefix
        // logic-1-, the bare prefix is skipped, and so is logic-1-1234567890.
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            name.size() > prefix.size() + kMaxChunkDigits) {
            continue;
        }
        U64 number = 0;
        bool digits = true;
        for (size_t c = prefix.size(); c < name.size(); ++c) {
            digits = digits && name[c] >= '0' && name[c] <= '9';
            // A non-digit yields a meaningless value here, but the digits flag then drops the name
            // before the number is used.
            number = number * 10 + static_cast<U64>(name[c] - '0');
        }
        if (!digits) continue;
        // Numbered otherwise than sigrok numbers, it would pass for another chunk.
        if (name[prefix.size()] == '0') {
            ThrowMalformed("entry " + name + " is not a sample chunk's name: chunks are " + prefix +
                           "1, " + prefix + "2 and so on, without leading zeros");
        }
        numbered.push_back({number, i});
    }
    std::sort(numbered.begin(), numbered.end());
    mChunks.clear();
    for (size_t i = 0; i < numbered.size(); ++i) {
        // Every earlier position matched its number, so a smaller number repeats the one before:
        // 1, 2, 2 fails at i = 2 as a duplicate, while 1, 3 fails at i = 1 with chunk 2 missing.
        if (numbered[i].first != i + 1) {
            if (numbered[i].first < i + 1) {
                ThrowMalformed("sample chunk " + names[numbered[i].second] + " appears twice");
            }
            ThrowMalformed("sample chunk " + prefix + std::to_string(i + 1) + " is missing");
        }
        const U64 index = numbered[i].second;
        mChunks.push_back(mZip->Stat(index, names[index]));
    }
    if (mChunks.empty()) {
        const std::optional<U64> single = mZip->Locate(capture_file);
        if (!single) {
            ThrowMalformed("no samples: neither " + prefix + "1 nor " + capture_file +
                           " is in the archive");
        }
        mChunks.push_back(mZip->Stat(*single, capture_file));
    }
}

std::unique_ptr<ByteSource> SigrokArchive::OpenChunks(size_t first, size_t end) const {
    return std::make_unique<ChunkRun>(
        mZip, std::vector<ZipHandle::Entry>(mChunks.begin() + static_cast<std::ptrdiff_t>(first),
                                            mChunks.begin() + static_cast<std::ptrdiff_t>(end)));
}

}  // namespace capture
