// Finding a device: the driver by its name, a scan with the driver's options (conn=...),
// and the first device found, opened. Each refusal names the driver and the choices.
#pragma once

#include <string>
#include <vector>

#include "acquire/Acquire.h"
#include "acquire/Sigrok.h"

namespace acquire {

// The drivers' names, in libsigrok's order.
std::vector<std::string> DriverNames(const SigrokContext& context);

// The driver, initialised; a refusal listing the drivers for an unknown name.
sr_dev_driver* FindDriver(const SigrokContext& context, const std::string& name);

// The devices that a scan of `driver` with the request's options finds; a refusal for an
// option the driver does not take (listing those it does) or a value it cannot read.
std::vector<sr_dev_inst*> ScanDevices(sr_dev_driver* driver, const DeviceRequest& request);

// The first device that the request finds, opened; closed when the object goes.
class OpenedDevice {
  public:
    OpenedDevice(const SigrokContext& context, const DeviceRequest& request);
    // A device opened elsewhere (a replayed session's), left to its owner to close.
    explicit OpenedDevice(sr_dev_inst* device) : mDevice(device), mOwned(false) {}
    ~OpenedDevice();
    OpenedDevice(const OpenedDevice&) = delete;
    OpenedDevice& operator=(const OpenedDevice&) = delete;

    sr_dev_inst* Device() const { return mDevice; }
    const sr_dev_driver* Driver() const { return sr_dev_inst_driver_get(mDevice); }
    std::string Name() const { return DeviceName(mDevice); }

  private:
    sr_dev_inst* mDevice = nullptr;
    bool mOwned = true;
};

}  // namespace acquire
