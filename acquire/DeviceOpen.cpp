/*
 * Turns a driver name and its scan options into one opened libsigrok device. The OpenedDevice
 * constructor runs the whole path: FindDriver matches the name and initialises that driver,
 * ScanDevices checks the options against what the driver accepts and scans with them, and the
 * first device found is opened. The driver must be initialised before the scan. Problems leave as
 * exceptions through ThrowRefused and ThrowDeviceFailure, so a constructed object has a device.
 */
#include "acquire/DeviceOpen.h"

#include <algorithm>

#include "acquire/ConfigValue.h"

namespace acquire {

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The last item is joined with " or ": three items read "a, b or c", one item stands alone
        // and none give an empty text.
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::vector<uint32_t> ScanOptionKeys(const sr_dev_driver* driver) {
    std::vector<uint32_t> keys;
    if (GArray* options = sr_driver_scan_options_list(driver)) {
        for (guint i = 0; i < options->len; ++i) keys.push_back(g_array_index(options, uint32_t, i));
        g_array_free(options, TRUE);
    }
    return keys;
}

// The scan options as libsigrok takes them; frees them when it goes.
class ScanOptions {
  public:
    // g_slist_free releases only the list's cells, so each option's value and then its struct are
    // freed first, by way of mOptions.
    ~ScanOptions() {
        for (sr_config* option : mOptions) {
            g_variant_unref(option->data);
            g_free(option);
        }
        g_slist_free(mList);
    }
    void Add(uint32_t key, Variant value) {
        auto* option = static_cast<sr_config*>(g_malloc0(sizeof(sr_config)));
        option->key = key;
        // The option takes over the reference that the Variant held; the destructor drops it.
        option->data = value.release();
        mOptions.push_back(option);
        mList = g_slist_append(mList, option);
    }
    GSList* List() const { return mList; }

  private:
    std::vector<sr_config*> mOptions;
    GSList* mList = nullptr;
};

}  // namespace

std::vector<std::string> DriverNames(const SigrokContext& context) {
    std::vector<std::string> names;
    if (sr_dev_driver** drivers = sr_driver_list(context.Get())) {
        // The driver array ends with a null pointer; a null array gives no names.
        for (sr_dev_driver** at = drivers; *at != nullptr; ++at) names.push_back((*at)->name);
    }
    return names;
}

sr_dev_driver* FindDriver(const SigrokContext& context, const std::string& name) {
    sr_dev_driver** drivers = sr_driver_list(context.Get());
    for (sr_dev_driver** at = drivers; at != nullptr && *at != nullptr; ++at) {
        if (name != (*at)->name) continue;
        // Only the driver that matches is initialised, which libsigrok requires before it can
        // scan.
        const int code = sr_driver_init(context.Get(), *at);
        if (code != SR_OK) ThrowDeviceFailure(WithReason(name + ": cannot start the driver", code));
        return *at;
    }
    ThrowRefused(name + ": unknown driver; the drivers are " + Joined(DriverNames(context)) +
                 " (quobe-spi devices lists them with what they find)");
}

std::vector<sr_dev_inst*> ScanDevices(sr_dev_driver* driver, const DeviceRequest& request) {
    const std::vector<uint32_t> accepted = ScanOptionKeys(driver);
    ScanOptions options;
    for (const Setting& setting : request.options) {
        const sr_key_info* key = FindKey(setting.key);
        // A key that FindKey does not know and a known key that this driver does not accept get
        // the same refusal.
        if (key == nullptr ||
            std::find(accepted.begin(), accepted.end(), key->key) == accepted.end()) {
            std::vector<std::string> ids;
            for (uint32_t k : accepted) ids.push_back(KeyId(k));
            ThrowRefused(request.driver + ": the driver takes no option \"" + setting.key + "\"; " +
                         (ids.empty() ? "it takes none" : "it takes " + Joined(ids)));
        }
        options.Add(key->key, ParseValue(*key, setting.value, request.driver));
    }
    return ListItems<sr_dev_inst>(sr_driver_scan(driver, options.List()));
}

OpenedDevice::OpenedDevice(const SigrokContext& context, const DeviceRequest& request) {
    sr_dev_driver* driver = FindDriver(context, request.driver);
    const std::vector<sr_dev_inst*> found = ScanDevices(driver, request);
    std::string asked = request.driver;
    // Rebuilds the request for the messages: driver "x" with conn=1 reads "x:conn=1".
    for (const Setting& setting : request.options) asked += ":" + setting.key + "=" + setting.value;
    if (found.empty()) {
        ThrowDeviceFailure(asked +
                           ": no device found; connect it (check the cable, its permissions and "
                           "conn=...), or see what is found with quobe-spi devices");
    }
    mDevice = found.front();
    const int code = sr_dev_open(mDevice);
    if (code != SR_OK) {
        mDevice = nullptr;
        ThrowDeviceFailure(WithReason(asked + ": cannot open the device (busy, or no permission); "
                                              "close the program that uses it",
                                      code));
    }
}

OpenedDevice::~OpenedDevice() {
    // A device handed in by the other constructor has mOwned false and stays open here.
    if (mOwned && mDevice != nullptr) sr_dev_close(mDevice);
}

}  // namespace acquire
