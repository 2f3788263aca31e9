#include "app/output/Output.h"

#include <new>
#include <string_view>

#include "app/cli/AppError.h"
#include "app/output/FrameTable.h"
#include "app/terminal/Interrupt.h"
#include "host/sdk/AnalyzerHelpers.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/HostDiagnostics.h"
#include "host/sdk/OpenExports.h"
#include "host/types/FrameFlags.h"

namespace app {

namespace {

// The plug-in registers one export option; it is the first and only one.
constexpr U32 kExportOption = 0;
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr U64 kCancelCheckEvery = 4096;

// Answers the export's cancel checks while an export runs.
class ExportProgressHook {
  public:
    ExportProgressHook(AnalyzerResults& results, const std::function<bool()>& cancelled)
        : mResults(results) {
        mResults.SetExportProgressHandler([&cancelled](U64, U64) { return cancelled(); });
    }
    ~ExportProgressHook() { mResults.SetExportProgressHandler(nullptr); }
    ExportProgressHook(const ExportProgressHook&) = delete;
    ExportProgressHook& operator=(const ExportProgressHook&) = delete;

  private:
    AnalyzerResults& mResults;
};

std::string ShownFileError(const std::string& error) {
    constexpr std::string_view kStdout = "-: ";
    if (error.starts_with(kStdout)) return "standard output: " + error.substr(kStdout.size());
    return error;
}

// The target as messages name it.
std::string ShownTarget(const std::string& target) {
    return target == "-" ? "standard output" : target;
}

// Ends an output: interrupted, failed, or done.
void Conclude(const host::DiagnosticsScope& scope, const OutputRequest& request,
              const std::function<bool()>& cancelled) {
    if (scope.ExportCancelled() || cancelled()) throw Interrupted();
    if (!scope.FileErrors().empty()) ThrowFailure(ShownFileError(scope.FileErrors().front()));
    if (scope.FileErrorUntold()) ThrowFailure(ShownTarget(request.target) + ": out of memory");
}

// The scope of one output: cancelled exports are dropped, and the first signal gives up a
// wait for a FIFO's reader.
class OutputScope {
  public:
    explicit OutputScope(const OutputRequest& request) : mScope(request.show_warnings) {
        mScope.SetDiscardCancelledExports(true);
        mScope.SetGiveUpWaiting([] { return SignalReceived(); });
    }
    host::DiagnosticsScope& Get() { return mScope; }

  private:
    host::DiagnosticsScope mScope;
};

void WriteExport(AnalyzerResults& results, const OutputRequest& request,
                 const std::function<bool()>& cancelled) {
    OutputScope scope(request);
    {
        ExportProgressHook hook(results, cancelled);
        results.WriteExportFile(request.target.c_str(), request.base, kExportOption);
    }
    Conclude(scope.Get(), request, cancelled);
}

void Append(std::string& buffer, void* file) {
    AnalyzerHelpers::AppendToFile(reinterpret_cast<const U8*>(buffer.data()),
                                  static_cast<U32>(buffer.size()), file);
    buffer.clear();
}

std::string FrameLine(AnalyzerResults& results, U64 frame_index, const OutputRequest& request,
                      const FrameContext& context) {
    switch (request.form) {
        case OutputForm::Json:
            return FrameJson(results, frame_index, context);
        case OutputForm::Table:
            return FrameTableRow(results, frame_index, context, request.base);
        case OutputForm::Export:
        case OutputForm::Frames:
            break;
    }
    return FramesLine(results, frame_index, context, request.base);
}

// `text` with blanks before it (`right`) or after it up to `width` characters.
std::string Padded(std::string text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string JsonWord(bool used, U64 word) {
    return used ? std::to_string(word) : "null";
}

// The word as the plug-in's hexadecimal text for the word width, as a JSON string.
std::string JsonHexWord(bool used, U64 word, U32 bits) {
    if (!used) return "null";
    char text[128];
    AnalyzerHelpers::GetNumberString(word, Hexadecimal, bits, text, sizeof text);
    std::string json = "\"";
    json.append(text).push_back('"');
    return json;
}

// One line per frame, read as the exports read them: the count again at each turn (it may
// grow, and wait for the decode), the frames in order. The lines gathered are handed to the
// file before a count that may wait, so that a reader on the other side sees them.
void WriteFrameLines(AnalyzerResults& results, const OutputRequest& request,
                     const FrameContext& context, const std::function<bool()>& cancelled) {
    OutputScope output(request);
    host::DiagnosticsScope& scope = output.Get();
    void* file = AnalyzerHelpers::StartFile(request.target.c_str());
    if (file == nullptr) {
        Conclude(scope, request, cancelled);
        return;
    }
    // The table's header depends on no frame: it goes out at once.
    std::string buffer = request.form == OutputForm::Table ? FrameTableHeader() : std::string();
    if (!buffer.empty()) Append(buffer, file);
    for (U64 i = 0, count = results.GetNumFrames(); i < count; ++i) {
        if (i % kCancelCheckEvery == 0 && cancelled()) {
            scope.MarkExportCancelled();
            break;
        }
        buffer += FrameLine(results, i, request, context);
        buffer += '\n';
        if (i + 1 == count || buffer.size() >= kFlushBytes) Append(buffer, file);
        count = results.GetNumFrames();
    }
    if (!buffer.empty()) Append(buffer, file);
    AnalyzerHelpers::EndFile(file);
    Conclude(scope, request, cancelled);
}

}  // namespace

void WriteResults(AnalyzerResults& results, const OutputRequest& request,
                  const FrameContext& context, const std::function<bool()>& cancelled) {
    try {
        if (request.form == OutputForm::Export) {
            WriteExport(results, request, cancelled);
        } else {
            WriteFrameLines(results, request, context, cancelled);
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out while the lines were made (in the plug-in's export, say): the files
        // the export left open are dropped, and the target stays as it was.
        host::AbandonExportFiles();
        ThrowFailure(ShownTarget(request.target) + ": out of memory while writing the output");
    }
}

std::string FrameJson(AnalyzerResults& results, U64 frame_index, const FrameContext& context) {
    const Frame frame = results.GetFrame(frame_index);
    const U64 packet = results.GetPacketContainingFrameSequential(frame_index);
    char time[128];
    AnalyzerHelpers::GetTimeString(frame.start_sample, context.trigger_sample, context.sample_rate,
                                   time, sizeof time);
    std::string json = "{\"index\":" + std::to_string(frame_index);
    json += ",\"start\":" + std::to_string(frame.start_sample);
    json += ",\"end\":" + std::to_string(frame.end_sample);
    // The time text is a JSON number as it stands: digits, a point and an optional "-".
    json += ",\"time\":" + std::string(time);
    json += ",\"packet\":" + (packet == INVALID_RESULT_INDEX ? "null" : std::to_string(packet));
    json += ",\"mosi\":" + JsonWord(context.mosi_used, frame.data1);
    json += ",\"miso\":" + JsonWord(context.miso_used, frame.data2);
    json += ",\"mosi_hex\":" + JsonHexWord(context.mosi_used, frame.data1, context.bits_per_word);
    json += ",\"miso_hex\":" + JsonHexWord(context.miso_used, frame.data2, context.bits_per_word);
    json += ",\"flags\":" + std::to_string(frame.flags) + "}";
    return json;
}

std::string FramesLine(AnalyzerResults& results, U64 frame_index, const FrameContext& context,
                       DisplayBase base) {
    // Index and time take fixed widths, so that the texts line up until the numbers grow
    // past them (a million frames, a time of 12 characters).
    constexpr std::size_t kIndexWidth = 6;
    constexpr std::size_t kTimeWidth = 12;
    const Frame frame = results.GetFrame(frame_index);
    char time[128];
    AnalyzerHelpers::GetTimeString(frame.start_sample, context.trigger_sample, context.sample_rate,
                                   time, sizeof time);
    std::string line = Padded(std::to_string(frame_index), kIndexWidth, true) + "  " +
                       Padded(time, kTimeWidth, false) + "  ";
    // An error frame holds no words: its table text would read as zero data.
    if ((frame.flags & kFrameNoDataFlag) != 0)
        return line + "error: " + FrameErrorText(frame.flags);
    return line + FrameText(results, frame_index, base);
}

std::string FrameText(AnalyzerResults& results, U64 frame_index, DisplayBase base) {
    results.BuildFrameTabularText(frame_index, base);
    const std::vector<std::string>& texts = results.GetResultStrings();
    return texts.empty() ? std::string() : texts.back();
}

}  // namespace app
