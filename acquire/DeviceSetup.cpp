/*
 * Configures an opened device before an acquisition and reads back what it settled on. ApplyConfig
 * parses and checks each option, sets it on the device or on its logic channel groups and then
 * commits them together; ChooseChannels enables the wanted logic channels and returns them in
 * packet order. ReadSampleRate gives the rate that SetLimit needs to turn a sample count into a
 * time. The device object holds the settings between these calls, so a rate set through
 * ApplyConfig has to be set before it is read.
 */
#include "acquire/DeviceSetup.h"

#include <algorithm>

#include "acquire/ConfigValue.h"
#include "acquire/SampleRates.h"

namespace acquire {

namespace {

// ReadSampleRate returns a U32, so the highest rate is 4,294,967,295 Hz, the 4.29 GHz of the
// messages.
constexpr U64 kMaxRate = 0xFFFFFFFFu;
// The host's captures of sigrok sessions hold at most 64 lines.
constexpr size_t kMaxChannels = 64;

// `joint` stands before the last item only: with " and ", three channels read "D0, D1 and D2".
std::string Joined(const std::vector<std::string>& items, const char* joint = " or ") {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? joint : ", ";
        text += items[i];
    }
    return text;
}

uint32_t Capabilities(const sr_dev_inst* device, const sr_channel_group* group, uint32_t key) {
    // The capability bits include the sign bit (SR_CONF_GET): read as unsigned.
    return static_cast<uint32_t>(sr_dev_config_capabilities_list(device, group, key));
}

// One logic channel is enough for a group to count, even when the group also has channels of other
// types.
bool HasLogicChannel(const sr_channel_group* group) {
    for (sr_channel* channel : ListItems<sr_channel>(group->channels)) {
        if (channel->type == SR_CHANNEL_LOGIC) return true;
    }
    return false;
}

// Gathers the option names for ApplyConfig's refusal, from the device first and then from the same
// groups that ApplyConfig tries. A key found in several groups is listed once.
std::vector<std::string> SettableOptions(const OpenedDevice& device) {
    std::vector<std::string> ids;
    auto add = [&](const sr_channel_group* group) {
        GArray* keys = sr_dev_options(device.Driver(), device.Device(), group);
        if (keys == nullptr) return;
        for (guint i = 0; i < keys->len; ++i) {
            const uint32_t key = g_array_index(keys, uint32_t, i);
            // Options that can only be read or listed are left out, since --config could not set
            // them.
            if ((Capabilities(device.Device(), group, key) & SR_CONF_SET) == 0) continue;
            const std::string id = KeyId(key);
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        g_array_free(keys, TRUE);
    };
    add(nullptr);
    for (sr_channel_group* group : ListItems<sr_channel_group>(sr_dev_inst_channel_groups_get(device.Device()))) {
        if (HasLogicChannel(group)) add(group);
    }
    return ids;
}

// A value outside what the device lists is refused here, with the list.
void CheckOffered(const OpenedDevice& device, const sr_channel_group* group,
                  const sr_key_info& key, GVariant* value, const std::string& text) {
    // Rates are compared as numbers, because they may be offered as a range with a step, which has
    // no list of texts to search.
    if (key.key == SR_CONF_SAMPLERATE) {
        const OfferedRates rates = ReadOfferedRates(device.Driver(), device.Device());
        const U64 rate = g_variant_get_uint64(value);
        // The U32 limit holds even for a rate the device offers: 5,000,000,000 Hz is refused
        // either way. When the device tells no rates, this limit is the only check and
        // sr_config_set decides the rest.
        if (rate > kMaxRate || (rates.Known() && !rates.Offers(rate))) {
            ThrowRefused(device.Name() + ": the device does not support a sample rate of " +
                         RateText(rate) + "; it supports " +
                         (rates.Known() ? rates.Text() : "none") +
                         (rate > kMaxRate ? " (and at most 4.29 GHz here)" : ""));
        }
        return;
    }
    // A key without a list cannot be checked beforehand; its value goes on to sr_config_set, whose
    // error SetOn reports.
    if ((Capabilities(device.Device(), group, key.key) & SR_CONF_LIST) == 0) return;
    GVariant* raw = nullptr;
    if (sr_config_list(device.Driver(), device.Device(), group, key.key, &raw) != SR_OK) return;
    // The Variant owns the list from here, so the returns and the exception below all release it.
    const Variant list = TakeVariant(raw);
    // Only lists of strings are compared. Other shapes, such as numeric ranges, pass unchecked to
    // sr_config_set.
    if (!g_variant_is_of_type(list.get(), G_VARIANT_TYPE_STRING_ARRAY)) return;
    const std::vector<std::string> choices = ChoiceTexts(key.key, list.get());
    // The text as the user typed it is compared, not the parsed value, so it must match a choice's
    // spelling exactly.
    if (std::find(choices.begin(), choices.end(), text) == choices.end()) {
        ThrowRefused(device.Name() + ": " + key.id + " cannot be \"" + text + "\"; it can be " +
                     Joined(choices));
    }
}

void SetOn(const OpenedDevice& device, const sr_channel_group* group, const sr_key_info& key,
           const Setting& setting) {
    Variant value = ParseValue(key, setting.value, device.Name());
    // The check only borrows the value; it must come before release() below, which leaves `value`
    // empty.
    CheckOffered(device, group, key, value.get(), setting.value);
    const int code = sr_config_set(device.Device(), group, key.key, value.release());
    if (code != SR_OK) {
        ThrowRefused(WithReason(device.Name() + ": cannot set " + setting.key + " to " + setting.value,
                                code));
    }
}

}  // namespace

// Options are set in the order given and the first refusal ends the run, so the options before it
// have already been set but not committed here.
void ApplyConfig(const OpenedDevice& device, const std::vector<Setting>& config) {
    for (const Setting& setting : config) {
        const sr_key_info* key = FindKey(setting.key);
        // The 0 for an unknown name does not reach libsigrok: both uses below test `key` for null
        // first.
        const uint32_t id = key != nullptr ? key->key : 0;
        if (key != nullptr && (Capabilities(device.Device(), nullptr, id) & SR_CONF_SET) != 0) {
            // The device's own option takes precedence; the channel groups are tried only when the
            // device cannot set the key itself.
            SetOn(device, nullptr, *key, setting);
            continue;
        }
        bool set = false;
        for (sr_channel_group* group :
             ListItems<sr_channel_group>(sr_dev_inst_channel_groups_get(device.Device()))) {
            if (key == nullptr || !HasLogicChannel(group)) continue;
            if ((Capabilities(device.Device(), group, id) & SR_CONF_SET) == 0) continue;
            // Every logic group that can set the key gets the value: with two such groups it is
            // set twice, and one success is enough to count the option as known.
            SetOn(device, group, *key, setting);
            set = true;
        }
        if (!set) {
            const std::vector<std::string> options = SettableOptions(device);
            ThrowRefused(device.Name() + ": the device has no option \"" + setting.key + "\"; " +
                         (options.empty() ? "it has none to set" : "it has " + Joined(options)));
        }
    }
    // Drivers may hold settings back until the commit, so it follows the last option. It also runs
    // when no options were given.
    if (const int code = sr_config_commit(device.Device()); code != SR_OK)
        ThrowDeviceFailure(WithReason(device.Name() + ": cannot apply the options", code));
}

ChosenChannels ChooseChannels(const OpenedDevice& device, const std::vector<std::string>& names) {
    const std::vector<sr_channel*> channels =
        ListItems<sr_channel>(sr_dev_inst_channels_get(device.Device()));
    std::vector<std::string> logic;
    for (sr_channel* channel : channels) {
        if (channel->type == SR_CHANNEL_LOGIC) logic.push_back(channel->name);
    }
    if (logic.empty()) ThrowRefused(device.Name() + ": the device has no logic channels");
    // All names are checked before the loop below enables or disables anything, so a wrong name
    // leaves the channels as they were.
    for (const std::string& name : names) {
        // The search covers channels of every type, so that an analog channel's name gets its own
        // message instead of "no channel".
        auto named = std::find_if(channels.begin(), channels.end(),
                                  [&](const sr_channel* c) { return name == c->name; });
        if (named == channels.end()) {
            ThrowRefused(device.Name() + ": no channel \"" + name + "\"; its logic channels are " +
                         Joined(logic, " and "));
        }
        if ((*named)->type != SR_CHANNEL_LOGIC) {
            ThrowRefused(device.Name() + ": " + name +
                         " is not a logic channel; only logic channels are decoded: " +
                         Joined(logic, " and "));
        }
    }
    ChosenChannels chosen;
    // The device's channels are walked, not the names, so a name given twice still yields one
    // line.
    for (sr_channel* channel : channels) {
        const bool wanted = channel->type == SR_CHANNEL_LOGIC &&
                            (names.empty() ||
                             std::find(names.begin(), names.end(), channel->name) != names.end());
        // Unwanted channels are turned off explicitly, as a device may start with them enabled.
        sr_dev_channel_enable(channel, wanted ? TRUE : FALSE);
        if (!wanted) continue;
        chosen.indexes.push_back(channel->index);
        chosen.names.push_back(channel->name);
    }
    if (chosen.indexes.size() > kMaxChannels) {
        ThrowRefused(device.Name() + ": " + std::to_string(chosen.indexes.size()) +
                     " logic channels chosen; choose at most 64 with --channels");
    }
    // Packets hold the channels by index; the lines follow that order.
    std::vector<size_t> order(chosen.indexes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Positions are sorted instead of the indexes themselves, so that names stay with their
    // channels: indexes 3, 0, 5 give the order 1, 0, 2 and then the indexes 0, 3, 5.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return chosen.indexes[a] < chosen.indexes[b]; });
    ChosenChannels sorted;
    for (size_t i : order) {
        sorted.indexes.push_back(chosen.indexes[i]);
        sorted.names.push_back(chosen.names[i]);
    }
    return sorted;
}

U32 ReadSampleRate(const OpenedDevice& device) {
    GVariant* raw = nullptr;
    if (sr_config_get(device.Driver(), device.Device(), nullptr, SR_CONF_SAMPLERATE, &raw) != SR_OK) {
        ThrowRefused(device.Name() + ": the device does not tell its sample rate; give it with "
                                     "--config samplerate=RATE");
    }
    const Variant value = TakeVariant(raw);
    const U64 rate = g_variant_get_uint64(value.get());
    // Zero must not get through, because SetLimit divides by the rate; above kMaxRate the cast
    // below would cut off high bits.
    if (rate == 0 || rate > kMaxRate) {
        ThrowRefused(device.Name() + ": a sample rate of " + RateText(rate) +
                     " cannot be decoded here; set one from 1 Hz to 4.29 GHz with --config "
                     "samplerate=RATE");
    }
    return static_cast<U32>(rate);
}

void SetLimit(const OpenedDevice& device, std::optional<U64> samples, U32 rate) {
    auto settable = [&](uint32_t key) {
        return (Capabilities(device.Device(), nullptr, key) & SR_CONF_SET) != 0;
    };
    if (!samples) {
        // Without a limit, a device that has no continuous setting is left as it is.
        if (settable(SR_CONF_CONTINUOUS))
            sr_config_set(device.Device(), nullptr, SR_CONF_CONTINUOUS, g_variant_new_boolean(TRUE));
        return;
    }
    // The acquisition also cuts at the limit itself: a device that cannot count samples
    // is asked for at least the time they take.
    if (settable(SR_CONF_LIMIT_SAMPLES)) {
        sr_config_set(device.Device(), nullptr, SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(*samples));
    } else if (settable(SR_CONF_LIMIT_MSEC)) {
        // Rounds up and adds one millisecond, so that the time is not too short: 1000 samples at
        // 48,000 Hz take 20.83 ms, which rounds to 21 and gives 22.
        const U64 ms = (*samples * 1000 + rate - 1) / rate + 1;
        sr_config_set(device.Device(), nullptr, SR_CONF_LIMIT_MSEC, g_variant_new_uint64(ms));
    }
}

}  // namespace acquire
