/*
 * Writes decoded results to the requested target, either through the plug-in's own export or as
 * one line per frame built here. Both paths open a DiagnosticsScope before the file work, clear
 * the progress line after it and let Conclude decide between interrupted, failed and done. Frame
 * lines gather in a buffer that goes out in blocks. An interrupt is noticed between frames, or
 * through the progress handler during an export.
 */
#include "app/Output.h"

#include <string_view>

#include "app/AppError.h"
#include "app/FrameTable.h"
#include "app/Interrupt.h"
#include "app/Progress.h"
#include "host/AnalyzerHelpers.h"
#include "host/AnalyzerResults.h"
#include "host/HostDiagnostics.h"

namespace app {

namespace {

// The plug-in registers one export option; it is the first and only one.
constexpr U32 kExportOption = 0;
// The buffer is written out once it reaches this size, so it exceeds 65536 bytes by less than one
// frame line, however many frames there are.
constexpr std::size_t kFlushBytes = 64 * 1024;
// Progress is shown at frames 0, 4096, 8192 and so on, not for each line.
constexpr U64 kProgressEvery = 4096;

// Answers the export's cancel checks from the interrupt flag while an export runs.
class ExportProgressHook {
  public:
    ExportProgressHook(AnalyzerResults& results, ProgressLine& progress) : mResults(results) {
        // The handler keeps a reference to the progress line, so that line must outlive the hook.
        mResults.SetExportProgressHandler([&progress](U64 done, U64 total) {
            progress.ShowPercent("exporting", done, total);
            return InterruptRequested();
        });
    }
    // Results live on after the hook, so the handler is taken out here, also when the export
    // throws.
    ~ExportProgressHook() { mResults.SetExportProgressHandler(nullptr); }
    ExportProgressHook(const ExportProgressHook&) = delete;
    ExportProgressHook& operator=(const ExportProgressHook&) = delete;

  private:
    AnalyzerResults& mResults;
};

std::string ShownFileError(const std::string& error) {
    constexpr std::string_view kStdout = "-: ";
    // An error text "-: disk full" becomes "standard output: disk full"; a text that starts with a
    // file name passes unchanged.
    if (error.starts_with(kStdout)) return "standard output: " + error.substr(kStdout.size());
    return error;
}

// Ends an output: interrupted, failed, or done.
void Conclude(const host::DiagnosticsScope& scope) {
    // The interrupt is looked at before the file errors, so a stop by the user is told as one even
    // if an error was recorded too. Of several file errors only the first is told.
    if (scope.ExportCancelled() || InterruptRequested()) throw Interrupted();
    if (!scope.FileErrors().empty()) ThrowFailure(ShownFileError(scope.FileErrors().front()));
}

void WriteExport(AnalyzerResults& results, const OutputRequest& request, ProgressLine& progress) {
    host::DiagnosticsScope scope(request.show_warnings);
    scope.SetDiscardCancelledExports(true);
    {
        // The inner block removes the handler before the progress line is cleared, so the export
        // cannot draw it again.
        ExportProgressHook hook(results, progress);
        results.WriteExportFile(request.target.c_str(), request.base, kExportOption);
    }
    progress.Clear();
    Conclude(scope);
}

void Append(std::string& buffer, void* file) {
    // The cast to 32 bits holds because WriteFrameLines passes little more than kFlushBytes at a
    // time.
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
    // Frames leaves the switch for this plain text. WriteResults sends Export elsewhere, so that
    // form is listed only to make the switch complete.
    return FrameText(results, frame_index, request.base);
}

std::string JsonWord(bool used, U64 word) {
    return used ? std::to_string(word) : "null";
}

// The word as the plug-in's hexadecimal text for the word width, as a JSON string.
std::string JsonHexWord(bool used, U64 word, U32 bits) {
    if (!used) return "null";
    char text[128];
    AnalyzerHelpers::GetNumberString(word, Hexadecimal, bits, text, sizeof text);
    return "\"" + std::string(text) + "\"";
}

void WriteFrameLines(AnalyzerResults& results, const OutputRequest& request,
                     const FrameContext& context, ProgressLine& progress) {
    host::DiagnosticsScope scope(request.show_warnings);
    scope.SetDiscardCancelledExports(true);
    void* file = AnalyzerHelpers::StartFile(request.target.c_str());
    if (file == nullptr) {
        // Without a handle there is nothing to write or close; Conclude throws if the scope holds
        // a file error or an interrupt was asked for.
        Conclude(scope);
        return;
    }
    const U64 count = results.GetNumFrames();
    std::string buffer = request.form == OutputForm::Table ? FrameTableHeader() : std::string();
    for (U64 i = 0; i < count; ++i) {
        if (InterruptRequested()) {
            // The mark is set before EndFile, so the scope knows of the cancellation when the file
            // is closed, and Conclude then throws Interrupted.
            scope.MarkExportCancelled();
            break;
        }
        buffer += FrameLine(results, i, request, context);
        buffer += '\n';
        if (buffer.size() >= kFlushBytes) Append(buffer, file);
        if (i % kProgressEvery == 0) progress.ShowPercent("writing", i, count);
    }
    // Writes the lines since the last full block. A table without frames still gets its header
    // this way, while the other forms append nothing.
    if (!buffer.empty()) Append(buffer, file);
    AnalyzerHelpers::EndFile(file);
    progress.Clear();
    Conclude(scope);
}

}  // namespace

void WriteResults(AnalyzerResults& results, const OutputRequest& request,
                  const FrameContext& context, ProgressLine& progress) {
    if (request.form == OutputForm::Export) {
        WriteExport(results, request, progress);
    } else {
        WriteFrameLines(results, request, context, progress);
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
    // A frame that belongs to no packet gets null here rather than the marker's numeric value.
    json += ",\"packet\":" + (packet == INVALID_RESULT_INDEX ? "null" : std::to_string(packet));
    // Each word is given as a decimal number and again below as a hexadecimal string, which helps
    // readers that hold numbers as doubles, exact only up to 2^53. A line not in use gives null in
    // both.
    json += ",\"mosi\":" + JsonWord(context.mosi_used, frame.data1);
    json += ",\"miso\":" + JsonWord(context.miso_used, frame.data2);
    json += ",\"mosi_hex\":" + JsonHexWord(context.mosi_used, frame.data1, context.bits_per_word);
    json += ",\"miso_hex\":" + JsonHexWord(context.miso_used, frame.data2, context.bits_per_word);
    json += ",\"flags\":" + std::to_string(frame.flags) + "}";
    return json;
}

std::string FrameText(AnalyzerResults& results, U64 frame_index, DisplayBase base) {
    results.BuildFrameTabularText(frame_index, base);
    const std::vector<std::string>& texts = results.GetResultStrings();
    // Of the strings built for the frame the last is taken; if there are none the frame still gets
    // its line, an empty one.
    return texts.empty() ? std::string() : texts.back();
}

}  // namespace app
