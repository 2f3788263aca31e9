// demo: the main job on the bundled sample, a host processor talking to an NFC reader
// chip: decodes examples/reader-session.sr and prints the register transcript.
#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>
#include <system_error>

#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/commands/DecodeCommand.h"
#include "app/decode/PluginLoader.h"

#ifndef QUOBE_EXAMPLES_DIR
#define QUOBE_EXAMPLES_DIR "examples"
#endif
#ifndef QUOBE_DATA_INSTALL_DIR
// Relative to the parent of the program's directory: a program in /usr/bin looks for
// /usr/share/quobe-spi/reader-session.sr.
#define QUOBE_DATA_INSTALL_DIR "share/quobe-spi"
#endif

namespace app {

namespace {

constexpr const char* kSampleName = "reader-session.sr";

// The installed copy (<exe>/../share/quobe-spi) first, then the source tree's.
std::filesystem::path LocateSample() {
    const std::filesystem::path exe_dir = ExecutableDirectory();
    const std::array<std::filesystem::path, 2> candidates{
        (exe_dir / ".." / QUOBE_DATA_INSTALL_DIR / kSampleName).lexically_normal(),
        std::filesystem::path(QUOBE_EXAMPLES_DIR) / kSampleName,
    };
    for (const auto& candidate : candidates) {
        // The overload with an error code does not throw, so a candidate that is missing or cannot
        // be examined is passed over and the next one is tried.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    // Has to throw, since no return follows it. The message names both directories searched.
    ThrowFailure(std::string(kSampleName) + ": the bundled sample capture is missing (looked in " +
                 candidates[0].parent_path().string() + " and " +
                 candidates[1].parent_path().string() + ")");
}

class DemoCommand : public Command {
  public:
    explicit DemoCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "demo", "Decode the bundled sample capture and print its register transcript");
    }

    // Fills the request by hand in place of the parser. Fields not set here keep the defaults of
    // DecodeRequest, including the output form and target. The clock is set, so the check that
    // decode makes in its own Run is not needed.
    int Run(const AppContext& context) override {
        DecodeRequest request;
        request.capture_path = LocateSample().string();
        // These must match the line names in the bundled capture; a sample with other names needs
        // them changed here.
        request.spi.clock = "CLK";
        request.spi.mosi = "MOSI";
        request.spi.miso = "MISO";
        request.spi.enable = "CS";
        return RunDecode(request, context);
    }
};

}  // namespace

std::unique_ptr<Command> MakeDemoCommand(CLI::App& program) {
    return std::make_unique<DemoCommand>(program);
}

}  // namespace app
