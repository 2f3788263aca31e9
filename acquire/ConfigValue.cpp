/*
 * Converts option values both ways between text and GVariant. ParseValue chooses the parser by the
 * data type libsigrok gives for the key and refuses text that does not fit it, naming the owner
 * and the key. ValueText goes the other way and chooses by the type of the value itself, with the
 * key needed only to tell a sample rate from other counts. ChoiceTexts takes a list apart, down
 * through dictionaries, and leaves each element to ValueText.
 */
#include "acquire/ConfigValue.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "acquire/Sigrok.h"

namespace acquire {

namespace {

constexpr std::string_view kTrue[] = {"1", "on", "yes", "true"};
constexpr std::string_view kFalse[] = {"0", "off", "no", "false"};

// The match is exact and case counts: "on" is found, "On" is not.
bool Among(const std::string& text, const auto& names) {
    for (std::string_view name : names) {
        if (text == name) return true;
    }
    return false;
}

[[noreturn]] void ThrowNotA(const std::string& owner, const sr_key_info& key,
                            const std::string& text, const std::string& what) {
    ThrowRefused(owner + ": \"" + text + "\" is not " + what + " for " + key.id);
}

// Copies a string that GLib allocated and frees it, so the caller must own what it passes; null
// gives an empty text.
std::string GText(char* owned) {
    std::string text = owned != nullptr ? owned : "";
    g_free(owned);
    return text;
}

}  // namespace

const sr_key_info* FindKey(const std::string& id) {
    return sr_key_info_name_get(SR_KEY_CONFIG, id.c_str());
}

Variant ParseValue(const sr_key_info& key, const std::string& text, const std::string& owner) {
    switch (key.datatype) {
        case SR_T_UINT64: {
            uint64_t value = 0;
            // The suffixes are decimal: "200k" becomes 200000.
            if (text.empty() || sr_parse_sizestring(text.c_str(), &value) != SR_OK)
                ThrowNotA(owner, key, text, "a count (16M, 200k, 5000)");
            return TakeVariant(g_variant_new_uint64(value));
        }
        case SR_T_STRING:
            return TakeVariant(g_variant_new_string(text.c_str()));
        case SR_T_BOOL:
            if (Among(text, kTrue)) return TakeVariant(g_variant_new_boolean(TRUE));
            if (Among(text, kFalse)) return TakeVariant(g_variant_new_boolean(FALSE));
            // Does not return, so text that is neither on nor off cannot fall through into the
            // number case below.
            ThrowNotA(owner, key, text, "on or off");
        case SR_T_FLOAT: {
            char* end = nullptr;
            // strtod sets errno on a range error but does not clear it on success, so an old error
            // would otherwise refuse a good number.
            errno = 0;
            const double value = std::strtod(text.c_str(), &end);
            // Empty text needs its own test, as strtod would stop at its end at once and give 0.
            // The test of *end refuses a number with something after it, such as "1.5x".
            if (text.empty() || *end != '\0' || errno != 0) ThrowNotA(owner, key, text, "a number");
            return TakeVariant(g_variant_new_double(value));
        }
        case SR_T_INT32: {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(text.c_str(), &end, 10);
            // long may be wider than 32 bits, so the range is tested before the cast: 3000000000
            // is refused instead of being cut to another number.
            if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
                ThrowNotA(owner, key, text, "a whole number");
            return TakeVariant(g_variant_new_int32(static_cast<gint32>(value)));
        }
        case SR_T_RATIONAL_PERIOD:
        case SR_T_RATIONAL_VOLT: {
            uint64_t p = 0;
            uint64_t q = 0;
            // Both types are a fraction of two counts and differ only in the parser: "1ms" gives p
            // = 1 and q = 1000, a thousandth of a second.
            const bool period = key.datatype == SR_T_RATIONAL_PERIOD;
            const int code = period ? sr_parse_period(text.c_str(), &p, &q)
                                    : sr_parse_voltage(text.c_str(), &p, &q);
            if (code != SR_OK) ThrowNotA(owner, key, text, period ? "a period (1ms)" : "a voltage (5V)");
            return TakeVariant(g_variant_new("(tt)", p, q));
        }
        default:
            ThrowRefused(owner + ": " + key.id + " cannot be set from the command line");
    }
}

std::string ValueText(uint32_t key, GVariant* value) {
    if (value == nullptr) return "";
    // Must come before the plain count below, which would take the same type: 200000 reads "200
    // kHz" as a rate and "200000" under another key.
    if (key == SR_CONF_SAMPLERATE && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64))
        return GText(sr_samplerate_string(g_variant_get_uint64(value)));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64))
        return std::to_string(g_variant_get_uint64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        return g_variant_get_boolean(value) ? "on" : "off";
    // A pair is written as a fraction, so (1, 8) becomes "1/8", whether it stands for a period or
    // a voltage.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("(tt)"))) {
        guint64 p = 0;
        guint64 q = 0;
        g_variant_get(value, "(tt)", &p, &q);
        return std::to_string(p) + "/" + std::to_string(q);
    }
    // Types not handled above are shown in GLib's own notation, without type annotations.
    return GText(g_variant_print(value, FALSE));
}

// Gives one text for each value offered. A null list gives none, and a value that is no list gives
// itself as the single choice.
std::vector<std::string> ChoiceTexts(uint32_t key, GVariant* list) {
    std::vector<std::string> texts;
    if (list == nullptr) return texts;
    if (g_variant_is_of_type(list, G_VARIANT_TYPE_VARDICT)) {
        // A rate list or range is a dictionary (samplerates, samplerate-steps).
        GVariantIter iter;
        g_variant_iter_init(&iter, list);
        const gchar* name = nullptr;
        GVariant* entry = nullptr;
        // The & borrows the name from the dictionary, so it is not freed; each entry comes with a
        // reference of its own, dropped below.
        while (g_variant_iter_next(&iter, "{&sv}", &name, &entry)) {
            // The entry is usually a list itself, so it is taken apart by the same function and
            // its texts join the others without the dictionary's name.
            for (const std::string& text : ChoiceTexts(key, entry)) texts.push_back(text);
            g_variant_unref(entry);
        }
        return texts;
    }
    // A pair is a container to GLib too; without this exception 1/8 would be split into the two
    // choices "1" and "8".
    if (g_variant_is_container(list) && !g_variant_is_of_type(list, G_VARIANT_TYPE("(tt)"))) {
        const gsize count = g_variant_n_children(list);
        for (gsize i = 0; i < count; ++i) {
            GVariant* child = g_variant_get_child_value(list, i);
            texts.push_back(ValueText(key, child));
            g_variant_unref(child);
        }
        return texts;
    }
    texts.push_back(ValueText(key, list));
    return texts;
}

}  // namespace acquire
