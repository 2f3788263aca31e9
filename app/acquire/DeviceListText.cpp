#include "app/acquire/DeviceListText.h"

#include <algorithm>

#include "app/terminal/TerminalText.h"
#include "view/JsonText.h"

namespace app {

namespace {

std::string Words(const std::vector<std::string>& words, const char* between = " ") {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += between;
        text += word;
    }
    return text;
}

std::string RatesText(const acquire::DeviceDescription& device) {
    if (device.samplerate_range) {
        const auto& r = *device.samplerate_range;
        return std::to_string(r.min) + " to " + std::to_string(r.max) + " Hz in steps of " +
               std::to_string(r.step) + " Hz";
    }
    std::vector<std::string> rates;
    for (U64 rate : device.samplerates) rates.push_back(std::to_string(rate));
    return rates.empty() ? "not listed" : Words(rates, ", ") + " Hz";
}

std::string JsonStrings(const std::vector<std::string>& items) {
    std::string json = "[";
    for (const std::string& item : items) {
        if (json.size() > 1) json += ',';
        json += view::JsonString(item);
    }
    return json + "]";
}

std::string JsonOptional(const std::string& text) {
    return text.empty() ? "null" : view::JsonString(text);
}

}  // namespace

std::string DeviceListText(const acquire::DeviceList& list) {
    std::string text = "drivers:\n";
    size_t width = 0;
    for (const auto& driver : list.drivers) width = std::max(width, driver.name.size());
    for (const auto& driver : list.drivers) {
        text += "  " + driver.name + std::string(width - driver.name.size() + 2, ' ') +
                TerminalText(driver.description);
        if (!driver.scan_options.empty()) text += " (" + Words(driver.scan_options, ", ") + ")";
        text += "\n";
    }
    text += list.devices.empty() ? "devices: none found\n" : "devices:\n";
    for (const auto& device : list.devices) {
        std::string title = Words({device.vendor, device.model, device.version});
        text += "  " + device.driver + (device.connection.empty() ? "" : ":conn=" + device.connection) +
                "  " + TerminalText(title) + "\n";
        std::vector<std::string> logic;
        std::vector<std::string> analog;
        for (const auto& channel : device.channels)
            (channel.logic ? logic : analog).push_back(TerminalText(channel.name));
        if (!logic.empty()) text += "    logic channels:  " + Words(logic) + "\n";
        if (!analog.empty()) text += "    analog channels: " + Words(analog) + " (never decoded)\n";
        if (!device.unavailable.empty()) {
            text += "    options: " + device.unavailable + "\n";
            continue;
        }
        text += "    sample rates:    " + RatesText(device) + "\n";
        text += "    options:\n";
        for (const auto& option : device.options) {
            std::string line = "      " + (option.group.empty() ? "" : TerminalText(option.group) + ": ") +
                               option.key + (option.access.empty() ? "" : " [" + option.access + "]");
            if (option.value) line += " = " + TerminalText(*option.value);
            if (!option.choices.empty()) line += " (" + TerminalText(Words(option.choices, ", ")) + ")";
            text += line + "\n";
        }
    }
    return text;
}

std::string DeviceListJson(const acquire::DeviceList& list) {
    std::string json = "{\"drivers\":[";
    for (const auto& driver : list.drivers) {
        if (json.back() != '[') json += ',';
        json += "{\"name\":" + view::JsonString(driver.name) +
                ",\"description\":" + view::JsonString(driver.description) +
                ",\"scan_options\":" + JsonStrings(driver.scan_options) + "}";
    }
    json += "],\"devices\":[";
    for (const auto& device : list.devices) {
        if (json.back() != '[') json += ',';
        json += "{\"driver\":" + view::JsonString(device.driver) +
                ",\"vendor\":" + view::JsonString(device.vendor) +
                ",\"model\":" + view::JsonString(device.model) +
                ",\"version\":" + view::JsonString(device.version) +
                ",\"connection\":" + view::JsonString(device.connection) + ",\"channels\":[";
        for (const auto& channel : device.channels) {
            if (json.back() != '[') json += ',';
            json += "{\"name\":" + view::JsonString(channel.name) + ",\"type\":\"" +
                    (channel.logic ? "logic" : "analog") + "\",\"enabled\":" +
                    (channel.enabled ? "true" : "false") + "}";
        }
        json += "],\"samplerates\":";
        if (device.samplerates.empty()) {
            json += "null";
        } else {
            json += "[";
            for (U64 rate : device.samplerates) json += (json.back() == '[' ? "" : ",") + std::to_string(rate);
            json += "]";
        }
        json += ",\"samplerate_range\":";
        if (device.samplerate_range) {
            const auto& r = *device.samplerate_range;
            json += "{\"min\":" + std::to_string(r.min) + ",\"max\":" + std::to_string(r.max) +
                    ",\"step\":" + std::to_string(r.step) + "}";
        } else {
            json += "null";
        }
        json += ",\"options\":[";
        for (const auto& option : device.options) {
            if (json.back() != '[') json += ',';
            json += "{\"group\":" + JsonOptional(option.group) + ",\"key\":" + view::JsonString(option.key) +
                    ",\"name\":" + view::JsonString(option.name) +
                    ",\"access\":" + view::JsonString(option.access) + ",\"value\":" +
                    (option.value ? view::JsonString(*option.value) : std::string("null")) +
                    ",\"choices\":" + JsonStrings(option.choices) + "}";
        }
        json += "],\"unavailable\":" + JsonOptional(device.unavailable) + "}";
    }
    return json + "]}\n";
}

}  // namespace app
