/*
 * Declares the options that decoding commands share and refuses outputs that would replace a file
 * the decode reads. The Add functions bind each option to a field of the DecodeRequest, so the
 * request must outlive the parse. FilesRead and RefuseOutputs work from the filled fields and so
 * belong after it.
 */
#include "app/decode/DecodeArguments.h"

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/acquire/AcquireFlags.h"
#include "app/acquire/SaveTarget.h"
#include "app/cli/OptionChecks.h"
#include "app/decode/PluginLoader.h"
#include "host/types/DisplayBaseNames.h"

namespace app {

namespace {

// More analyzers at once than this only take cores from the readers and the output.
constexpr U64 kMaxJobs = 64;

// The bases that --base takes, in the order that its help lists them.
constexpr DisplayBase kOfferedBases[] = {Hexadecimal, Decimal, Binary, ASCII};

// What each name that --base takes stands for, in the order of kOfferedBases.
std::vector<std::pair<std::string, DisplayBase>> OfferedBasesByName() {
    // Names come from DisplayBaseName here and in OfferedBaseNames, so the names accepted and
    // those the help shows cannot drift apart.
    std::vector<std::pair<std::string, DisplayBase>> offered;
    for (DisplayBase base : kOfferedBases) offered.emplace_back(host::DisplayBaseName(base), base);
    return offered;
}

// "hex|dec|bin|ascii"
std::string OfferedBaseNames() {
    std::string names;
    for (DisplayBase base : kOfferedBases) {
        if (!names.empty()) names += '|';
        names += host::DisplayBaseName(base);
    }
    return names;
}

}  // namespace

void AddCaptureAndLineArguments(CLI::App& command, DecodeRequest& request) {
    // The option is not marked as required for the parser, because --driver can take the capture's
    // place.
    command
        .add_option("CAPTURE", request.capture_path,
                    "capture file: sigrok session (.sr), VCD (.vcd) or raw samples; - reads "
                    "standard input; required unless --driver acquires instead")
        ->type_name("");
    AddSpiFlags(command, request.spi, true,
                "required; CH is a line's name in the capture or its 0-based index");
    command
        .add_flag("--enable-at-start", request.enable_at_start,
                  "where ENABLE is active at the first sample (a capture triggered on chip "
                  "select), decode that period too, as if ENABLE became active there")
        ->group("Lines and mode");
    AddWindowFlags(command, request.capture.window);
    AddAcquireFlags(command, request.capture.acquire);
}

// Kept apart from AddDecodeArguments, so a command takes --jobs only by calling this too. When the
// flag is left out, jobs stays empty, which is not the same as 1.
void AddJobsFlag(CLI::App& command, DecodeRequest& request) {
    command
        .add_option("--jobs", request.jobs,
                    "analyzers that decode a capture file with ENABLE at once, in segments "
                    "(default: by the cores; 1 decodes with one)")
        ->transform(CountOption({"the number of jobs", 1, kMaxJobs}))
        ->type_name("N")
        ->group("Capture file");
}

CLI::Option* AddDecodeArguments(CLI::App& command, DecodeRequest& request, const char* base_help) {
    AddCaptureAndLineArguments(command, request);
    // A transform may rewrite the typed text before CLI11 converts it to the field's type, whereas
    // a check can only accept or refuse it. The command owns the option returned.
    return command.add_option("--base", request.output.base, base_help)
        ->transform(ChoiceOption(OfferedBasesByName(), "the number base"))
        ->type_name(OfferedBaseNames());
}

std::vector<ReadFile> FilesRead(const DecodeRequest& request, const AppContext& context) {
    // The path is entered as given, even when it is empty or "-"; nothing is filtered out here.
    std::vector<ReadFile> reads{{request.capture_path, "the capture being read"}};
    if (request.spi.settings) {
        for (ReadFile& settings : SettingsFileRead(*request.spi.settings))
            reads.push_back(std::move(settings));
    }
    reads.push_back({LocatePlugin(context.plugin_path), "the analyzer plug-in"});
    return reads;
}

// Checks -o first and --save second, so when both are at fault the error for -o is the one
// reported. The list of files read is built once, before either target is looked at, so the
// plug-in is located even when nothing is to be written.
void RefuseOutputs(const std::string& command, const DecodeRequest& request,
                   const AppContext& context) {
    const std::vector<ReadFile> reads = FilesRead(request, context);
    const std::string& output = request.output.target;
    if (!output.empty()) RefuseOutput(command, output, reads);
    const std::string& save = request.capture.acquire.save;
    if (save.empty()) return;
    // The output may be empty here, when --save is given without -o.
    RefuseSessionOverOutput(command, save, output);
    RefuseOutput(command, save, reads, "--save");
}

}  // namespace app
