// devices: the acquisition drivers of libsigrok and the devices their scans find, each
// with its channels, sample rates and options; --driver scans one driver only.
//   quobe-spi devices [--driver NAME[:conn=...]] [--json]
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "acquire/Acquire.h"
#include "app/acquire/AcquireFlags.h"
#include "app/acquire/DeviceListText.h"
#include "app/cli/AppError.h"
#include "app/commands/Commands.h"
#include "app/decode/CaptureExitStatus.h"
#include "app/terminal/Console.h"
#include "capture/CaptureError.h"

namespace app {

namespace {

class DevicesCommand : public Command {
  public:
    explicit DevicesCommand(CLI::App& program) {
        mParser = program.add_subcommand(
            "devices", "List the logic analyzers that libsigrok finds, with their options");
        mParser
            ->add_option("--driver", mDriver,
                         "scan this driver only, with its scan options (conn=..., serialcomm=...)")
            ->type_name("NAME[:KEY=VALUE...]")
            ->group("Acquisition (libsigrok)");
        mParser->add_flag("--json", mJson, "the same as one JSON object")->group("Output");
    }

    int Run(const AppContext& /*context*/) override {
        std::optional<acquire::DeviceRequest> device;
        // Without --driver the request stays empty and the scan is not narrowed. The text is
        // parsed outside the try block, so an error in it is not turned into a capture's exit
        // status.
        if (mDriver) device = ReadDeviceRequest(*mDriver);
        acquire::DeviceList list;
        // A capture error becomes an AppError whose exit status follows from the error's kind,
        // with the message kept; other exceptions pass through unchanged.
        try {
            list = acquire::ListDevices(device);
        } catch (const capture::CaptureError& e) {
            throw AppError(CaptureExitStatus(e.Kind()), e.what());
        }
        // Written only once the scan has returned, so a scan that throws leaves no partial list or
        // broken JSON on standard output.
        WriteStandardOutput(mJson ? DeviceListJson(list) : DeviceListText(list), "the device list");
        return kExitOk;
    }

  private:
    // Empty means that the option was not given, which Run tells apart from a given value.
    std::optional<std::string> mDriver;
    bool mJson = false;
};

}  // namespace

std::unique_ptr<Command> MakeDevicesCommand(CLI::App& program) {
    return std::make_unique<DevicesCommand>(program);
}

}  // namespace app
