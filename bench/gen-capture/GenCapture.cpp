// gen-capture: writes a large, realistic sigrok session of SPI traffic for benchmarks.
//
//   gen-capture -o FILE.sr --samples N [--seed S] [--chunk-bytes B]
//
// Four lines, MOSI, MISO, CLK and CS (probes 1 to 4), 16 MHz sampling, a 2 MHz mode-0 clock
// and chip-select periods of 2 to 20 bytes with idle gaps (see SpiTraffic.h). The samples
// are produced straight into libzip's buffers while it compresses each chunk, so memory
// stays small whatever the length. The same seed gives the same file.
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gen-capture/SpiTraffic.h"
#include "capture/ZipCallbackSource.h"

namespace {

constexpr U32 kSampleRate = 16'000'000;
constexpr const char* kCaptureFile = "logic-1";
// sigrok writes its sessions in chunks of 4 MiB.
constexpr U64 kDefaultChunkBytes = U64{4} << 20;

// `samples` and `chunk_bytes` count the same thing, since a sample takes one byte.
struct Options {
    std::string output;
    U64 samples = 10'000'000;
    U64 seed = 1;
    U64 chunk_bytes = kDefaultChunkBytes;
};

// The traffic where the next chunk begins; chunks are written in order, each taking it on.
struct Stream {
    bench::SpiTraffic traffic;
};

// One chunk of samples, produced when libzip reads it. The traffic at the chunk's start is
// saved at the first opening, so a chunk read again gives the same bytes.
class ChunkSource : public capture::ZipCallbackSource {
  public:
    ChunkSource(Stream& stream, U64 first, U64 count)
        : mStream(stream), mFirst(first), mCount(count) {}

  private:
    bool Open() override {
        if (!mStart) {
            if (mStream.traffic.Position() != mFirst) {
                SetError(ZIP_ER_INTERNAL, 0);
                return false;
            }
            mStart = mStream.traffic;
        }
        mWork = *mStart;
        mDone = 0;
        return true;
    }

    zip_int64_t Read(U8* out, U64 length) override {
        const U64 n = std::min<U64>(length, mCount - mDone);
        mWork->Generate(out, static_cast<std::size_t>(n));
        mDone += n;
        return static_cast<zip_int64_t>(n);
    }

    void Close() override {
        // The next chunk goes on from where a complete reading of this one ended.
        if (mDone == mCount && mStream.traffic.Position() == mFirst) mStream.traffic = *mWork;
    }

    U64 Size() const override { return mCount; }

    Stream& mStream;
    U64 mFirst;
    U64 mCount;
    std::optional<bench::SpiTraffic> mStart;
    std::optional<bench::SpiTraffic> mWork;
    U64 mDone = 0;
};

// Describes the samples to the reader: the probe count and names come from the traffic's own
// constants, and probes are numbered from 1. The unit size of 1 must match the one byte per sample
// that ChunkSource counts.
std::string Metadata() {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
    text += "capturefile=" + std::string(kCaptureFile) + "\n";
    text += "total probes=" + std::to_string(bench::kTrafficLines) + "\n";
    // Whole megahertz only: 16'000'000 gives "16 MHz", while a rate that is no multiple of a
    // million would lose its remainder.
    text += "samplerate=" + std::to_string(kSampleRate / 1'000'000) + " MHz\n";
    text += "total analog=0\n";
    for (U32 i = 0; i < bench::kTrafficLines; ++i) {
        text += "probe" + std::to_string(i + 1) + "=" + bench::kTrafficLineNames[i] + "\n";
    }
    text += "unitsize=1\n";
    return text;
}

// Exits without unwinding `main`. An archive still open is abandoned unwritten, because libzip
// writes the file in zip_close.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "gen-capture: error: %s\n", message.c_str());
    std::exit(1);
}

// Status 2 sets a wrong command line apart from the failures that end with 1.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr,
                 "gen-capture: error: %s\n"
                 "usage: gen-capture -o FILE.sr [--samples N] [--seed S] [--chunk-bytes B]\n",
                 message.c_str());
    std::exit(2);
}

U64 ParseCount(const std::string& flag, const char* text) {
    char* end = nullptr;
    // strtoull reports overflow only through errno and does not clear it on success, so an older
    // error has to be wiped first.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Refuses overflow, text without digits and trailing characters as in "12k". The minus sign
    // needs its own test, since strtoull accepts "-1" and wraps it to the largest value.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
        Usage(flag + " needs a whole number, not \"" + text + "\"");
    }
    return value;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Each option takes a value, so this comes before the name is looked at: a lone unknown
        // flag at the end is told that it needs a value. A repeated option keeps the last value.
        if (i + 1 >= argc) Usage(flag + " needs a value");
        const char* value = argv[++i];
        if (flag == "-o" || flag == "--output") {
            options.output = value;
        } else if (flag == "--samples") {
            options.samples = ParseCount(flag, value);
        } else if (flag == "--seed") {
            options.seed = ParseCount(flag, value);
        } else if (flag == "--chunk-bytes") {
            options.chunk_bytes = ParseCount(flag, value);
            if (options.chunk_bytes == 0) Usage("--chunk-bytes must be at least 1");
        } else {
            Usage("unknown option " + flag);
        }
    }
    if (options.output.empty()) Usage("give the output file with -o");
    if (options.samples == 0) Usage("--samples must be at least 1");
    return options;
}

// The final 0 tells libzip not to free the buffer, and it makes no copy either: `text` must stay
// alive and unchanged until zip_close.
void AddText(zip_t* archive, const char* name, const std::string& text) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
        // A successful zip_file_add takes over the source; after a failed one it still belongs to
        // the caller.
        if (source != nullptr) zip_source_free(source);
        Fail(std::string("cannot add ") + name + ": " + zip_strerror(archive));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    int code = 0;
    zip_t* archive = zip_open(options.output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        Fail(options.output + ": " + zip_error_strerror(&error));
    }
    const std::string version = "2";
    const std::string metadata = Metadata();
    AddText(archive, "version", version);
    AddText(archive, "metadata", metadata);

    Stream stream{bench::SpiTraffic(options.seed)};
    U64 first = 0;
    for (U64 number = 1; first < options.samples; ++number) {
        const U64 count = std::min(options.chunk_bytes, options.samples - first);
        zip_source_t* source = capture::ZipCallbackSource::Create(
            archive, std::make_unique<ChunkSource>(stream, first, count));
        if (source == nullptr) Fail(std::string("cannot add a chunk: ") + zip_strerror(archive));
        const std::string name = std::string(kCaptureFile) + "-" + std::to_string(number);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            Fail("cannot add " + name + ": " + zip_strerror(archive));
        }
        first += count;
    }
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        Fail(options.output + ": " + reason);
    }
    return 0;
}
