// sigrok sessions: a zip archive holding `metadata` and the samples in numbered chunks
// `logic-1-1`, `logic-1-2`, ... (numeric order), or in one `logic-1`. The chunks are
// decompressed as a stream, whatever sizes the archive claims for them.
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/BinarySource.h"
#include "capture/InputFile.h"
#include "capture/ParallelBytes.h"
#include "capture/SampleFormat.h"
#include "capture/SigrokMetadata.h"

namespace capture {

namespace {

constexpr const char* kMetadataName = "metadata";
constexpr size_t kMetadataLimit = size_t{1} << 20;
// Chunks decompressed at once: beyond four, decoding rather than decompression sets the pace.
constexpr unsigned kMaxChunkThreads = 4;

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipEntry = std::unique_ptr<zip_file_t, ZipClose>;

// `what` failed with libzip's error; read and seek failures are Io, the rest bad content.
[[noreturn]] void ThrowZipError(const std::string& what, zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const std::string reason = zip_error_strerror(error);
    if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN) {
        throw CaptureError(ErrorKind::Io, what + ": " + reason);
    }
    ThrowMalformed(what + ": " + reason);
}

ZipArchive OpenArchive(const std::string& path) {
    InputFile file(path);
    const int fd = file.ReleaseSeekable();
    int code = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_CHECKCONS, &code);
    if (archive != nullptr) return ZipArchive(archive);
    ::close(fd);
    if (code == ZIP_ER_NOZIP)
        ThrowMalformed("not a zip archive (truncated, or not a sigrok session)");
    if (code == ZIP_ER_INCONS)
        ThrowMalformed("the zip archive is inconsistent (truncated or corrupt)");
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ThrowZipError("cannot open the zip archive", &error);
}

std::string ReadSmallEntry(zip_t* archive, zip_int64_t index, const std::string& name) {
    ZipEntry entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!entry) ThrowZipError("cannot read " + name, zip_get_error(archive));
    std::string text;
    char buffer[4096];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) ThrowZipError(name + " is corrupt", zip_file_get_error(entry.get()));
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMetadataLimit) ThrowMalformed(name + " is larger than 1 MiB");
    }
    return text;
}

struct Chunk {
    zip_uint64_t index;
    std::string name;
};

// The sample entries in order: NAME-1, NAME-2, ... without gaps, else NAME alone.
std::vector<Chunk> FindChunks(zip_t* archive, const std::string& capture_file) {
    const std::string prefix = capture_file + "-";
    std::vector<std::pair<U64, Chunk>> numbered;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (raw == nullptr) continue;
        const std::string name = raw;
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            name.size() > prefix.size() + 9) {
            continue;
        }
        U64 number = 0;
        bool digits = true;
        for (size_t c = prefix.size(); c < name.size(); ++c) {
            digits = digits && name[c] >= '0' && name[c] <= '9';
            number = number * 10 + static_cast<U64>(name[c] - '0');
        }
        if (digits) numbered.push_back({number, {static_cast<zip_uint64_t>(i), name}});
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Chunk> chunks;
    for (size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].first != i + 1) {
            const std::string expected = prefix + std::to_string(i + 1);
            if (numbered[i].first < i + 1)
                ThrowMalformed("sample chunk " + expected + " appears twice");
            ThrowMalformed("sample chunk " + expected + " is missing");
        }
        chunks.push_back(std::move(numbered[i].second));
    }
    if (chunks.empty()) {
        const zip_int64_t single = zip_name_locate(archive, capture_file.c_str(), 0);
        if (single < 0) {
            ThrowMalformed("no samples: neither " + prefix + "1 nor " + capture_file +
                           " is in the archive");
        }
        chunks.push_back({static_cast<zip_uint64_t>(single), capture_file});
    }
    return chunks;
}

class ChunkBytes : public ByteSource {
  public:
    ChunkBytes(ZipArchive archive, std::vector<Chunk> chunks)
        : mArchive(std::move(archive)), mChunks(std::move(chunks)) {}

    // Opens the next chunk if none is open; false when all are read.
    bool OpenEntry() {
        if (mEntry) return true;
        if (mNext == mChunks.size()) return false;
        mEntry.reset(zip_fopen_index(mArchive.get(), mChunks[mNext].index, 0));
        if (!mEntry) {
            ThrowZipError("cannot read " + mChunks[mNext].name, zip_get_error(mArchive.get()));
        }
        return true;
    }

    size_t Read(U8* data, size_t size) override {
        for (;;) {
            if (!OpenEntry()) return 0;
            const zip_int64_t n = zip_fread(mEntry.get(), data, size);
            if (n < 0) {
                ThrowZipError("sample chunk " + mChunks[mNext].name + " is corrupt",
                              zip_file_get_error(mEntry.get()));
            }
            if (n > 0) return static_cast<size_t>(n);
            mEntry.reset();
            ++mNext;
        }
    }

  private:
    ZipArchive mArchive;
    std::vector<Chunk> mChunks;
    size_t mNext = 0;
    ZipEntry mEntry;  // declared last: closed before the archive
};

}  // namespace

std::unique_ptr<CaptureSource> OpenSigrok(const std::string& path, const ReadOptions& options,
                                          const WarningCallback& warnings) {
    ZipArchive archive = OpenArchive(path);
    const zip_int64_t metadata_index = zip_name_locate(archive.get(), kMetadataName, 0);
    if (metadata_index < 0) ThrowMalformed("no metadata in the archive (not a sigrok session)");
    const std::string text = ReadSmallEntry(archive.get(), metadata_index, kMetadataName);
    SigrokMetadata meta = ParseSigrokMetadata(text, options.rate.has_value());
    if (options.rate) CheckSampleRate(*options.rate);
    if (options.unitsize && warnings)
        warnings("the unitsize option is ignored: the metadata gives it");
    std::vector<Chunk> chunks = FindChunks(archive.get(), meta.capture_file);
    std::unique_ptr<ByteSource> bytes;
    if (chunks.size() == 1) {
        bytes = std::make_unique<ChunkBytes>(std::move(archive), std::move(chunks));
    } else {
        // Several chunks are decompressed at once, each thread with its own view of the
        // archive, while the samples before them are scanned and decoded.
        archive.reset();
        const size_t count = chunks.size();
        // libzip reads the local time zone while it opens an archive and its entries; the
        // threads take turns at that, and decompress at the same time.
        auto opening = std::make_shared<std::mutex>();
        auto open = [path, chunks = std::move(chunks), opening](size_t index) {
            std::lock_guard<std::mutex> lock(*opening);
            auto chunk =
                std::make_unique<ChunkBytes>(OpenArchive(path), std::vector<Chunk>{chunks[index]});
            chunk->OpenEntry();
            return chunk;
        };
        ParallelBytes::Limits limits;
        limits.window = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxChunkThreads);
        bytes = std::make_unique<ParallelBytes>(count, std::move(open), limits);
    }
    return std::make_unique<BinarySource>(std::move(bytes),
                                          options.rate.value_or(*meta.sample_rate), meta.unitsize,
                                          std::move(meta.probes), warnings);
}

}  // namespace capture
