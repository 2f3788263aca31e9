/*
 * Spools packed samples to a temporary file and later builds a sigrok session archive from them.
 * The constructor opens the output and the spool, Append adds to the spool and counts its bytes in
 * mBytes, Write zips the version, the metadata and the spool's chunks into the output's temporary
 * path, and Place commits that to the target. They must run in this order, with Write after the
 * last Append. Errors met in the constructor, Append and Write's zip calls go through Fail, which
 * names the target.
 */
#include "acquire/SessionSave.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "capture/CaptureError.h"
#include "capture/SampleFormat.h"
#include "host/io/OutputTarget.h"

namespace acquire {

namespace {

constexpr const char* kCaptureFile = "logic-1";
// Bytes of samples per chunk, as the session writer makes them.
constexpr U64 kChunkBytes = U64{4} << 20;

// The spool goes in the target's directory when the target is to be replaced; otherwise it goes in
// TMPDIR, or in /tmp when that is unset or empty.
std::string SpoolDirectory(const std::string& target) {
    const host::OutputTarget chosen = host::ChooseOutputTarget(target);
    if (chosen.way == host::OutputWay::Replace) return chosen.directory;
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string Metadata(U32 rate, const std::vector<std::string>& lines, U32 unitsize) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n";
    text += "[device 1]\ncapturefile=" + std::string(kCaptureFile) + "\n";
    text += "total probes=" + std::to_string(lines.size()) + "\n";
    text += "samplerate=" + capture::FormatSampleRate(rate) + "\n";
    text += "total analog=0\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name = lines[i];
        // The metadata has one key=value per line, so a newline in a channel name would break the
        // entry in two.
        std::replace(name.begin(), name.end(), '\n', '_');
        // Probes are numbered from 1: the line at index 0 is probe1.
        text += "probe" + std::to_string(i + 1) + "=" + name + "\n";
    }
    text += "unitsize=" + std::to_string(unitsize) + "\n";
    return text;
}

// Drops an archive without writing it, for every way out of Write before a successful zip_close.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

SessionSave::SessionSave(const std::string& target, U32 sample_rate,
                         std::vector<std::string> lines, U32 unitsize)
    : mTarget(target), mSampleRate(sample_rate), mLines(std::move(lines)), mUnitsize(unitsize) {
    try {
        mOutput = std::make_unique<capture::AtomicOutput>(target, true);
        mSpool = std::make_unique<host::TemporaryFile>(SpoolDirectory(target), false);
    } catch (const host::OutputError& e) {
        Fail(e.what());
    } catch (const capture::CaptureError& e) {
        Fail(e.what());
    }
}

SessionSave::~SessionSave() = default;

void SessionSave::Fail(const std::string& what) const {
    throw capture::CaptureError(capture::ErrorKind::Io, "--save " + mTarget + ": " + what);
}

void SessionSave::Append(const U8* samples, size_t bytes) {
    mBytes += bytes;
    while (bytes > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(mSpool->Fd(), samples, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(std::string("write failed: ") + std::strerror(errno));
        }
        samples += n;
        bytes -= static_cast<size_t>(n);
    }
}

void SessionSave::Write() {
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(mOutput->Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) Fail("cannot create the archive");
    auto zip_error = [&]() { Fail(std::string("cannot write the archive: ") +
                                  zip_error_strerror(zip_get_error(archive.get()))); };
    const std::string version = "2";
    const std::string metadata = Metadata(mSampleRate, mLines, mUnitsize);
    for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"version", &version},
                                     {"metadata", &metadata}}) {
        // The 0 leaves the buffer with the caller. libzip reads it only in zip_close, so `version`
        // and `metadata` must live until then.
        zip_source_t* source = zip_source_buffer(archive.get(), text->data(), text->size(), 0);
        if (source == nullptr) zip_error();
        if (zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once it has been added; after a failure it must be
            // freed here.
            zip_source_free(source);
            zip_error();
        }
    }
    // Rounds the chunk down to whole samples: with 3 bytes per sample, 4,194,304 becomes
    // 4,194,303. A sample is thus never split between chunks.
    const U64 chunk = std::max<U64>(1, kChunkBytes / mUnitsize) * mUnitsize;
    U64 first = 0;
    // The first chunk is made even when no samples were appended, so the archive has a logic-1-1
    // entry.
    for (U64 number = 1; number == 1 || first < mBytes; ++number) {
        const U64 size = std::min(chunk, mBytes - first);
        // Only the range is noted here; the bytes are read from the spool in zip_close, so the
        // spool must still exist then.
        zip_source_t* source = zip_source_file(archive.get(), mSpool->Path().c_str(), first,
                                               static_cast<zip_int64_t>(size));
        if (source == nullptr) zip_error();
        const std::string name = std::string(kCaptureFile) + "-" + std::to_string(number);
        const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_error();
        }
        // The fastest deflate: the archive is made after the acquisition, while the user waits.
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        first += size;
    }
    if (zip_close(archive.get()) != 0) zip_error();
    // A successful zip_close has already freed the archive, so the pointer must let go of it;
    // after a failed one it is still held, and ZipDiscard frees it.
    archive.release();
}

void SessionSave::Place() {
    mOutput->Commit();
}

}  // namespace acquire
