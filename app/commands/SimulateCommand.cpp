// simulate: asks the analyzer for simulated SPI traffic, as a host does when it shows a
// simulation, and writes it as a capture file (.vcd or .sr) that decode reads back.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/OptionChecks.h"
#include "app/commands/Commands.h"
#include "app/decode/CaptureExitStatus.h"
#include "app/decode/LineResolver.h"
#include "app/decode/PluginLoader.h"
#include "app/decode/SettingsDriver.h"
#include "app/decode/SimulatedCapture.h"
#include "app/decode/SpiOptions.h"
#include "app/output/OutputRefusals.h"
#include "app/terminal/Interrupt.h"
#include "app/terminal/Progress.h"
#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "host/model/Capture.h"
#include "host/run/Session.h"
#include "host/sdk/Analyzer.h"
#include "host/sdk/SimulationChannelDescriptor.h"

namespace app {

namespace {

// Samples asked for per call, so that an interrupt is seen and progress can be shown.
constexpr U64 kSimulationStep = U64{1} << 20;
// The simulation is held in memory, at several bytes per sample, before it is written.
constexpr U64 kMaxSimulatedSamples = 1'000'000'000;

// What --format takes: the formats a simulation is written in.
const std::vector<std::pair<std::string, capture::Format>> kWrittenFormats{
    {"vcd", capture::Format::Vcd},
    {"sr", capture::Format::Sigrok},
};

// The option parser writes straight into these members, so the initial values of samples and rate
// stay in force when their flags are absent. The help texts repeat both numbers and must change
// with them.
struct SimulateRequest {
    std::string output;
    std::optional<capture::Format> format;
    U64 samples = 1'000'000;
    U32 rate = 10'000'000;
    SpiFlags spi;
};

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The length test comes first: the comparison runs backwards over the whole suffix and would
    // pass the start of a shorter text.
    return text.size() >= suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
               // The casts matter because tolower is undefined for negative char values, which
               // bytes of a non-ASCII name can be. Case is ignored, so "OUT.VCD" matches ".vcd".
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Line flags that are absent take the default lines: MOSI 0, MISO 1, CLOCK 2, ENABLE 3.
SpiFlags WithDefaultLines(SpiFlags flags) {
    // With --settings the flags pass through untouched, so no default line is mixed with what the
    // settings string says.
    if (flags.settings) return flags;
    // The defaults are text, as if typed, so that they are parsed by SimulatedLine like given
    // values. A flag set to "none" has a value and therefore keeps it.
    if (!flags.mosi) flags.mosi = "0";
    if (!flags.miso) flags.miso = "1";
    if (!flags.clock) flags.clock = "2";
    if (!flags.enable) flags.enable = "3";
    return flags;
}

std::optional<U32> SimulatedLine(const std::string& flag, const std::string& value) {
    // No index here means a line left out on purpose; an absent flag has already become a number
    // in WithDefaultLines.
    if (value == "none") return std::nullopt;
    return ParseLineIndex(flag, value, kMaxSimulatedLines);
}

// The format given, or the one the file's name ends in.
capture::Format WrittenFormat(const SimulateRequest& request) {
    // The flag wins over the name: "x.sr" with --format vcd is written as VCD.
    if (request.format) return *request.format;
    if (EndsWith(request.output, ".vcd")) return capture::Format::Vcd;
    if (EndsWith(request.output, ".sr")) return capture::Format::Sigrok;
    ThrowUsage(request.output +
               ": the simulation is written as .vcd or .sr (or give --format vcd|sr)");
}

void CheckRequest(const SimulateRequest& request, Analyzer& analyzer) {
    // Called only for its usage error, so that a name without a usable ending is refused before
    // the simulation is made, not after.
    WrittenFormat(request);
    const U32 minimum = analyzer.MinimumSampleRate();
    if (request.rate < minimum) {
        ThrowUsage("--rate " + std::to_string(request.rate) + ": the analyzer needs at least " +
                   std::to_string(minimum) + " Hz");
    }
}

// Asks for simulation data until the requested samples are covered.
std::shared_ptr<host::Capture> Simulate(Analyzer& analyzer, const SimulateRequest& request,
                                        const SettingsDriver& driver) {
    ProgressLine progress;
    // The analyzer points this at its own descriptors; nothing here frees them.
    SimulationChannelDescriptor* lines = nullptr;
    U32 line_count = 0;
    // The target is a running total, not a step size: 3,000,000 samples give calls for 1,048,576,
    // then 2,097,152, then 3,000,000, while the default 1,000,000 takes a single call. The option
    // check demands at least one sample, so the body runs and sets the descriptors.
    for (U64 target = 0; target < request.samples;) {
        ThrowIfInterrupted();
        target = std::min(request.samples, target + kSimulationStep);
        // Each call overwrites the pointer and the count, and the capture is built from those of
        // the last call.
        line_count = analyzer.FillSimulationData(target, request.rate, &lines);
        progress.ShowPercent("simulating", target, request.samples);
    }
    progress.Clear();
    return BuildSimulatedCapture(lines, line_count, request.rate, request.samples,
                                 [&driver](const Channel& c) { return driver.LabelOf(c); });
}

class SimulateCommand : public Command {
  public:
    explicit SimulateCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "simulate", "Write the analyzer's simulated SPI traffic as a capture file");
        mParser->add_option("-o,--output", mRequest.output, "capture file to write")
            ->type_name("FILE.vcd|FILE.sr")
            ->required();
        mParser
            ->add_option("--format", mRequest.format,
                         "the capture format (default: by the file's extension)")
            ->transform(ChoiceOption(kWrittenFormats, "the capture format"))
            ->type_name("vcd|sr");
        mParser->add_option("--samples", mRequest.samples, "number of samples (default 1000000)")
            ->transform(CountOption({"the sample count", 1, kMaxSimulatedSamples}))
            ->type_name("N");
        // Only the fixed range is checked while parsing; the analyzer's own minimum needs the
        // loaded plug-in and is left to CheckRequest.
        mParser->add_option("--rate", mRequest.rate, "sample rate (default 10000000)")
            ->transform(CountOption({"the sample rate", 1, kMaxSampleRate}))
            ->type_name("HZ");
        AddSpiFlags(*mParser, mRequest.spi, true,
                    "a line index; defaults MOSI 0, MISO 1, CLOCK 2, ENABLE 3; none leaves a "
                    "data line or ENABLE out");
    }

    int Run(const AppContext& context) override {
        const std::string plugin_path = LocatePlugin(context.plugin_path);
        std::vector<ReadFile> reads = SettingsFileRead(mRequest.spi.settings.value_or(""));
        reads.push_back({plugin_path, "the analyzer plug-in"});
        // The output is held against the files this run reads before the plug-in is loaded and
        // long before anything is written.
        RefuseOutput("simulate", mRequest.output, reads);
        // The order of these locals matters: they are destroyed in reverse, so the session goes
        // before the analyzer it refers to, and the analyzer before the library that holds its
        // code.
        const PluginLibrary plugin(plugin_path);
        const AnalyzerHandle analyzer = plugin.CreateAnalyzer();
        CheckRequest(mRequest, *analyzer);
        host::Session session(*analyzer);
        SettingsDriver driver(session.Settings());
        ConfigureAnalyzer(
            driver, WithDefaultLines(mRequest.spi), SimulatedLine,
            LineRange{kMaxSimulatedLines,
                      "a simulation holds at most " + std::to_string(kMaxSimulatedLines) + " lines",
                      {}});
        // The rate must be set before Simulate makes its first request, and it is the same one
        // that CheckRequest accepted.
        session.SetSimulationSampleRate(mRequest.rate);
        // Declared outside the try block because the writing below, with its own error messages,
        // still needs it.
        std::shared_ptr<host::Capture> capture;
        try {
            capture = Simulate(*analyzer, mRequest, driver);
        } catch (const std::bad_alloc&) {
            ThrowFailure("simulate: out of memory for " + std::to_string(mRequest.samples) +
                         " samples (the simulation is held whole before it is written)");
        }
        // The first signal gives up a wait for a FIFO's reader; nothing is written then.
        const auto give_up = [] { return SignalReceived(); };
        try {
            // This cannot throw any more: CheckRequest has already resolved the format from the
            // same unchanged request.
            if (WrittenFormat(mRequest) == capture::Format::Vcd) {
                capture::WriteVcd(mRequest.output, *capture, {give_up});
            } else {
                capture::SigrokWriteOptions options;
                options.give_up = give_up;
                capture::WriteSigrok(mRequest.output, *capture, options);
            }
        } catch (const capture::CaptureError& e) {
            // An interrupt is passed on as such, without the file's name; other kinds become an
            // error with the matching exit status.
            if (e.Kind() == capture::ErrorKind::Interrupted) throw Interrupted();
            throw AppError(CaptureExitStatus(e.Kind()), mRequest.output + ": " + e.what());
        } catch (const std::bad_alloc&) {
            ThrowFailure(mRequest.output + ": out of memory while writing the simulation");
        }
        return kExitOk;
    }

  private:
    // The parser's options hold references to these members, so this object must stay in place
    // until parsing and Run are over.
    SimulateRequest mRequest;
};

}  // namespace

std::unique_ptr<Command> MakeSimulateCommand(CLI::App& program) {
    return std::make_unique<SimulateCommand>(program);
}

}  // namespace app
