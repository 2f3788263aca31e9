/*
 * Answers a download request by decoding a window of the capture a second time into a temporary
 * file, then handing the opened file to the response. Answer checks the query, the input and the
 * transcript before it tries mBusy, so a refused request never takes the export's turn. It then
 * fills in a copy of serve's own decode request and passes it to DecodeWindow, while an
 * ExportFolder holds the output. A decode that is stopped or fails comes back as a JSON error.
 */
#include "app/serve/WindowExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/cli/AppError.h"
#include "app/decode/DecodedCapture.h"
#include "app/serve/QueryText.h"
#include "app/serve/ServeApi.h"
#include "app/terminal/Progress.h"
#include "host/io/TemporaryFiles.h"
#include "host/model/Capture.h"

namespace app::serve {

namespace {

// The export's own folder in the temporary directory, listed for removal at a signal and
// removed when the export is done with (its file is unlinked once open).
class ExportFolder {
  public:
    ExportFolder() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, since the pattern would otherwise start at the root
        // folder. mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/quobe-spi-export-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            ThrowFailure("cannot make a temporary folder for the export");
        mPath = pattern;
        mSlot = host::RegisterTemporaryPath(mPath, host::TemporaryKind::Directory);
    }
    ~ExportFolder() {
        // The folder is removed before its slot is released, so a signal between the two steps
        // still finds it listed.
        host::RemoveTemporaryPath(mPath.c_str(), host::TemporaryKind::Directory);
        if (mSlot >= 0) host::ReleaseTemporaryPath(mSlot);
    }
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    const std::string& Path() const { return mPath; }

  private:
    std::string mPath;
    int mSlot = -1;
};

// Decodes the window as `decode` would, to `target`. Throws Interrupted when `gone` says
// the client went away, an AppError when the decode fails.
void DecodeWindow(const DecodeRequest& request, const AppContext& context,
                  const std::function<bool()>& gone) {
    DecodedCapture decoded(request, context);
    // Passing true says that the output goes to a terminal, which keeps the progress line disabled
    // for this decode.
    ProgressLine quiet(true);
    const host::Capture& capture = decoded.Capture();
    const FrameContext frames{capture.SampleRate(), capture.TriggerSample(),
                              decoded.Driver().LineInUse("MOSI"),
                              decoded.Driver().LineInUse("MISO"), decoded.Driver().BitsPerWord()};
    DecodeHooks hooks;
    // One worker: the served decode and the page's requests keep the other cores.
    hooks.segments = false;
    decoded.DecodeWhileWriting(
        quiet,
        [&](AnalyzerResults& results, const std::function<bool()>& cancelled) {
            // Two reasons stop the writing through one test: the decode's own cancellation and a
            // client that left.
            WriteResults(results, request.output, frames, [&] { return cancelled() || gone(); });
        },
        hooks);
}

}  // namespace

std::string ExportFileName(const std::string& capture, U64 from, U64 to, bool csv) {
    std::string stem;
    for (char c : std::filesystem::path(capture).stem().string()) {
        // The test goes byte by byte, so a two-byte letter becomes two underscores: "café.sr"
        // gives "caf__". No quote or line break is left to break the quoted header value in
        // Answer.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        stem += kept ? c : '_';
    }
    // A name that is empty or starts with a dot gets a visible start: ".x" with the window 5 to 9
    // as csv gives "capture.x-5-9.csv".
    if (stem.empty() || stem.front() == '.') stem = "capture" + stem;
    return stem + "-" + std::to_string(from) + "-" + std::to_string(to) +
           (csv ? ".csv" : ".txt");
}

WindowExport::WindowExport(DecodeRequest request, const AppContext& context, bool rereadable,
                           bool has_transcript)
    : mRequest(std::move(request)),
      mContext(context),
      mRereadable(rereadable),
      mHasTranscript(has_transcript) {
    // The export's own decode tells nothing on the terminal: its errors go to the page.
    mContext.quiet = true;
}

HttpResponse WindowExport::Answer(const HttpRequest& request) {
    const U64 from = QueryNumber(request.query, "from", 0, kMaxSample);
    const U64 to = QueryNumber(request.query, "to", 0, kMaxSample);
    const std::string format = QueryText(request.query, "format", "csv");
    if (format != "csv" && format != "transcript") throw BadRequest("format is csv or transcript");
    if (from > to) throw BadRequest("from must not lie after to");
    if (!mRereadable) {
        return JsonError(409,
                         "an export needs a capture file: this input (a pipe, standard input, "
                         "a followed file or an acquisition) cannot be read again");
    }
    const bool csv = format == "csv";
    if (!csv && !mHasTranscript) return JsonError(404, "no transcript: it needs both MOSI and MISO");
    // A second request is refused at once instead of waiting for a whole decode. The lock is
    // declared before the folder, so the folder is cleaned up before another export can begin.
    std::unique_lock<std::mutex> busy(mBusy, std::try_to_lock);
    if (!busy.owns_lock()) return JsonError(429, "an export is running: try again once it is done");

    ExportFolder folder;
    // A copy, so that mRequest keeps serve's own window and output for the next export.
    DecodeRequest window = mRequest;
    window.capture.window.from = "@" + std::to_string(from);
    window.capture.window.to = "@" + std::to_string(to);
    window.output.form = csv ? OutputForm::Table : OutputForm::Export;
    window.output.target = folder.Path() + (csv ? "/export.csv" : "/export.txt");
    window.output.show_warnings = false;
    try {
        DecodeWindow(window, mContext, request.client_gone);
    } catch (const Interrupted&) {
        // The client went away (or the program is ending): no one reads an answer.
        return JsonError(503, "the export was stopped");
    } catch (const AppError& e) {
        // What would be a usage error on the command line is the client's mistake here, hence 400.
        return JsonError(e.Status() == kExitUsage ? 400 : 500, e.what());
    }
    // The file has to be opened before the return, because the folder's destructor runs then.
    const int fd = ::open(window.output.target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return JsonError(500, "cannot read the export back");
    HttpResponse response;
    response.file = std::make_shared<ResponseFile>(fd);
    response.content_type = csv ? "text/csv; charset=utf-8" : "text/plain; charset=utf-8";
    response.headers["Content-Disposition"] =
        "attachment; filename=\"" + ExportFileName(mRequest.capture_path, from, to, csv) + "\"";
    return response;
}

}  // namespace app::serve
