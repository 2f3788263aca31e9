// sigrok session files. The sample chunks are zip sources whose bytes are generated from
// the transitions when libzip reads them, so no chunk is ever held whole.
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/AtomicOutput.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/SampleFormat.h"
#include "capture/SampleGenerator.h"
#include "capture/ZipCallbackSource.h"

namespace capture {

namespace {

constexpr const char* kCaptureFile = "logic-1";
constexpr const char* kVersion = "2";
constexpr const char* kSigrokVersion = "0.5.2";
constexpr size_t kStagingBytes = size_t{1} << 16;

// One chunk: samples [first, first + count), generated afresh each time libzip opens it.
class ChunkSource : public ZipCallbackSource {
  public:
    // Keeps a reference to the capture, which must outlive this source: libzip reads the source as
    // late as zip_close.
    ChunkSource(const host::Capture& capture, U32 unitsize, U64 first, U64 count)
        : mCapture(capture), mUnitsize(unitsize), mFirst(first), mCount(count) {}

  private:
    bool Open() override {
        mGenerator = std::make_unique<SampleGenerator>(mCapture, mUnitsize, mFirst);
        mDone = 0;
        mStaged = mStagedPos = 0;
        // Rounded down to whole samples, as Generate writes only those: with unitsize 3 the buffer
        // holds 21845 samples, 65535 bytes.
        mStaging.resize(kStagingBytes / mUnitsize * mUnitsize);
        return true;
    }
    void Close() override { mGenerator.reset(); }
    U64 Size() const override { return mCount * mUnitsize; }

    // Bridges libzip's arbitrary read lengths and the generator's whole samples: bytes left over
    // in the staging buffer are served by the next call. The result is shorter than length only at
    // the end of the chunk, and 0 once everything has been handed out.
    zip_int64_t Read(U8* out, U64 length) override {
        U64 written = 0;
        while (written < length) {
            if (mStagedPos == mStaged) {
                const U64 left = mCount - mDone;
                if (left == 0) break;
                const U64 samples = std::min<U64>(left, mStaging.size() / mUnitsize);
                mGenerator->Generate(mStaging.data(), samples);
                mDone += samples;
                mStaged = samples * mUnitsize;
                mStagedPos = 0;
            }
            const size_t n =
                static_cast<size_t>(std::min<U64>(length - written, mStaged - mStagedPos));
            std::memcpy(out + written, mStaging.data() + mStagedPos, n);
            mStagedPos += n;
            written += n;
        }
        return static_cast<zip_int64_t>(written);
    }

    const host::Capture& mCapture;
    U32 mUnitsize;
    U64 mFirst;
    U64 mCount;
    std::unique_ptr<SampleGenerator> mGenerator;
    std::vector<U8> mStaging;
    U64 mDone = 0;  // samples generated
    size_t mStaged = 0;
    size_t mStagedPos = 0;
};

// A line break would end the INI line early and turn the rest of the name into a line of its own.
// An empty name becomes the line number from 0, the same name ParseSigrokMetadata gives a probe
// without one.
std::string ProbeName(const host::Capture& capture, U32 line) {
    std::string name = capture.LineName(line);
    for (char& c : name) {
        if (c == '\n' || c == '\r') c = '_';
    }
    return name.empty() ? std::to_string(line) : name;
}

std::string Metadata(const host::Capture& capture, U32 unitsize) {
    std::string text = "[global]\nsigrok version=" + std::string(kSigrokVersion) + "\n\n";
    text += "[device 1]\ncapturefile=" + std::string(kCaptureFile) + "\n";
    text += "total probes=" + std::to_string(capture.LineCount()) + "\n";
    text += "samplerate=" + FormatSampleRate(capture.SampleRate()) + "\n";
    text += "total analog=0\n";
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        text += "probe" + std::to_string(line + 1) + "=" + ProbeName(capture, line) + "\n";
    }
    text += "unitsize=" + std::to_string(unitsize) + "\n";
    return text;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

[[noreturn]] void ThrowZipWriteError(zip_t* archive) {
    throw CaptureError(ErrorKind::Io, std::string("cannot write the archive: ") +
                                          zip_error_strerror(zip_get_error(archive)));
}

void AddBuffer(zip_t* archive, const char* name, const std::string& text) {
    // The last argument, 0, leaves the memory with the caller: libzip does not free it, so text
    // must stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (source == nullptr) ThrowZipWriteError(archive);
    if (zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add takes over the source only when it succeeds, so after a failure it is still
        // the caller's to free.
        zip_source_free(source);
        ThrowZipWriteError(archive);
    }
}

}  // namespace

void WriteSigrok(const std::string& path, const host::Capture& capture,
                 const SigrokWriteOptions& options) {
    if (!capture.Finished()) ThrowMalformed("the capture is not finished");
    const U32 lines = capture.LineCount();
    // 64 lines fill the largest unitsize, 8 bytes, and also the 64-bit word in which
    // SampleGenerator keeps the levels.
    if (lines == 0 || lines > 64) {
        ThrowMalformed("a sigrok session holds 1 to 64 lines, not " + std::to_string(lines));
    }
    const U32 unitsize = options.unitsize.value_or((lines + 7) / 8);
    CheckUnitsize(unitsize);
    if (unitsize * 8 < lines) {
        ThrowMalformed("unitsize " + std::to_string(unitsize) + " cannot hold " +
                       std::to_string(lines) + " lines");
    }
    // At least one sample per chunk, or the loop below would never advance when chunk_bytes is
    // smaller than unitsize.
    const U64 chunk_samples = std::max<U64>(1, options.chunk_bytes / unitsize);

    AtomicOutput output(path, true, options.give_up);
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(output.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw CaptureError(ErrorKind::Io, "cannot create the archive: " + reason);
    }
    // Named locals, not temporaries, because the sources AddBuffer makes point into them until
    // zip_close.
    const std::string version = kVersion;
    const std::string metadata = Metadata(capture, unitsize);
    AddBuffer(archive.get(), "version", version);
    AddBuffer(archive.get(), "metadata", metadata);

    const U64 total = capture.SampleCount();
    U64 first = 0;
    // Runs once even for an empty capture, because FindChunks refuses an archive with no sample
    // entry. With 10 samples and 4 per chunk the counts are 4, 4 and 2; first never passes total,
    // so the subtraction cannot wrap.
    for (U64 number = 1; number == 1 || first < total; ++number) {
        const U64 count = std::min(chunk_samples, total - first);
        zip_source_t* source = ZipCallbackSource::Create(
            archive.get(), std::make_unique<ChunkSource>(capture, unitsize, first, count));
        if (source == nullptr) ThrowZipWriteError(archive.get());
        const std::string name = std::string(kCaptureFile) + "-" + std::to_string(number);
        if (zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            ThrowZipWriteError(archive.get());
        }
        first += count;
    }
    // The chunks are generated and written during this call. A failed close leaves the archive
    // allocated, for the unique_ptr to discard; a successful one frees it, hence the release.
    // Commit comes last, so that it is reached only after a successful close.
    if (zip_close(archive.get()) != 0) ThrowZipWriteError(archive.get());
    archive.release();
    output.Commit();
}

}  // namespace capture
