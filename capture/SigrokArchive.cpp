#include "capture/SigrokArchive.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <mutex>

#include "capture/CaptureError.h"
#include "capture/ChunkInflater.h"
#include "capture/InputFile.h"

namespace capture {

namespace {

constexpr const char* kMetadataName = "metadata";
constexpr size_t kMetadataLimit = size_t{1} << 20;
// Chunk numbers have at most this many digits.
constexpr size_t kMaxChunkDigits = 9;

// `what` failed with libzip's error; read and seek failures are Io, the rest bad content.
[[noreturn]] void ThrowZipError(const std::string& what, zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const std::string reason = zip_error_strerror(error);
    if (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN) {
        throw CaptureError(ErrorKind::Io, what + ": " + reason);
    }
    ThrowMalformed(what + ": " + reason);
}

}  // namespace

struct SigrokArchive::Handle {
    std::mutex lock;
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive != nullptr) zip_discard(archive);
    }
};

namespace {

// The bytes of one entry as libzip reads them, compressed or inflated, each call under
// the archive's lock. `label` names the entry in messages about its content ("sample chunk
// logic-1-2", "metadata").
class EntryBytes : public ByteSource {
  public:
    EntryBytes(std::shared_ptr<SigrokArchive::Handle> handle, zip_uint64_t index, bool compressed,
               const std::string& name, std::string label)
        : mHandle(std::move(handle)), mLabel(std::move(label)) {
        std::lock_guard<std::mutex> lock(mHandle->lock);
        mFile = zip_fopen_index(mHandle->archive, index, compressed ? ZIP_FL_COMPRESSED : 0);
        if (mFile == nullptr) ThrowZipError("cannot read " + name, zip_get_error(mHandle->archive));
    }
    ~EntryBytes() override {
        std::lock_guard<std::mutex> lock(mHandle->lock);
        zip_fclose(mFile);
    }
    EntryBytes(const EntryBytes&) = delete;
    EntryBytes& operator=(const EntryBytes&) = delete;

    size_t Read(U8* data, size_t size) override {
        std::lock_guard<std::mutex> lock(mHandle->lock);
        const zip_int64_t n = zip_fread(mFile, data, size);
        if (n < 0) ThrowZipError(mLabel + " is corrupt", zip_file_get_error(mFile));
        return static_cast<size_t>(n);
    }

  private:
    std::shared_ptr<SigrokArchive::Handle> mHandle;
    std::string mLabel;
    zip_file_t* mFile = nullptr;
};

}  // namespace

SigrokArchive::SigrokArchive(InputFile& file) : mHandle(std::make_shared<Handle>()) {
    const int fd = file.ReleaseSeekable();
    int code = 0;
    mHandle->archive = zip_fdopen(fd, ZIP_CHECKCONS, &code);
    if (mHandle->archive != nullptr) return;
    ::close(fd);
    if (code == ZIP_ER_NOZIP)
        ThrowMalformed("not a zip archive (truncated, or not a sigrok session)");
    if (code == ZIP_ER_INCONS)
        ThrowMalformed("the zip archive is inconsistent (truncated or corrupt)");
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ThrowZipError("cannot open the zip archive", &error);
}

SigrokArchive::~SigrokArchive() = default;

std::string SigrokArchive::ReadMetadata() const {
    zip_t* archive = mHandle->archive;
    zip_int64_t index;
    {
        std::lock_guard<std::mutex> lock(mHandle->lock);
        index = zip_name_locate(archive, kMetadataName, 0);
    }
    if (index < 0) ThrowMalformed("no metadata in the archive (not a sigrok session)");
    EntryBytes entry(mHandle, static_cast<zip_uint64_t>(index), false, kMetadataName,
                     kMetadataName);
    std::string text;
    char buffer[4096];
    for (;;) {
        const size_t n = entry.Read(reinterpret_cast<U8*>(buffer), sizeof buffer);
        if (n == 0) break;
        text.append(buffer, n);
        if (text.size() > kMetadataLimit) ThrowMalformed("metadata is larger than 1 MiB");
    }
    return text;
}

void SigrokArchive::FindChunks(const std::string& capture_file) {
    std::lock_guard<std::mutex> lock(mHandle->lock);
    zip_t* archive = mHandle->archive;
    const std::string prefix = capture_file + "-";
    std::vector<std::pair<U64, Chunk>> numbered;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (raw == nullptr) continue;
        const std::string name = raw;
        if (!name.starts_with(prefix) || name.size() == prefix.size() ||
            name.size() > prefix.size() + kMaxChunkDigits) {
            continue;
        }
        U64 number = 0;
        bool digits = true;
        for (size_t c = prefix.size(); c < name.size(); ++c) {
            digits = digits && name[c] >= '0' && name[c] <= '9';
            number = number * 10 + static_cast<U64>(name[c] - '0');
        }
        if (digits) numbered.push_back({number, Chunk{static_cast<U64>(i), name}});
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    mChunks.clear();
    for (size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].first != i + 1) {
            const std::string expected = prefix + std::to_string(i + 1);
            if (numbered[i].first < i + 1)
                ThrowMalformed("sample chunk " + expected + " appears twice");
            ThrowMalformed("sample chunk " + expected + " is missing");
        }
        mChunks.push_back(std::move(numbered[i].second));
    }
    if (mChunks.empty()) {
        const zip_int64_t single = zip_name_locate(archive, capture_file.c_str(), 0);
        if (single < 0) {
            ThrowMalformed("no samples: neither " + prefix + "1 nor " + capture_file +
                           " is in the archive");
        }
        mChunks.push_back(Chunk{static_cast<U64>(single), capture_file});
    }
    for (Chunk& chunk : mChunks) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, chunk.index, 0, &st) != 0) {
            ThrowZipError("cannot read " + chunk.name, zip_get_error(archive));
        }
        if (st.valid & ZIP_STAT_SIZE) chunk.size = st.size;
        if (st.valid & ZIP_STAT_CRC) chunk.crc = st.crc;
        chunk.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_DEFAULT;
        chunk.encrypted =
            !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method != ZIP_EM_NONE;
    }
}

std::unique_ptr<ByteSource> SigrokArchive::OpenChunk(size_t chunk) const {
    const Chunk& c = mChunks[chunk];
    const bool stored = c.method == ZIP_CM_STORE;
    const bool deflated = c.method == ZIP_CM_DEFLATE;
    const std::string label = "sample chunk " + c.name;
    if (c.encrypted || (!stored && !deflated)) {
        return std::make_unique<EntryBytes>(mHandle, c.index, false, c.name, label);
    }
    auto compressed = std::make_unique<EntryBytes>(mHandle, c.index, true, c.name, label);
    return std::make_unique<ChunkInflater>(
        std::move(compressed),
        stored ? ChunkInflater::Method::Stored : ChunkInflater::Method::Deflated, c.crc, c.name);
}

}  // namespace capture
