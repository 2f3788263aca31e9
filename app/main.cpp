// quobe-spi: a command-line host for the SPI analyzer plug-in. It loads the plug-in as a
// capture application does, feeds it capture files and writes what it decodes.
//
// Every failure ends here as one line on standard error, "quobe-spi: error: ...", with
// exit status 1 (input or output failed) or 2 (usage, refused settings, malformed
// capture); Ctrl-C ends with "quobe-spi: interrupted" and 130.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/AppError.h"
#include "app/Commands.h"
#include "app/Interrupt.h"
#include "app/PluginLoader.h"

#ifndef QUOBE_VERSION
#define QUOBE_VERSION "unknown"
#endif

namespace {

void PrintError(std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "quobe-spi: error: %s\n", message.c_str());
}

int PrintVersion(const app::AppContext& context) {
    std::printf("quobe-spi %s\n", QUOBE_VERSION);
    std::fflush(stdout);
    const app::PluginLibrary plugin(app::LocatePlugin(context.plugin_path));
    std::printf("analyzer: %s\n", plugin.AnalyzerName());
    return std::fflush(stdout) == 0 ? app::kExitOk : app::kExitFailure;
}

int Main(int argc, char** argv) {
    CLI::App program("Decodes SPI traffic in logic captures with the SPI analyzer plug-in.",
                     "quobe-spi");
    program.footer(
        "Exit status: 0 done; 1 an input or output failed; 2 a usage error, refused settings or "
        "a malformed capture; 130 interrupted.");
    program.fallthrough();
    program.require_subcommand(0, 1);
    app::AppContext context;
    program
        .add_option("--plugin", context.plugin_path,
                    "the analyzer plug-in library (default: beside the program, else in "
                    "../lib/quobe-spi)")
        ->type_name("PATH");
    bool version = false;
    program.add_flag("--version", version, "print the version and the analyzer's name");

    std::vector<std::unique_ptr<app::Command>> commands;
    commands.push_back(app::MakeDecodeCommand(program));
    commands.push_back(app::MakeSimulateCommand(program));
    commands.push_back(app::MakeSettingsCommand(program));
    commands.push_back(app::MakeInfoCommand(program));
    commands.push_back(app::MakeDemoCommand(program));
    commands.push_back(app::MakeViewCommand(program));

    try {
        program.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is the one "error" that is not: the parser prints it to standard output.
        if (e.get_exit_code() == 0) return program.exit(e);
        app::ThrowUsage(e.what());
    }

    if (version) return PrintVersion(context);
    for (const auto& command : commands) {
        if (command->Parser().parsed()) return command->Run(context);
    }
    app::ThrowUsage("give a command: decode, view, simulate, settings, info or demo (see --help)");
}

}  // namespace

int main(int argc, char** argv) {
    app::InstallInterruptHandler();
    try {
        return Main(argc, argv);
    } catch (const app::Interrupted&) {
        app::ExitInterrupted();
    } catch (const app::AppError& e) {
        PrintError(e.what());
        return e.Status();
    } catch (const std::bad_alloc&) {
        PrintError("out of memory");
        return app::kExitFailure;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return app::kExitFailure;
    } catch (...) {
        PrintError("unexpected failure");
        return app::kExitFailure;
    }
}
