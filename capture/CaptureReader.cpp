#include "capture/CaptureReader.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <string_view>
#include <system_error>

#include "capture/CaptureSource.h"
#include "capture/InputFile.h"

namespace capture {

namespace {

struct Extension {
    std::string_view suffix;  // lower case
    Format format;
};

constexpr std::array<Extension, 2> kExtensions{{
    {".sr", Format::Sigrok},
    {".vcd", Format::Vcd},
}};

constexpr const char* kOutOfMemory = "out of memory while reading the capture";
constexpr std::string_view kZipMagic = "PK\x03\x04";
constexpr std::string_view kBlanks = " \t\r\n";
// Leading white space looked through for the first word of a VCD header.
constexpr size_t kSniffLimit = 512;

// What the first bytes of an input say it is.
enum class Content { Empty, Zip, Vcd, Other };

// Reads only as far as it takes to tell (the bytes stay for the reader): past leading
// white space to the first other byte, and four bytes for a zip archive's signature.
Content Sniff(InputFile& file) {
    for (size_t want = 1;;) {
        const std::string_view head = file.Peek(want);
        const bool ended = head.size() < want;
        if (head.empty()) return Content::Empty;
        if (head.starts_with(kZipMagic)) return Content::Zip;
        if (head.size() < kZipMagic.size() && kZipMagic.starts_with(head) && !ended) {
            want = kZipMagic.size();
            continue;
        }
        const size_t first = head.find_first_not_of(kBlanks);
        if (first != std::string_view::npos)
            return head[first] == '$' ? Content::Vcd : Content::Other;
        if (ended || head.size() >= kSniffLimit) return Content::Other;
        want = head.size() + 1;
    }
}

std::optional<Format> FormatByExtension(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Extension& e : kExtensions) {
        if (lower.ends_with(e.suffix)) return e.format;
    }
    return std::nullopt;
}

// The format as the options and the name tell it, without reading.
std::optional<Format> FormatByName(const std::string& path, const ReadOptions& options) {
    if (options.format) return *options.format;
    if (const auto by_name = FormatByExtension(path)) return *by_name;
    if (options.rate && options.unitsize) return Format::Raw;
    return std::nullopt;
}

// The format of an opened input: by its name, then by its first bytes. Input that is not
// a regular file is VCD unless it says otherwise; a sigrok session there is refused.
Format FormatOfInput(const std::string& path, const ReadOptions& options, InputFile& file) {
    std::optional<Format> format = FormatByName(path, options);
    if (format == Format::Raw || (format && file.IsRegular())) return *format;
    const Content content = Sniff(file);
    if (!file.IsRegular()) {
        if (content == Content::Zip) ThrowSessionNotAFile();
        if (format) return *format;
        if (content == Content::Other) {
            ThrowMalformed(
                "not a VCD file (it does not begin with a $ keyword); for raw samples give "
                "--format raw --rate HZ --unitsize N");
        }
        return Format::Vcd;
    }
    switch (content) {
        case Content::Empty:
            ThrowMalformed("the file is empty");
        case Content::Zip:
            return Format::Sigrok;
        case Content::Vcd:
            return Format::Vcd;
        case Content::Other:
            break;
    }
    ThrowMalformed(
        "unknown capture format: name it .sr or .vcd, or give --rate and --unitsize for raw "
        "samples");
}

struct OpenedSource {
    Format format;
    bool live;
    std::unique_ptr<CaptureSource> source;
};

OpenedSource OpenSource(const std::string& path, const ReadOptions& options,
                        const WarningCallback& warnings, ReadControl& control) {
    auto file = std::make_unique<InputFile>(path, &control);
    OpenedSource opened{FormatOfInput(path, options, *file), file->Live() || options.follow,
                        nullptr};
    switch (opened.format) {
        case Format::Sigrok:
            opened.source = OpenSigrok(std::move(file), options, warnings);
            break;
        case Format::Vcd:
            opened.source = OpenVcd(std::move(file), options, warnings);
            break;
        case Format::Raw:
            opened.source = OpenRaw(std::move(file), options, warnings);
            break;
    }
    return opened;
}

std::shared_ptr<host::Capture> MakeEmptyCapture(CaptureSource& source, const ReadOptions& options) {
    std::shared_ptr<const host::LineNames> names = source.Names();
    const host::LineSelection selection =
        options.select ? options.select(*names) : host::LineSelection{};
    source.Select(selection);
    auto capture =
        std::make_shared<host::Capture>(source.SampleRate(), std::move(names), selection,
                                        [&source](U32 line) { return source.InitialLevel(line); });
    if (options.bounds) {
        if (const std::optional<host::SampleBounds> bounds = options.bounds(*capture)) {
            capture->SetBounds(*bounds);
        }
    }
    return capture;
}

// Reads the samples into the capture, or as far as the capture's bounds keep them.
void ReadInto(CaptureSource& source, host::Capture& capture, const ReadControl& control) {
    try {
        source.ReadSamples(capture, control);
    } catch (const host::LastSampleReached&) {
        // The capture is finished; what follows in the file is not read.
    }
}

// The error of an input that ended by itself before the capture's end (a followed file
// that changed), if it did.
std::exception_ptr InputEndedError(const ReadControl& control) {
    if (!control.InputEnded()) return nullptr;
    return std::make_exception_ptr(CaptureError(ErrorKind::Io, *control.InputEnded()));
}

[[noreturn]] void ThrowCannotStart(const std::system_error& e) {
    throw CaptureError(ErrorKind::Io, "cannot start the reading threads: " + e.code().message());
}

// An opened source and its empty capture, the header read: what was read before the
// samples.
struct OpenedCapture {
    OpenedSource opened;
    std::shared_ptr<host::Capture> capture;
};

// Opens the source and makes the capture; a header cut short by a followed file's change
// is told as that change.
OpenedCapture OpenCapture(const std::string& path, const ReadOptions& options,
                          const WarningCallback& warnings, ReadControl& control) {
    try {
        OpenedCapture made{OpenSource(path, options, warnings, control), nullptr};
        made.capture = MakeEmptyCapture(*made.opened.source, options);
        return made;
    } catch (const CaptureError&) {
        if (std::exception_ptr ended = InputEndedError(control)) std::rethrow_exception(ended);
        throw;
    } catch (const std::system_error& e) {
        // The threads that inflate a session's chunks.
        ThrowCannotStart(e);
    }
}

}  // namespace

const char* FormatName(Format format) {
    switch (format) {
        case Format::Sigrok:
            return "sigrok";
        case Format::Vcd:
            return "vcd";
        case Format::Raw:
            return "raw";
    }
    return "unknown";
}

Format ChooseFormat(const std::string& path, const ReadOptions& options) {
    if (const auto by_name = FormatByName(path, options)) return *by_name;
    struct stat st {};
    if (path == "-" ||
        (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        return Format::Vcd;
    }
    InputFile file(path);
    return FormatOfInput(path, options, file);
}

bool IsLiveInput(const std::string& path, const ReadOptions& options) {
    return options.follow || IsLivePath(path);
}

std::shared_ptr<host::Capture> ReadCapture(const std::string& path, const ReadOptions& options,
                                           const WarningCallback& warnings) {
    ReadControl control(options.interrupted, options.follow);
    OpenedCapture made = OpenCapture(path, options, warnings, control);
    ReadInto(*made.opened.source, *made.capture, control);
    if (std::exception_ptr ended = InputEndedError(control)) std::rethrow_exception(ended);
    return made.capture;
}

CaptureStream::CaptureStream(const std::string& path, const ReadOptions& options,
                             WarningCallback warnings)
    : mControl(std::make_unique<ReadControl>(options.interrupted, options.follow)) {
    OpenedCapture made = OpenCapture(path, options, warnings, *mControl);
    mFormat = made.opened.format;
    mLive = made.opened.live;
    Start(std::move(made.opened.source), std::move(made.capture));
}

CaptureStream::CaptureStream(std::unique_ptr<CaptureSource> source, Format format,
                             const ReadOptions& options)
    : mFormat(format),
      mControl(std::make_unique<ReadControl>(options.interrupted, false)),
      mLive(true) {
    std::shared_ptr<host::Capture> capture = MakeEmptyCapture(*source, options);
    Start(std::move(source), std::move(capture));
}

void CaptureStream::Start(std::unique_ptr<CaptureSource> source,
                          std::shared_ptr<host::Capture> capture) {
    mOutOfMemory = std::make_exception_ptr(CaptureError(ErrorKind::Io, kOutOfMemory));
    mCapture = std::move(capture);
    // Past its header, a live capture is ended by an interrupt, not failed.
    if (mLive) mControl->EndOnInterrupt();
    try {
        mThread = std::thread([this, source = std::move(source)] { Run(*source); });
    } catch (const std::system_error& e) {
        ThrowCannotStart(e);
    }
}

void CaptureStream::Run(CaptureSource& source) noexcept {
    // Named, so that it can be told among the program's threads (top -H, a debugger).
    pthread_setname_np(pthread_self(), kReaderThreadName);
    // What fails the capture is said in a short text where memory may have run out: one
    // that fits a string without allocating.
    try {
        try {
            ReadInto(source, *mCapture, *mControl);
            if (!mCapture->Finished()) mCapture->Fail("reading was stopped");
            mError = InputEndedError(*mControl);
        } catch (const ReadStopped&) {
            mCapture->Fail("reading was stopped");
        } catch (const CaptureError& e) {
            mError = std::current_exception();
            mCapture->Fail(e.what());
        } catch (const std::bad_alloc&) {
            mError = mOutOfMemory;
            mCapture->Fail("out of memory");
        } catch (const std::system_error& e) {
            mError = std::make_exception_ptr(CaptureError(ErrorKind::Io, e.code().message()));
            mCapture->Fail(e.what());
        } catch (const std::exception& e) {
            mError = std::make_exception_ptr(CaptureError(ErrorKind::Io, e.what()));
            mCapture->Fail(e.what());
        }
    } catch (...) {
        // Telling the error took memory that was not there.
        if (!mError) mError = mOutOfMemory;
        if (!mCapture->Finished()) mCapture->Fail("out of memory");
    }
}

CaptureStream::~CaptureStream() {
    Stop();
    if (mThread.joinable()) mThread.join();
}

std::exception_ptr CaptureStream::Wait() {
    if (mThread.joinable()) mThread.join();
    return mError;
}

void CaptureStream::Join() {
    if (std::exception_ptr error = Wait()) std::rethrow_exception(error);
}

void CaptureStream::Stop() {
    mControl->Stop();
}

void CaptureStream::EndAtCurrent() {
    mControl->End();
}

}  // namespace capture
