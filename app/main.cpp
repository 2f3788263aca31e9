// quobe-spi: a command-line host for the SPI analyzer plug-in. It loads the plug-in as a
// capture application does, feeds it capture files and writes what it decodes.
//
// Every failure ends here as one line on standard error, "quobe-spi: error: ...", with
// exit status 1 (input or output failed) or 2 (usage, refused settings, malformed
// capture); Ctrl-C ends with "quobe-spi: interrupted" and 130.
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/AppError.h"
#include "app/cli/UsageMessage.h"
#include "app/commands/Commands.h"
#include "app/decode/PluginLoader.h"
#include "app/terminal/Console.h"
#include "app/terminal/FatalSignals.h"
#include "app/terminal/Interrupt.h"
#include "host/io/TemporaryFiles.h"

#ifndef QUOBE_VERSION
#define QUOBE_VERSION "unknown"
#endif

namespace {

int PrintVersion(const app::AppContext& context) {
    app::WriteStandardOutput("quobe-spi " QUOBE_VERSION "\n", "the version");
    const app::PluginLibrary plugin(app::LocatePlugin(context.plugin_path));
    app::WriteStandardOutput("analyzer: " + std::string(plugin.AnalyzerName()) + "\n",
                             "the version");
    return app::kExitOk;
}

// The help that the parser composed, written as any output is, so that a failed write is
// reported.
int PrintHelp(const CLI::App& program, const CLI::ParseError& help) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = program.exit(help, out, err);
    app::WriteStandardOutput(out.str(), "the help");
    return status;
}

int Main(int argc, char** argv) {
    CLI::App program("Decodes SPI traffic in logic captures with the SPI analyzer plug-in.",
                     "quobe-spi");
    program.footer(
        "Warnings go to standard error; -q or --quiet, anywhere on the line, silences them.\n"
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
    program.add_flag("-q,--quiet", context.quiet,
                     "no warnings on standard error, the analyzer's own included (errors stay)");

    std::vector<std::unique_ptr<app::Command>> commands;
    // In the order that the help and the messages list them.
    commands.push_back(app::MakeDecodeCommand(program));
    commands.push_back(app::MakeViewCommand(program));
    commands.push_back(app::MakeServeCommand(program));
    commands.push_back(app::MakeSummaryCommand(program));
    commands.push_back(app::MakeSimulateCommand(program));
    commands.push_back(app::MakeSettingsCommand(program));
    commands.push_back(app::MakeInfoCommand(program));
    commands.push_back(app::MakeDevicesCommand(program));
    commands.push_back(app::MakeDemoCommand(program));
    commands.push_back(app::MakeManualCommand(program));
    commands.push_back(app::MakeLineNamesCommand(program));

    try {
        program.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is the one "error" that is not: it goes to standard output.
        if (app::IsPlainHelp(program, e)) return PrintHelp(program, e);
        app::ThrowUsage(app::UsageMessage(program, e));
    }

    if (version) return PrintVersion(context);
    for (const auto& command : commands) {
        if (!command->Parser().parsed()) continue;
        try {
            return command->Run(context);
        } catch (const std::bad_alloc&) {
            // The stage that ran out, where nothing nearer named it.
            app::ThrowFailure(command->Parser().get_name() + ": out of memory");
        }
    }
    app::ThrowUsage(app::MissingCommandMessage(program));
}

}  // namespace

int main(int argc, char** argv) {
    // The local time zone named as glibc would default it, so that it is read once: with
    // TZ unset, every time conversion asks the system for the zone file's status again,
    // and libzip converts the time of every entry of a session (thousands of chunks).
    // Set before any thread starts.
    setenv("TZ", ":/etc/localtime", 0);
    // Blocks of 128 KiB and more (the reader's pieces and transition lists, the export
    // buffers) taken from the system and given back when freed. glibc otherwise raises
    // this bound at the first such free and keeps later ones in the threads' arenas, whose
    // freed room is seldom given back: the peak then grew with the capture's length.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A closed pipe (`| head`) ends the program quietly by its signal, whatever disposition
    // the parent left it.
    std::signal(SIGPIPE, SIG_DFL);
    // A write past the file size limit (ulimit -f) fails with EFBIG ("File too large") and
    // is reported as any failed write, instead of ending the program by SIGXFSZ with its
    // temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    app::InstallInterruptHandler();
    app::InstallFatalSignalHandlers();
    app::InstallTerminateHandler();
    // A failure that left a temporary file behind (an exception through the plug-in's
    // export) has it removed before the program ends; the outputs that ended well have
    // none left by then.
    try {
        return Main(argc, argv);
    } catch (const app::Interrupted&) {
        app::ExitInterrupted();
    } catch (const app::AppError& e) {
        host::RemoveTemporaryPathsNow();
        app::PrintError(e.what());
        return e.Status();
    } catch (const std::bad_alloc&) {
        host::RemoveTemporaryPathsNow();
        app::PrintError("out of memory");
        return app::kExitFailure;
    } catch (const std::exception& e) {
        host::RemoveTemporaryPathsNow();
        app::PrintError(e.what());
        return app::kExitFailure;
    } catch (...) {
        host::RemoveTemporaryPathsNow();
        app::PrintError("unexpected failure");
        return app::kExitFailure;
    }
}
