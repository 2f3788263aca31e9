/*
 * Reads the sample rates a device offers and answers whether a given rate is among them.
 * ReadOfferedRates fills either the range or the list of an OfferedRates, and Offers and Text look
 * at the range first. When nothing usable is told, both stay empty and Known is false.
 */
#include "acquire/SampleRates.h"

#include <algorithm>

namespace acquire {

namespace {

// Copies the values out, so the caller may release the array afterwards. The elements must be 64
// bits wide, which the "at" lookups below ensure.
std::vector<U64> Uint64s(GVariant* array) {
    std::vector<U64> values;
    gsize count = 0;
    const auto* data = static_cast<const guint64*>(
        g_variant_get_fixed_array(array, &count, sizeof(guint64)));
    values.assign(data, data + count);
    return values;
}

}  // namespace

std::string RateText(U64 rate) {
    char* text = sr_samplerate_string(rate);
    std::string shown = text != nullptr ? text : std::to_string(rate) + " Hz";
    // The string belongs to the caller; g_free accepts null.
    g_free(text);
    return shown;
}

bool OfferedRates::Offers(U64 rate) const {
    if (range) {
        if (rate < range->min || rate > range->max) return false;
        // Steps count from the minimum: from 10 in steps of 5, 20 is offered and 22 is not. A step
        // of 0 or 1 allows the whole range and keeps 0 out of the remainder.
        return range->step <= 1 || (rate - range->min) % range->step == 0;
    }
    return std::find(listed.begin(), listed.end(), rate) != listed.end();
}

std::string OfferedRates::Text() const {
    if (range) {
        return RateText(range->min) + " to " + RateText(range->max) + " in steps of " +
               RateText(range->step);
    }
    std::string text;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i > 0) text += i + 1 == listed.size() ? " or " : ", ";
        text += RateText(listed[i]);
    }
    return text;
}

OfferedRates ReadOfferedRates(const sr_dev_driver* driver, const sr_dev_inst* device) {
    OfferedRates offered;
    GVariant* raw = nullptr;
    if (sr_config_list(driver, device, nullptr, SR_CONF_SAMPLERATE, &raw) != SR_OK) return offered;
    const Variant list = TakeVariant(raw);
    if (!g_variant_is_of_type(list.get(), G_VARIANT_TYPE_VARDICT)) return offered;
    // The steps form is tried first; the list is read only when there is none.
    if (GVariant* steps = g_variant_lookup_value(list.get(), "samplerate-steps",
                                                 G_VARIANT_TYPE("at"))) {
        const std::vector<U64> values = Uint64s(steps);
        g_variant_unref(steps);
        // The three values are minimum, maximum and step; any other count leaves the rates
        // unknown.
        if (values.size() == 3) offered.range = DeviceDescription::Range{values[0], values[1], values[2]};
    } else if (GVariant* rates = g_variant_lookup_value(list.get(), "samplerates",
                                                        G_VARIANT_TYPE("at"))) {
        offered.listed = Uint64s(rates);
        g_variant_unref(rates);
    }
    return offered;
}

}  // namespace acquire
