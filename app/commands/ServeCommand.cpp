// serve: decodes a capture as decode does and serves a page that draws it, asking this
// program for what it shows (app/serve/): the lines, frames and markers of the range on
// screen at the screen's resolution, the frame table, the transcript and searches.
//   quobe-spi serve capture.sr --clock CLK --mosi MOSI --miso MISO --enable CS
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/DecodeArguments.h"
#include "app/decode/DecodeFigures.h"
#include "app/decode/DecodedCapture.h"
#include "app/output/Output.h"
#include "app/serve/HttpServer.h"
#include "app/serve/ServeApi.h"
#include "app/serve/ServeIndex.h"
#include "app/serve/TextResults.h"
#include "app/serve/TranscriptSpool.h"
#include "app/serve/WindowExport.h"
#include "app/terminal/Console.h"
#include "app/terminal/Interrupt.h"
#include "app/terminal/Progress.h"
#include "host/io/TemporaryFiles.h"
#include "host/model/Capture.h"
#include "host/sdk/AnalyzerResults.h"
#include "host/sdk/AnalyzerSettings.h"
#include "report/WarningLines.h"

extern char** environ;

namespace app {

namespace {

// Threads that answer requests: a slow answer (a view over a dense range) leaves the
// others to the page's other requests.
constexpr unsigned kServerThreads = 4;
// How long the end waits for the decode to stop before it ends the program regardless.
constexpr auto kStopWait = std::chrono::seconds(3);

struct ServeOptions {
    unsigned short port = 0;
    std::optional<std::string> listen;
    bool open = false;
};

std::vector<serve::ServedLine> ServedLines(const AnalyzerSettings& settings,
                                           const host::Capture& capture) {
    std::vector<serve::ServedLine> lines;
    for (const AnalyzerSettings::RegisteredChannel& registered : settings.GetChannels()) {
        serve::ServedLine line{registered.label, *registered.channel, std::nullopt};
        if (line.channel != UndefinedChannel() && line.channel.mDeviceId == CAPTURE_DEVICE_ID &&
            line.channel.mChannelIndex < capture.LineCount()) {
            line.index = line.channel.mChannelIndex;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The streamed results' one reader without a transcript: it reads them only to let them
// go (ServeIndex has seen every frame as it was committed).
void ReadAndRelease(AnalyzerResults& results, const std::function<bool()>& cancelled) {
    for (U64 i = 0; i < results.GetNumFrames(); ++i) {
        results.GetFrame(i);
        if ((i & 0xFFFF) == 0 && cancelled()) return;
    }
}

// The plug-in's export written as decode writes it to a pipe (live, line by line as the
// frames come), the pipe read into the spool on a thread of its own. The spool is finished
// however the export ends; what failed is thrown.
void SpoolExport(AnalyzerResults& results, DisplayBase base, bool show_warnings,
                 serve::TranscriptSpool& spool, const std::function<bool()>& cancelled) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        spool.Finish();
        ThrowFailure(std::string("serve: cannot make the transcript's pipe: ") +
                     std::strerror(errno));
    }
    std::exception_ptr spool_error;
    std::thread pump([&] {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // After a failure the pipe is still drained, so that the export ends.
            if (spool_error) continue;
            try {
                spool.Append(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            } catch (...) {
                spool_error = std::current_exception();
            }
        }
    });
    std::exception_ptr export_error;
    try {
        OutputRequest output;
        output.form = OutputForm::Export;
        output.target = "/dev/fd/" + std::to_string(fds[1]);
        output.base = base;
        output.show_warnings = show_warnings;
        WriteResults(results, output, FrameContext{}, cancelled);
    } catch (...) {
        export_error = std::current_exception();
    }
    ::close(fds[1]);  // the export closed its own: the pump reads to the end
    pump.join();
    ::close(fds[0]);
    spool.Finish();
    if (export_error) std::rethrow_exception(export_error);
    if (spool_error) std::rethrow_exception(spool_error);
}

// Starts the desktop's browser on the address, when there is one; never waits for it.
void OpenBrowser(const std::string& address) {
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        PrintWarning("--open: no xdg-open to start a browser; open the address by hand");
    }
    posix_spawn_file_actions_destroy(&actions);
}

int RunServe(const DecodeRequest& request, const ServeOptions& options, const AppContext& context) {
    CountSignalsOnly();
    DecodedCapture decoded(request, context);
    const bool live = decoded.Input().IsLive();
    AnalyzerSettings* settings = decoded.Session().Settings();
    if (settings == nullptr) ThrowFailure("the analyzer has no settings");

    ProgressLine progress;
    std::optional<DecodeFigures> figures;
    figures.emplace(decoded, !context.quiet, progress, report::Gathering::Warnings);
    serve::DecodeState state;
    state.title = std::filesystem::path(decoded.Input().ShownName()).filename().string();
    state.live = live;
    state.has_transcript = decoded.Driver().LineInUse("MOSI") && decoded.Driver().LineInUse("MISO");
    // The frames and the transcript go to temporary files as the decode makes them, the
    // texts are made on a results object of their own (app/serve/).
    std::optional<serve::ServeIndex> index_made;
    std::optional<serve::TranscriptSpool> transcript;
    try {
        const std::string spools = std::filesystem::temp_directory_path().string();
        index_made.emplace(decoded.Input().Capture(), ServedLines(*settings, decoded.Capture()),
                           request.output.base, decoded.Driver().BitsPerWord(), &*figures, spools);
        if (state.has_transcript) transcript.emplace(spools);
    } catch (const std::exception& e) {
        ThrowFailure(std::string("serve: ") + e.what());
    }
    serve::ServeIndex& index = *index_made;
    state.transcript = transcript ? &*transcript : nullptr;
    serve::TextResults texts(decoded.MakeAnalyzer(), settings->SaveSettingsString());
    index.SetTextResults(texts.Results());

    const std::string token = serve::MakeToken();
    serve::ServeApi api(index, state, token);
    // Exports read the capture file again over their window; input that cannot be read
    // again is refused.
    serve::WindowExport exporter(request, context,
                                 !live && !request.capture.acquire.Given(), state.has_transcript);
    api.SetExport([&exporter](const serve::HttpRequest& r) { return exporter.Answer(r); });
    const std::string address = options.listen.value_or("127.0.0.1");
    std::optional<serve::HttpServer> server;
    try {
        server.emplace(address, options.port, token,
                       [&api](const serve::HttpRequest& r) { return api.Answer(r); });
    } catch (const std::runtime_error& e) {
        ThrowFailure(std::string("serve: ") + e.what());
    }
    if (options.listen) {
        PrintWarning("serve: listening on " + address +
                     ", not only on this machine's loopback: whoever reaches it with the token "
                     "reads the decode");
    }
    const std::string url = server->Origin() + "/?token=" + token;
    std::fprintf(stdout, "%s\n", url.c_str());
    std::fflush(stdout);
    server->Start(kServerThreads);
    if (options.open) OpenBrowser(url);

    // The decode runs beside the server; the page sees what it has committed.
    DecodeHooks hooks = figures->Hooks();
    hooks.observer = &index;
    hooks.keep_markers = false;
    // One analyzer: the markers come through the observer, which segments would not feed.
    hooks.segments = false;
    // The results are streamed, and the capture is kept only ahead of the worker: the
    // index has spooled the lines' transitions before the capture lets them go.
    const auto figures_poll = hooks.poll;
    hooks.poll = [&] {
        state.progress.store(decoded.Session().Progress());
        if (figures_poll) figures_poll();
    };
    std::promise<void> ended;
    std::future<void> decode_end = ended.get_future();
    std::thread decoder([&] {
        try {
            decoded.DecodeWhileWriting(
                progress,
                [&](AnalyzerResults& results, const std::function<bool()>& cancelled) {
                    if (transcript) {
                        SpoolExport(results, request.output.base, !context.quiet, *transcript,
                                    cancelled);
                    } else {
                        ReadAndRelease(results, cancelled);
                    }
                },
                hooks);
            // An acquisition's --save is put in place; one the queue's bound stopped is told.
            decoded.Input().ReportAcquisition();
            std::vector<std::string> warnings =
                report::WarningLines(figures->Finish(), decoded.Capture().TriggerSample(),
                                     decoded.Capture().SampleRate());
            if (!context.quiet) figures->PrintWarnings();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.warnings = std::move(warnings);
        } catch (const Interrupted&) {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.error = "the decode was stopped";
        } catch (const std::exception& e) {
            PrintError(e.what());
            std::lock_guard<std::mutex> lock(state.mutex);
            state.error = e.what();
        }
        // However the decode ended, the transcript has all it will get before `done`.
        if (transcript) transcript->Finish();
        state.progress.store(decoded.Session().Progress());
        state.done.store(true);
        ended.set_value();
    });

    // Live input: the first signal ends the capture (the decode finishes it), the next one
    // the program; any other input: the first one.
    const unsigned signals_to_end = live ? 2 : 1;
    while (SignalCount() < signals_to_end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server->Stop();
    if (decode_end.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        decoded.Session().RequestStop();
        decoded.Input().Stop();
        if (decode_end.wait_for(kStopWait) != std::future_status::ready) {
            // A reader blocked on input that will not end: end without unwinding.
            host::RemoveTemporaryPathsNow();
            std::fflush(stdout);
            std::_Exit(kExitOk);
        }
    }
    decoder.join();
    progress.Clear();
    return kExitOk;
}

class ServeCommand : public Command {
  public:
    explicit ServeCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "serve", "Decode a capture and serve a page that draws it, live, to a browser");
        CLI::Option* base =
            AddDecodeArguments(*mParser, mRequest, "number base of the texts (default hex)");
        CLI::Option* port =
            mParser
                ->add_option("--port", mOptions.port, "the port to listen on (default: a free one)")
                ->type_name("N");
        CLI::Option* listen =
            mParser
                ->add_option("--listen", mListen,
                             "the address to listen on instead of 127.0.0.1 (an IP address)")
                ->type_name("ADDR");
        CLI::Option* open =
            mParser->add_flag("--open", mOptions.open, "start the desktop's browser on the page");
        for (CLI::Option* option : {base, port, listen, open}) option->group("Serving");
        AddCaptureFlags(*mParser, mRequest.capture);
    }

    int Run(const AppContext& context) override {
        if (!mRequest.spi.clock && !mRequest.spi.settings) {
            ThrowUsage("serve: give the clock line with --clock CH (or --settings)");
        }
        if (!mListen.empty()) mOptions.listen = mListen;
        return RunServe(mRequest, mOptions, context);
    }

  private:
    DecodeRequest mRequest;
    ServeOptions mOptions;
    std::string mListen;
};

}  // namespace

std::unique_ptr<Command> MakeServeCommand(CLI::App& program) {
    return std::make_unique<ServeCommand>(program);
}

}  // namespace app
