// ListDevices: the drivers, and what their scans find, each device with its channels, its
// sample rates and its options (read from the device opened, when it can be).
#include <algorithm>

#include "acquire/Acquire.h"
#include "acquire/ConfigValue.h"
#include "acquire/DeviceOpen.h"
#include "acquire/SampleRates.h"
#include "acquire/Sigrok.h"

namespace acquire {

namespace {

// Keys below this are the device's kind (logic analyzer, oscilloscope), not options.
constexpr uint32_t kFirstOptionKey = SR_CONF_CONN;

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// Joins the names of the capability bits that are set, in a fixed order: GET and LIST without SET
// give "get/list", and no bits give an empty text.
std::string Access(uint32_t caps) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{uint32_t{SR_CONF_GET}, "get"},
                                    std::pair{uint32_t{SR_CONF_SET}, "set"},
                                    std::pair{uint32_t{SR_CONF_LIST}, "list"}}) {
        if ((caps & bit) == 0) continue;
        if (!text.empty()) text += "/";
        text += name;
    }
    return text;
}

// Appends the options of the device itself when `group` is null, or else those of that channel
// group. The device must be open, as its current values are read from it.
void AddOptions(const sr_dev_inst* device, const sr_channel_group* group,
                std::vector<OptionDescription>& options) {
    const sr_dev_driver* driver = sr_dev_inst_driver_get(device);
    GArray* keys = sr_dev_options(driver, device, group);
    // A device or group without options of its own adds nothing.
    if (keys == nullptr) return;
    for (guint i = 0; i < keys->len; ++i) {
        const uint32_t key = g_array_index(keys, uint32_t, i);
        const sr_key_info* info = sr_key_info_get(SR_KEY_CONFIG, key);
        // Passes over the keys that tell the device's kind and those libsigrok has no name for,
        // since such a key could not be given on the command line.
        if (key < kFirstOptionKey || info == nullptr || info->id == nullptr) continue;
        // The capability bits include the sign bit (SR_CONF_GET): read as unsigned.
        const auto caps = static_cast<uint32_t>(sr_dev_config_capabilities_list(device, group, key));
        OptionDescription option;
        option.group = group != nullptr ? Text(group->name) : "";
        option.key = info->id;
        option.name = Text(info->name);
        option.access = Access(caps);
        GVariant* raw = nullptr;
        // Asked only when the key says it can be read. If the read fails all the same, the option
        // is still listed, with its value left unset.
        if ((caps & SR_CONF_GET) != 0 && sr_config_get(driver, device, group, key, &raw) == SR_OK) {
            const Variant value = TakeVariant(raw);
            option.value = ValueText(key, value.get());
        }
        raw = nullptr;
        // The rates are left out here because Describe reports them in fields of their own, for
        // the device as a whole.
        if ((caps & SR_CONF_LIST) != 0 && key != SR_CONF_SAMPLERATE &&
            sr_config_list(driver, device, group, key, &raw) == SR_OK) {
            const Variant list = TakeVariant(raw);
            option.choices = ChoiceTexts(key, list.get());
        }
        options.push_back(std::move(option));
    }
    // TRUE frees the array's elements along with it; the texts kept in the options are copies.
    g_array_free(keys, TRUE);
}

// Opens the device for as long as its options are read and closes it again. A device that cannot
// be opened is still described, with the reason in `unavailable`.
DeviceDescription Describe(sr_dev_inst* device) {
    DeviceDescription described;
    const sr_dev_driver* driver = sr_dev_inst_driver_get(device);
    described.driver = Text(driver->name);
    described.vendor = Text(sr_dev_inst_vendor_get(device));
    described.model = Text(sr_dev_inst_model_get(device));
    described.version = Text(sr_dev_inst_version_get(device));
    described.connection = Text(sr_dev_inst_connid_get(device));
    // Names, connection and channels are known from the scan, so they are read before the open and
    // are there even for a busy device.
    for (sr_channel* channel : ListItems<sr_channel>(sr_dev_inst_channels_get(device))) {
        described.channels.push_back(
            {Text(channel->name), channel->type == SR_CHANNEL_LOGIC, channel->enabled != FALSE});
    }
    const int code = sr_dev_open(device);
    if (code != SR_OK) {
        described.unavailable = WithReason("cannot open it (busy, or no permission)", code);
        // Returns without a close, as the open did not succeed; rates and options stay empty.
        return described;
    }
    const OfferedRates rates = ReadOfferedRates(driver, device);
    described.samplerates = rates.listed;
    described.samplerate_range = rates.range;
    AddOptions(device, nullptr, described.options);
    // The groups come after the device's own options, and each option carries its group's name, so
    // a key found in two groups is listed twice.
    for (sr_channel_group* group : ListItems<sr_channel_group>(sr_dev_inst_channel_groups_get(device)))
        AddOptions(device, group, described.options);
    sr_dev_close(device);
    return described;
}

// Needs neither a scan nor an initialised driver: the names come from the driver's own record, and
// a driver without scan options gets an empty list.
DriverDescription DescribeDriver(const sr_dev_driver* driver) {
    DriverDescription described{Text(driver->name), Text(driver->longname), {}};
    if (GArray* options = sr_driver_scan_options_list(driver)) {
        for (guint i = 0; i < options->len; ++i)
            described.scan_options.push_back(KeyId(g_array_index(options, uint32_t, i)));
        g_array_free(options, TRUE);
    }
    return described;
}

}  // namespace

// Lists the drivers first and then scans. With `device` given, both parts keep to its driver and
// the scan uses its options; otherwise each driver is scanned without options.
DeviceList ListDevices(const std::optional<DeviceRequest>& device) {
    // Lives until the return, after the last use of a driver or device pointer; the list holds
    // only copied texts and numbers.
    SigrokContext context;
    DeviceList list;
    sr_dev_driver** drivers = sr_driver_list(context.Get());
    for (sr_dev_driver** at = drivers; at != nullptr && *at != nullptr; ++at) {
        if (device && device->driver != (*at)->name) continue;
        list.drivers.push_back(DescribeDriver(*at));
    }
    if (device) {
        sr_dev_driver* driver = FindDriver(context, device->driver);
        for (sr_dev_inst* found : ScanDevices(driver, *device)) list.devices.push_back(Describe(found));
        return list;
    }
    for (sr_dev_driver** at = drivers; at != nullptr && *at != nullptr; ++at) {
        // A driver that cannot be initialised is passed over, so it stays among the drivers listed
        // and does not keep the others from being scanned.
        if (sr_driver_init(context.Get(), *at) != SR_OK) continue;
        for (sr_dev_inst* found : ScanDevices(*at, DeviceRequest{(*at)->name, {}}))
            list.devices.push_back(Describe(found));
    }
    return list;
}

}  // namespace acquire
