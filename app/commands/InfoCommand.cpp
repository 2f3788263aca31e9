// info: what a capture file holds: its lines with their edges, sample rate, sample count
// and duration. Needs no plug-in. With --json the same as one JSON object:
//   {"file":"a.sr","rate":16000000,"samples":30079,"duration":0.00187994,
//    "lines":[{"index":0,"name":"MOSI","initial":"low","edges":95}]}
#include <CLI/CLI.hpp>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/CaptureInput.h"
#include "app/terminal/Console.h"
#include "app/terminal/Progress.h"
#include "app/terminal/TerminalText.h"
#include "capture/CaptureInfo.h"
#include "capture/CaptureReader.h"
#include "host/model/Capture.h"
#include "host/model/EdgeStore.h"
#include "view/JsonText.h"

namespace app {

namespace {

const char* LevelName(BitState level) {
    return level == BIT_HIGH ? "high" : "low";
}

std::string InfoJson(const std::string& file, const capture::CaptureSummary& summary) {
    const std::string seconds = capture::SecondsText(summary.sample_count, summary.sample_rate);
    std::string json = "{\"file\":" + view::JsonString(file);
    json += ",\"rate\":" + std::to_string(summary.sample_rate);
    json += ",\"samples\":" + std::to_string(summary.sample_count);
    json += ",\"duration\":" + (seconds.empty() ? std::string("null") : seconds);
    json += ",\"lines\":[";
    for (const capture::LineSummary& line : summary.lines) {
        if (json.back() != '[') json += ',';
        json += "{\"index\":" + std::to_string(line.index);
        json += ",\"name\":" + view::JsonString(line.name);
        json += ",\"initial\":\"" + std::string(LevelName(line.initial_level)) + "\"";
        json += ",\"edges\":" + std::to_string(line.edges) + "}";
    }
    return json + "]}\n";
}

class InfoCommand : public Command {
  public:
    explicit InfoCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "info", "Show a capture's lines, sample rate, length and edges per line");
        mParser->add_option("CAPTURE", mPath, "capture file, or - for standard input")
            ->type_name("")
            ->required();
        mParser->add_flag("--json", mJson, "the same as one JSON object")->group("Output");
        AddCaptureFlags(*mParser, mFlags);
    }

    int Run(const AppContext& context) override {
        CaptureInput input(mPath, mFlags, !context.quiet);
        // Only counts are shown: no line keeps its transitions, so memory does not grow
        // with the capture.
        host::Capture& capture = *input.Capture();
        for (U32 line = 0; line < capture.LineCount(); ++line) {
            capture.SetKeeping(line, host::EdgeStore::Keeping::CountOnly);
        }
        ProgressLine progress;
        input.WaitUntilRead(progress);
        capture::CaptureSummary summary = capture::SummarizeCapture(*input.Capture());
        const std::string file = input.ShownName();
        if (mJson) {
            WriteStandardOutput(InfoJson(file, summary), "the capture's summary");
            return kExitOk;
        }
        // Names come from the capture and may hold anything; they are shown escaped, and
        // the columns are laid out for the escaped form.
        for (capture::LineSummary& line : summary.lines) line.name = TerminalText(line.name);
        WriteStandardOutput(
            "file         " + TerminalText(file) + "\n" + capture::FormatCaptureInfo(summary),
            "the capture's summary");
        return kExitOk;
    }

  private:
    std::string mPath;
    CaptureFlags mFlags;
    bool mJson = false;
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand(CLI::App& program) {
    return std::make_unique<InfoCommand>(program);
}

}  // namespace app
