#include "capture/CaptureReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <string_view>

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

constexpr std::string_view kZipMagic = "PK\x03\x04";

std::optional<Format> FormatByExtension(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Extension& e : kExtensions) {
        if (lower.ends_with(e.suffix)) return e.format;
    }
    return std::nullopt;
}

Format FormatByContent(const std::string& path) {
    InputFile file(path);
    std::array<U8, 512> head{};
    const size_t n = file.ReadFull(head.data(), head.size());
    const std::string_view text(reinterpret_cast<const char*>(head.data()), n);
    if (n == 0) ThrowMalformed("the file is empty");
    if (text.starts_with(kZipMagic)) return Format::Sigrok;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '$') return Format::Vcd;
    ThrowMalformed(
        "unknown capture format: name it .sr or .vcd, or give --rate and --unitsize for raw "
        "samples");
}

std::unique_ptr<CaptureSource> OpenSource(Format format, const std::string& path,
                                          const ReadOptions& options,
                                          const WarningCallback& warnings) {
    switch (format) {
        case Format::Sigrok:
            return OpenSigrok(path, options, warnings);
        case Format::Vcd:
            return OpenVcd(path, options, warnings);
        case Format::Raw:
            return OpenRaw(path, options, warnings);
    }
    ThrowMalformed("unknown capture format");
}

std::shared_ptr<host::Capture> MakeEmptyCapture(const CaptureSource& source,
                                                const ReadOptions& options) {
    auto capture = std::make_shared<host::Capture>(source.SampleRate(), source.Lines());
    if (options.bounds) {
        if (const std::optional<host::SampleBounds> bounds = options.bounds(*capture)) {
            capture->SetBounds(*bounds);
        }
    }
    return capture;
}

// Reads the samples into the capture, or as far as the capture's bounds keep them.
void ReadInto(CaptureSource& source, host::Capture& capture, const std::atomic<bool>& stop) {
    try {
        source.ReadSamples(capture, stop);
    } catch (const host::LastSampleReached&) {
        // The capture is finished; what follows in the file is not read.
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
    if (options.format) return *options.format;
    if (const auto by_name = FormatByExtension(path)) return *by_name;
    if (options.rate && options.unitsize) return Format::Raw;
    if (path == "-") return Format::Vcd;
    return FormatByContent(path);
}

std::shared_ptr<host::Capture> ReadCapture(const std::string& path, const ReadOptions& options,
                                           const WarningCallback& warnings) {
    const std::unique_ptr<CaptureSource> source =
        OpenSource(ChooseFormat(path, options), path, options, warnings);
    auto capture = MakeEmptyCapture(*source, options);
    const std::atomic<bool> never{false};
    ReadInto(*source, *capture, never);
    return capture;
}

CaptureStream::CaptureStream(const std::string& path, const ReadOptions& options,
                             WarningCallback warnings)
    : mFormat(ChooseFormat(path, options)) {
    std::unique_ptr<CaptureSource> source = OpenSource(mFormat, path, options, warnings);
    mCapture = MakeEmptyCapture(*source, options);
    mThread = std::thread([this, source = std::move(source)] {
        try {
            ReadInto(*source, *mCapture, mStop);
            if (!mCapture->Finished()) mCapture->Fail("reading was stopped");
        } catch (const CaptureError& e) {
            mError = std::current_exception();
            mCapture->Fail(e.what());
        } catch (const std::bad_alloc&) {
            mError = std::make_exception_ptr(
                CaptureError(ErrorKind::Io, "out of memory while reading the capture"));
            mCapture->Fail("out of memory while reading the capture");
        } catch (const std::exception& e) {
            mError = std::make_exception_ptr(CaptureError(ErrorKind::Io, e.what()));
            mCapture->Fail(e.what());
        }
    });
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
    mStop.store(true, std::memory_order_relaxed);
}

}  // namespace capture
