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
#include "host/model/LineSelection.h"
#include "view/JsonText.h"

namespace app {

namespace {

const char* LevelName(BitState level) {
    return level == BIT_HIGH ? "high" : "low";
}

// The same as one JSON object, written in pieces.
void WriteInfoJson(const std::string& file, const host::Capture& capture,
                   const capture::TextSink& out) {
    const std::string seconds = capture::SecondsText(capture.SampleCount(), capture.SampleRate());
    capture::TextBatch json(out);
    json.Add("{\"file\":" + view::JsonString(file));
    json.Add(",\"rate\":" + std::to_string(capture.SampleRate()));
    json.Add(",\"samples\":" + std::to_string(capture.SampleCount()));
    json.Add(",\"duration\":" + (seconds.empty() ? std::string("null") : seconds));
    json.Add(",\"lines\":[");
    for (U32 line = 0; line < capture.LineCount(); ++line) {
        if (line > 0) json.Add(",");
        json.Add("{\"index\":" + std::to_string(line));
        json.Add(",\"name\":" + view::JsonString(capture.LineName(line)));
        json.Add(",\"initial\":\"" + std::string(LevelName(capture.InitialLevel(line))) + "\"");
        json.Add(",\"edges\":" + std::to_string(capture.TransitionCount(line)) + "}");
    }
    json.Add("]}\n");
    json.Flush();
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
        // Only counts are shown: no line keeps its transitions, so memory does not grow
        // with the capture.
        CaptureInput input(mPath, mFlags, !context.quiet,
                           [](const host::LineNames&, const std::string&) {
                               return host::LineSelection{host::LineKeeping::Count, {}};
                           });
        ProgressLine progress;
        input.WaitUntilRead(progress);
        const host::Capture& capture = *input.Capture();
        const std::string file = input.ShownName();
        const capture::TextSink out = [](std::string_view text) {
            WriteStandardOutput(text, "the capture's summary");
        };
        if (mJson) {
            WriteInfoJson(file, capture, out);
            return kExitOk;
        }
        // Names come from the capture and may hold anything; they are shown escaped, and
        // the columns are laid out for the escaped form.
        out("file         " + TerminalText(file) + "\n");
        capture::WriteCaptureInfo(
            capture, [](std::string name) { return TerminalText(name); }, out);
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
